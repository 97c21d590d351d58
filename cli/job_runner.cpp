#include "job_runner.h"

#include <chrono>

#include "commands.h"

namespace vurovaz::cli {

int exitStatusOf(const RunOutcome& outcome, FileSet fileSet) noexcept {
  if (outcome.cancelled) return kExitCancelled;
  const bool scenarioMissing = fileSet != kFileSetImagesOnly && !outcome.scenario.written;
  const bool imagesMissing = fileSet != kFileSetScenarioOnly && !outcome.images.written;
  return scenarioMissing || imagesMissing ? kExitFailure : kExitOk;
}

int finishJob(ConversionJob& job, const std::atomic<int>& interrupts, int pressesBefore,
              const std::function<void()>& abortNow) {
  // How long a press may wait to be seen; the end of the run is seen when it comes.
  constexpr auto kPollInterval = std::chrono::milliseconds(20);
  while (job.jobRunningFlag() != 0) {
    const int presses = interrupts.load() - pressesBefore;
    if (presses > 0) job.requestCancel();
    if (presses >= 2) {
      abortNow();
      return kExitCancelled;
    }
    (void)job.waitForEnd(kPollInterval);
  }
  job.waitUntilIdle();
  return exitStatusOf(job.lastRun(), job.settings().fileSet);
}

}  // namespace vurovaz::cli

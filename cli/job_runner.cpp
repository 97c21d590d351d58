#include "job_runner.h"

#include <chrono>
#include <thread>

#include "commands.h"

namespace vurovaz::cli {

int exitStatusOf(const RunOutcome& outcome) noexcept {
  if (outcome.cancelled) return kExitCancelled;
  if (outcome.failureMessages > 0 || outcome.scenarioFailed || outcome.imagesFailed) return kExitFailure;
  return kExitOk;
}

int finishJob(ConversionJob& job, const std::atomic<int>& interrupts, int pressesBefore,
              const std::function<void()>& abortNow) {
  constexpr auto kPollInterval = std::chrono::milliseconds(20);
  while (job.jobRunningFlag() != 0) {
    const int presses = interrupts.load() - pressesBefore;
    if (presses > 0) job.requestCancel();
    if (presses >= 2) {
      abortNow();
      return kExitCancelled;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  job.waitUntilIdle();
  return exitStatusOf(job.lastRun());
}

}  // namespace vurovaz::cli

/*
 * Runs finishJob on real conversion jobs whose steps are replaced by small functions, so no game
 * files are needed. Each test starts a job, then hands it over with a counter of interrupts, the
 * count already seen and a callback for giving up, and checks the exit status. Where interrupts
 * matter, a second thread raises the counter while finishJob waits.
 */
#include "job_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "commands.h"
#include "image/catalog.h"
#include "jobapi/job_context.h"
#include "support/cp932.h"
#include "support/recording_panel.h"

namespace vurovaz::cli {
namespace {

class Panel : public test::RecordingPanel {
 public:
  // The job takes its settings from here, so a test must set fileSet before it starts the job.
  void readInputs(JobSettings& settings) override {
    settings.gameFolder = "/game/";
    settings.fileSet = fileSet;
  }
  FileSet fileSet = kFileSetAll;
};

// Steps whose catalog build runs until the job is cancelled when `endless` is set; the
// conversion of `failing` reports an error and writes nothing, the others write their database
// after a warning.
[[nodiscard]] JobSteps steps(bool endless, Database failing = Database::none) {
  JobSteps s;
  s.hasGameData = [](const std::string&) { return true; };
  // Asks about cancelling every millisecond, so an endless build ends soon after a cancel and
  // never without one.
  s.buildCatalog = [endless](JobContext& context, ImageCatalog&) {
    while (endless && !context.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  };
  s.freeCatalog = [](ImageCatalog&) { return 0; };
  const auto convert = [failing](Database database, DiagCode error, DiagCode written) {
    // Captures by value, because the step is called long after the function that made it has
    // returned.
    return [=](JobContext& context, const ImageCatalog&, int, int) {
      if (database == failing) {
        context.report({.code = error, .path = "/out/db"});
        return 1;
      }
      context.report({.code = DiagCode::pictureNotFound, .picture = "x", .script = 1});
      context.report({.code = written, .path = "/out/db"});
      return 0;
    };
  };
  s.convertScenario = convert(Database::scenario, DiagCode::scenarioUnreadable, DiagCode::scenarioWritten);
  s.convertImages = convert(Database::images, DiagCode::imagesNotWritten, DiagCode::imagesWritten);
  return s;
}

// A failure counts only if its database was asked for: failing images with a scenario-only set
// still end in kExitOk, since that step has no part in the run.
TEST(FinishJob, ExitStatusOfAFinishedRun) {
  const struct {
    Database failing;
    FileSet fileSet;
    int status;
  } cases[] = {
      {Database::none, kFileSetAll, kExitOk},  // warnings alone do not fail a run
      {Database::images, kFileSetAll, kExitFailure},
      {Database::scenario, kFileSetAll, kExitFailure},
      {Database::images, kFileSetScenarioOnly, kExitOk},
      {Database::scenario, kFileSetImagesOnly, kExitOk},
      {Database::scenario, kFileSetScenarioOnly, kExitFailure},
  };
  for (const auto& c : cases) {
    Panel panel;
    panel.fileSet = c.fileSet;
    ConversionJob job(panel, steps(false, c.failing));
    ASSERT_EQ(job.startOrCancel(), StartResult::started);
    // Stays equal to the count passed as already seen, so no press is noticed.
    const std::atomic<int> interrupts{0};
    bool aborted = false;
    EXPECT_EQ(finishJob(job, interrupts, 0, [&] { aborted = true; }), c.status)
        << int(c.failing) << " failing, file set " << c.fileSet;
    EXPECT_FALSE(aborted);
  }
}

TEST(FinishJob, FirstInterruptCancelsTheJob) {
  Panel panel;
  ConversionJob job(panel, steps(true));
  // Starts at 5, which finishJob is told it has seen; only the rise to 6 is a press.
  std::atomic<int> interrupts{5};
  ASSERT_EQ(job.startOrCancel(), StartResult::started);
  std::thread press([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    interrupts.store(6);
  });
  bool aborted = false;
  // Presses before the job started do not count.
  EXPECT_EQ(finishJob(job, interrupts, 5, [&] { aborted = true; }), kExitCancelled);
  press.join();
  EXPECT_FALSE(aborted);
  EXPECT_EQ(panel.messages().back(), test::sj("中止しました"));
  EXPECT_EQ(job.jobRunningFlag(), 0);
}

TEST(FinishJob, SecondInterruptEndsAtOnce) {
  Panel panel;
  // A catalog build that does not poll, so the first press cannot end the job.
  std::atomic<bool> release{false};
  // Must outlive the job, whose build step holds a reference to it.
  JobSteps blocking = steps(false);
  blocking.buildCatalog = [&release](JobContext&, ImageCatalog&) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  };
  ConversionJob job(panel, std::move(blocking));
  ASSERT_EQ(job.startOrCancel(), StartResult::started);
  std::atomic<int> interrupts{0};
  std::thread presses([&] {
    interrupts.store(1);
    // The pause lets the first press be noticed by itself before the second arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    interrupts.store(2);
  });
  bool aborted = false;
  EXPECT_EQ(finishJob(job, interrupts, 0, [&] { aborted = true; }), kExitCancelled);
  presses.join();
  EXPECT_TRUE(aborted);
  // The build is still held, so finishJob must have returned without waiting for it.
  EXPECT_EQ(job.jobRunningFlag(), 1) << "the job was not waited for";
  EXPECT_EQ(job.cancelRequestedFlag(), 1) << "the first press asked it to stop";
  // Has to come before waitUntilIdle, which would otherwise wait for a build that cannot end.
  release.store(true);
  job.waitUntilIdle();
}

}  // namespace
}  // namespace vurovaz::cli

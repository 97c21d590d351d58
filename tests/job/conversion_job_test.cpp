/*
 * Runs ConversionJob against fake steps and recording panels, and checks the panel calls, flags
 * and run outcome left by a start, a refusal, a cancel, a failed step or a close. A test sets the
 * panel's inputs, puts lambdas into JobSteps, gives both to a job, starts it and reads the outcome
 * once the run has ended. The steps reach the test's locals through references, so those locals
 * are declared before the job and outlive it. A test that must act during a run holds the catalog
 * build at a gate or serves the panel itself.
 */
#include "job/conversion_job.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "image/catalog.h"
#include "jobapi/job_context.h"
#include "jobapi/messages.h"
#include "support/cp932.h"
#include "support/recording_panel.h"

namespace vurovaz {
namespace {

using test::sj;
using Calls = std::vector<std::string>;

// A panel whose inputs are what the test sets, copied in by the start command.
class InputPanel : public test::RecordingPanel {
 public:
  // Replaces the settings whole, so a field the test leaves alone arrives with its default. The
  // count lets a test tell a start from a cancel press.
  void readInputs(JobSettings& settings) override {
    ++readInputsCalls;
    settings = inputs;
  }
  JobSettings inputs{.gameFolder = "/game/", .outputFolder = "/out"};
  int readInputsCalls = 0;
};

// A door a step waits at until the test opens it, so a test can act while the job runs.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    // Set before sleeping, so that waitUntilReached can return while the step is still held here.
    reached_ = true;
    changed_.notify_all();
    // Waiting releases the mutex, which lets the test take it in waitUntilReached and open. The
    // predicate covers spurious wake-ups and a gate opened before the step arrives.
    changed_.wait(lock, [this] { return open_; });
  }
  void waitUntilReached() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    // Both sides sleep on the one condition variable, so notify_all is needed: notify_one could
    // wake a waiter whose predicate is still false.
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Neither flag is reset, so a gate serves one hold: once opened, later waits pass straight
  // through.
  bool reached_ = false;
  bool open_ = false;
};

// A conversion that follows the steps' contract over `items` items and names itself in the
// status line, so the recorded calls show when and with which span and base it ran; its
// "write" reports the database written.
[[nodiscard]] auto itemConversion(std::string name, int items, DiagCode written) {
  // Captures name, items and written by value, because the closure is stored in JobSteps and runs
  // long after this call has returned.
  return [=](JobContext& context, const ImageCatalog&, int span, int base) {
    context.panel().setStatusText(name + " " + std::to_string(span) + "+" + std::to_string(base));
    int accumulated = 0;
    // The spans are summed first and divided afterwards, so rounding does not build up: 3 items
    // over a span of 1000 give 0, 333 and 666. With no items the body is skipped, and with it the
    // division by zero. A million items of span 500 sum to 500,000,000, which still fits a 32-bit
    // int.
    for (int i = 0; i < items; ++i, accumulated += span) {
      context.reportProgress(base + accumulated / items);
      // Polled after the report, so a step that starts already cancelled still reports its base
      // once before it stops.
      if (context.isCancelled()) break;
    }
    // A cancelled step skips the report of its full span, the writing stage and the written
    // diagnostic, so its result never counts as a database.
    if (!context.cancelRequested()) {
      context.reportProgress(base + span);
      context.showStatus({.stage = Stage::writing});
      context.report({.code = written, .path = "/out/" + name, .count = std::uint64_t(items)});
    }
    // Zero even after a cancel: a nonzero result would record the step as failed, which is a
    // different outcome.
    return 0;
  };
}

// Steps that succeed for any folder. beginImages stays unset, so a run of both databases goes
// through convertImages. With the default of no items a conversion reports only its end, base +
// span.
[[nodiscard]] JobSteps fakeSteps(int items = 0) {
  JobSteps steps;
  steps.hasGameData = [](const std::string&) { return true; };
  steps.buildCatalog = [](JobContext& context, ImageCatalog& catalog) {
    context.panel().setStatusText("catalog");
    catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
    return 0;
  };
  steps.freeCatalog = [](ImageCatalog& catalog) {
    catalog.entries.clear();
    return 0;
  };
  steps.convertScenario = itemConversion("scenario", items, DiagCode::scenarioWritten);
  steps.convertImages = itemConversion("images", items, DiagCode::imagesWritten);
  return steps;
}

// fakeSteps(3) whose catalog build waits at gate, so the run stays on until the test opens it.
[[nodiscard]] JobSteps stepsHeldAt(Gate& gate) {
  JobSteps steps = fakeSteps(3);
  // Holds the gate by reference, so the gate must outlive the job. The catalog is left as it came,
  // and the conversions still run, since the result 0 is what lets them go on.
  steps.buildCatalog = [&gate](JobContext&, ImageCatalog&) {
    gate.wait();
    return 0;
  };
  return steps;
}

// Runs one job to its end.
void runToEnd(ConversionJob& job) {
  // A failed ASSERT leaves only this helper, not the calling test, which then carries on with its
  // own checks.
  ASSERT_EQ(job.startOrCancel(), StartResult::started);
  job.waitUntilIdle();
}

// The state every run leaves behind, cancelled or not.
void expectIdle(const ConversionJob& job, const test::RecordingPanel& panel) {
  EXPECT_EQ(job.jobRunningFlag(), 0);
  EXPECT_EQ(job.cancelRequestedFlag(), 0);
  const Calls calls = panel.calls();
  // Guards the indexing below: size() is unsigned, so with fewer than three calls size() - 3 would
  // wrap round to a huge index.
  ASSERT_GE(calls.size(), 3u);
  // The last three calls undo the first three of a run in a fixed order, with the busy cursor
  // released at the very end.
  EXPECT_EQ(calls[calls.size() - 3], "inputs:1");
  EXPECT_EQ(calls[calls.size() - 2], "caption:" + sj("変換開始"));
  EXPECT_EQ(calls[calls.size() - 1], "busy:0");
}

// Drops the progress calls, whose number depends on the item count, so that the order of the
// remaining calls can be compared exactly.
[[nodiscard]] Calls withoutProgress(const Calls& calls) {
  Calls out;
  for (const auto& call : calls)
    if (!call.starts_with("progress:")) out.push_back(call);
  return out;
}

TEST(ConversionJob, PanelCallsInOrderForEveryFileSet) {
  const Calls head = {"busy:1", "inputs:0", "caption:" + sj("変換中止"), "status:catalog"};
  const Calls tail = {"message:" + sj("変換終了しました"), "inputs:1", "caption:" + sj("変換開始"), "busy:0"};
  // The conversions share a scale of 1000: two databases get 500 each, the second from base 500,
  // while a single one gets the whole span from base 0. File set 7 selects no conversion, yet the
  // catalog is still built and the run ends with the ordinary message.
  const struct {
    FileSet fileSet;
    Calls conversions;
  } cases[] = {
      {kFileSetAll,
       {"status:scenario 500+0", "status:output PDB", "status:images 500+500", "status:output PDB"}},
      {kFileSetScenarioOnly, {"status:scenario 1000+0", "status:output PDB"}},
      {kFileSetImagesOnly, {"status:images 1000+0", "status:output PDB"}},
      {7, {}},
  };
  for (const auto& c : cases) {
    InputPanel panel;
    panel.inputs.fileSet = c.fileSet;
    ConversionJob job(panel, fakeSteps(1));
    runToEnd(job);
    // The expected calls are the common head, the row's conversions and the common tail, compared
    // as one list so that a call too many fails as well.
    Calls expected = head;
    expected.insert(expected.end(), c.conversions.begin(), c.conversions.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(withoutProgress(panel.calls()), expected) << "file set " << c.fileSet;
    EXPECT_EQ(job.settings().fileSet, c.fileSet) << "the start command read the panel's inputs";
    expectIdle(job, panel);
  }
}

TEST(ConversionJob, ProgressOverSpansAndBases) {
  // Progress counts in thousandths: 333 shows as bar 33 and text 33.3%. With both databases the
  // scenario reports 0, 166, 333 and 500, then the images 500, 666, 833 and 1000, so 50 appears
  // twice: as the end of one step and the base of the next.
  const struct {
    FileSet fileSet;
    Calls progress;  // bar:text
  } cases[] = {
      {kFileSetImagesOnly, {"0:0.0%", "33:33.3%", "66:66.6%", "100:100.0%"}},
      {kFileSetAll,
       {"0:0.0%", "16:16.6%", "33:33.3%", "50:50.0%", "50:50.0%", "66:66.6%", "83:83.3%", "100:100.0%"}},
  };
  for (const auto& c : cases) {
    InputPanel panel;
    panel.inputs.fileSet = c.fileSet;
    ConversionJob job(panel, fakeSteps(3));
    runToEnd(job);
    EXPECT_EQ(panel.callsOf("progress:"), c.progress) << "file set " << c.fileSet;
  }
}

TEST(ConversionJob, SecondStartWhileRunningOnlyRequestsCancellation) {
  InputPanel panel;
  Gate gate;
  ConversionJob job(panel, stepsHeldAt(gate));
  ASSERT_EQ(job.startOrCancel(), StartResult::started);
  // From here on the run is known to be inside the catalog build, so the second press below cannot
  // come after its end.
  gate.waitUntilReached();
  EXPECT_EQ(job.jobRunningFlag(), 1);
  // The press only raises the flag. The run ends later, when its steps have noticed, and the flag
  // is back at 0 by then.
  EXPECT_EQ(job.startOrCancel(), StartResult::cancelRequested);
  EXPECT_EQ(job.cancelRequestedFlag(), 1);
  EXPECT_EQ(panel.readInputsCalls, 1) << "a cancel press reads no inputs";
  gate.open();
  job.waitUntilIdle();

  // The catalog build does not poll; the scenario stops at its first item and writes nothing,
  // and the images still start, report their base and stop.
  EXPECT_EQ(panel.messages(), Calls{sj("中止しました")});
  EXPECT_EQ(panel.callsOf("status:"), (Calls{"scenario 500+0", "images 500+500"}));
  EXPECT_EQ(panel.progressTexts(), (Calls{"0.0%", "50.0%"}));
  EXPECT_TRUE(job.lastRun().cancelled);
  expectIdle(job, panel);
}

TEST(ConversionJob, WaitForEndTellsARunningJobFromAnEndedOne) {
  InputPanel panel;
  Gate gate;
  ConversionJob job(panel, stepsHeldAt(gate));
  // A zero wait merely asks, and a job that has not run yet counts as ended.
  EXPECT_TRUE(job.waitForEnd(std::chrono::milliseconds(0))) << "before any run";
  ASSERT_EQ(job.startOrCancel(), StartResult::started);
  gate.waitUntilReached();
  // Times out with false while the run is held, and leaves the run undisturbed.
  EXPECT_FALSE(job.waitForEnd(std::chrono::milliseconds(5))) << "the run is held at the gate";
  gate.open();
  // Bounded, so that a missed end fails the test instead of hanging it.
  EXPECT_TRUE(job.waitForEnd(std::chrono::minutes(1)));
  EXPECT_EQ(job.jobRunningFlag(), 0);
  job.waitUntilIdle();
  EXPECT_FALSE(job.lastRun().cancelled);
  expectIdle(job, panel);
}

TEST(ConversionJob, CancellationAfterTheLastWriteStillEndsAsCancelled) {
  InputPanel panel;
  panel.inputs.fileSet = kFileSetScenarioOnly;
  JobSteps steps = fakeSteps(2);
  // The step needs the job, but the steps are moved into the job when it is made. The pointer is
  // therefore filled in afterwards, before the start, and the lambda reads it through a reference.
  ConversionJob* self = nullptr;
  // inner takes a copy of the fake step before the assignment replaces it. The cancel comes after
  // inner has returned, when the database is already reported written.
  steps.convertScenario = [&self, inner = steps.convertScenario](
                              JobContext& context, const ImageCatalog& catalog, int span, int base) {
    const int result = inner(context, catalog, span, base);
    self->requestCancel();
    return result;
  };
  ConversionJob job(panel, std::move(steps));
  self = &job;
  runToEnd(job);
  // The writing stage was reached, which shows that the conversion was complete before the cancel
  // changed the closing message.
  EXPECT_EQ(panel.callsOf("status:").back(), "output PDB");
  EXPECT_EQ(panel.messages(), Calls{sj("中止しました")});
  expectIdle(job, panel);
}

TEST(ConversionJob, RefusedStartsShowTheirMessageAndStartNothing) {
  const struct {
    const char* what;
    std::string gameFolder;
    ModeCode mode;
    StartResult result;
    std::string message;
  } cases[] = {
      {"empty game folder", "", kModeColour8, StartResult::noGameFolder,
       sj("quillmer2.exe のパスを指定して下さい")},
      {"320x320 16bpp", "/game/", 0xA0, StartResult::modeRefused, sj("まだ未対応です\nすまぬ")},
      {"240x320 4bpp", "/game/", 0xC0, StartResult::modeRefused, sj("まだ未対応です\nすまぬ")},
      {"no game data", "/nothing here/", kModeColour8, StartResult::noGameData,
       "/nothing here/" + sj(" にゲームのデータが見つかりません")},
  };
  for (const auto& c : cases) {
    InputPanel panel;
    panel.inputs.gameFolder = c.gameFolder;
    panel.inputs.modeCode = c.mode;
    int stepsRun = 0;
    JobSteps steps = fakeSteps();
    // Only one folder holds game data here. The two rows with refused modes use that folder, so
    // they can fail on the mode alone.
    steps.hasGameData = [](const std::string& folder) { return folder == "/game/"; };
    // Counts a catalog build, the first step of a run, so a refusal that still started one would
    // show.
    steps.buildCatalog = [&stepsRun](JobContext&, ImageCatalog&) { return ++stepsRun; };
    ConversionJob job(panel, std::move(steps));
    EXPECT_EQ(job.startOrCancel(), c.result) << c.what;
    // Returns at once when nothing was started, and otherwise lets a wrongly started run finish
    // before the checks.
    job.waitUntilIdle();
    // The message is the whole record: a refused start touches neither the busy cursor nor the
    // inputs nor the caption.
    EXPECT_EQ(panel.calls(), Calls{"message:" + c.message}) << c.what;
    EXPECT_EQ(stepsRun, 0) << c.what;
    EXPECT_EQ(job.jobRunningFlag(), 0) << c.what;
  }
}

TEST(ConversionJob, FailedConversionIsRecordedAndTheRunGoesOn) {
  InputPanel panel;
  JobSteps steps = fakeSteps(1);
  // Reports one error and one warning and returns 1. The totals below count the two diagnostics,
  // and the nonzero result adds no error of its own.
  steps.convertScenario = [](JobContext& context, const ImageCatalog&, int, int) {
    context.report({.code = DiagCode::scenarioUnreadable, .path = "/game/system/text_data.wbc"});
    context.report({.code = DiagCode::scriptCut, .script = 7});
    return 1;
  };
  ConversionJob job(panel, std::move(steps));
  runToEnd(job);
  EXPECT_EQ(panel.messages(),
            (Calls{sj("アーカイブファイルが読み込めませんでした"),
                   sj("スクリプト0007が長すぎるため途中で切りました"), sj("変換終了しました")}));
  EXPECT_EQ(panel.callsOf("status:").back(), "output PDB") << "the images still ran";
  const RunOutcome& run = job.lastRun();
  EXPECT_TRUE(run.scenarioFailed);
  EXPECT_FALSE(run.imagesFailed);
  EXPECT_EQ(run.errors, 1);
  EXPECT_EQ(run.warnings, 1);
  EXPECT_FALSE(run.scenario.written);
  ASSERT_TRUE(run.scenario.failure.has_value());
  // The failure kept is the error, not the warning about the cut script that was reported after
  // it.
  EXPECT_EQ(run.scenario.failure->code, DiagCode::scenarioUnreadable);
  EXPECT_TRUE(run.images.written);
  // Path and record count come from the written diagnostic of the fake image step: "/out/" plus
  // its name, and its one item.
  EXPECT_EQ(run.images.path, "/out/images");
  EXPECT_EQ(run.images.records, 1u);
  EXPECT_FALSE(run.images.failure.has_value());
  EXPECT_FALSE(run.cancelled);
  expectIdle(job, panel);
}

// A catalog that lacks an archive the system could not open would renumber the pictures of
// both databases: neither conversion runs, and the run records both as failed.
TEST(ConversionJob, ACatalogShortOfAnArchiveMakesNoDatabase) {
  InputPanel panel;
  JobSteps steps = fakeSteps(1);
  int converted = 0;
  steps.buildCatalog = [](JobContext& context, ImageCatalog& catalog) {
    // The catalog has its full number of entries even here, so it is the result 1 that stops the
    // run, not the size.
    catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
    context.report({.code = DiagCode::archiveShortage, .archive = "Chr_c", .systemError = EMFILE});
    return 1;
  };
  // The comma expression counts the call and returns 0, so a failed flag below cannot come from
  // the step itself.
  steps.convertScenario = [&](JobContext&, const ImageCatalog&, int, int) { return ++converted, 0; };
  steps.convertImages = [&](JobContext&, const ImageCatalog&, int, int) { return ++converted, 0; };
  ConversionJob job(panel, std::move(steps));
  runToEnd(job);
  EXPECT_EQ(converted, 0);
  const RunOutcome& run = job.lastRun();
  EXPECT_TRUE(run.scenarioFailed);
  EXPECT_TRUE(run.imagesFailed);
  EXPECT_FALSE(run.images.written);
  EXPECT_FALSE(run.scenario.written);
  // One diagnostic makes one error, although both databases are recorded as failed.
  EXPECT_EQ(run.errors, 1);
  expectIdle(job, panel);
}

// In a run of both databases the image step is begun before the scenario step, over the same
// catalog, and then runs in place of convertImages, its result taken as the image step's; a run
// of one database, or a catalog that is not whole, begins nothing ahead.
TEST(ConversionJob, TheImageStepBeginsAheadOfTheScenarioOnlyInARunOfBoth) {
  const struct {
    FileSet fileSet;
    bool catalogWhole;
    Calls steps;
    // True in the first row because the step begun ahead returns 1, and in the last because a
    // catalog that is not whole fails the images without running them.
    bool imagesFailed;
  } cases[] = {
      {kFileSetAll, true, {"begin images", "scenario 500+0", "images ahead 500+500"}, true},
      {kFileSetScenarioOnly, true, {"scenario 1000+0"}, false},
      {kFileSetImagesOnly, true, {"images 1000+0"}, false},
      {kFileSetAll, false, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("file set " + std::to_string(c.fileSet) + (c.catalogWhole ? "" : ", catalog not whole"));
    InputPanel panel;
    panel.inputs.fileSet = c.fileSet;
    Calls steps;  // appended to on the job's thread only
    const ImageCatalog* scenarioCatalog = nullptr;
    const ImageCatalog* aheadCatalog = nullptr;
    JobSteps fake = fakeSteps();
    fake.buildCatalog = [&c](JobContext&, ImageCatalog& catalog) {
      catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
      return c.catalogWhole ? 0 : 1;
    };
    fake.convertScenario = [&](JobContext&, const ImageCatalog& catalog, int span, int base) {
      scenarioCatalog = &catalog;
      steps.push_back("scenario " + std::to_string(span) + "+" + std::to_string(base));
      return 0;
    };
    fake.convertImages = [&](JobContext&, const ImageCatalog&, int span, int base) {
      steps.push_back("images " + std::to_string(span) + "+" + std::to_string(base));
      return 0;
    };
    // Called before the scenario step, with settings and catalog only. The span and base arrive
    // later, when the returned closure is run in the image step's turn.
    fake.beginImages = [&](const JobSettings& settings, const ImageCatalog& catalog) -> ImageStepAhead {
      EXPECT_EQ(settings.fileSet, c.fileSet) << "the run's own settings";
      aheadCatalog = &catalog;
      steps.push_back("begin images");
      // Returns 1 where convertImages returns 0, so imagesFailed tells which of the two results
      // the run took.
      return [&](JobContext&, int span, int base) {
        steps.push_back("images ahead " + std::to_string(span) + "+" + std::to_string(base));
        return 1;
      };
    };
    ConversionJob job(panel, std::move(fake));
    runToEnd(job);
    EXPECT_EQ(steps, c.steps);
    if (aheadCatalog != nullptr) {
      // Compares addresses: both steps must see the same catalog object, not equal copies.
      EXPECT_EQ(aheadCatalog, scenarioCatalog);
    }
    EXPECT_EQ(job.lastRun().imagesFailed, c.imagesFailed);
    expectIdle(job, panel);
  }
}

TEST(ConversionJob, RunsAgainAfterACancelledRun) {
  InputPanel panel;
  Gate gate;
  JobSteps steps = fakeSteps(1);
  bool firstRun = true;
  steps.buildCatalog = [&](JobContext&, ImageCatalog&) {
    if (firstRun) gate.wait();
    firstRun = false;
    return 0;
  };
  ConversionJob job(panel, std::move(steps));
  ASSERT_EQ(job.startOrCancel(), StartResult::started);
  gate.waitUntilReached();
  EXPECT_EQ(job.startOrCancel(), StartResult::cancelRequested);
  gate.open();
  job.waitUntilIdle();
  // Without a first run that really was cancelled, the second half would prove nothing.
  ASSERT_TRUE(job.lastRun().cancelled);

  // Forgets the first run's calls, so the messages checked below belong to the second run alone.
  panel.clear();
  runToEnd(job);
  EXPECT_FALSE(job.lastRun().cancelled);
  EXPECT_EQ(panel.messages(), Calls{sj("変換終了しました")});
  expectIdle(job, panel);
}

// A panel like the Windows program's: the worker hands every operation to the thread that owns
// the panel and waits until that thread has carried it out (giving up after a bound, counted).
class HandOffPanel : public InputPanel {
 public:
  void setStatusText(std::string_view text) override {
    // The qualified call records directly. An unqualified one would come back to this override and
    // lock the mutex a second time. References are enough in the capture because the worker waits
    // until the operation is done or withdrawn.
    handOff([&] { InputPanel::setStatusText(text); });
  }
  void showMessage(std::string_view text) override {
    handOff([&] { InputPanel::showMessage(text); });
  }
  void showProgress(int bar, std::string_view text) override {
    handOff([&] { InputPanel::showProgress(bar, text); });
  }
  void showWarning(std::string_view text, std::string_view title) override {
    handOff([&] { InputPanel::showWarning(text, title); });
  }
  void setBusyCursor(bool busy) override {
    handOff([&] { InputPanel::setBusyCursor(busy); });
  }
  void setInputsEnabled(bool enabled) override {
    handOff([&] { InputPanel::setInputsEnabled(enabled); });
  }
  void setStartCaption(std::string_view caption) override {
    handOff([&] { InputPanel::setStartCaption(caption); });
  }

  // On the owning thread: carries out the operation waiting, or waits briefly for one.
  void serviceOnce() {
    std::unique_lock lock(mutex_);
    // The short bound gives control back to the caller's loop, which can then check whether the
    // run has ended.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return pending_ != nullptr; }))
      return;
    (*pending_)();
    // Cleared after the operation has run, since a null pointer is what tells the waiting worker
    // that it was carried out.
    pending_ = nullptr;
    changed_.notify_all();
  }
  int timeouts = 0;  // written by the worker only

 private:
  // Must not be called on the owning thread, which would then wait for itself until the bound runs
  // out. There is one slot, so it also relies on a single worker handing over one operation at a
  // time.
  void handOff(const std::function<void()>& operation) {
    std::unique_lock lock(mutex_);
    pending_ = &operation;
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return pending_ == nullptr; })) {
      ++timeouts;
      // Withdrawn under the lock: the operation lives in the caller's frame, and the owning thread
      // must not run it after this returns.
      pending_ = nullptr;
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* pending_ = nullptr;
};

TEST(ConversionJob, ClosingDuringARunCancelsItAndServesItsPanelUntilItEnds) {
  HandOffPanel panel;
  // A million items keep the run going long after the third progress report, so the close really
  // meets a running job.
  auto job = std::make_unique<ConversionJob>(panel, fakeSteps(1'000'000));
  ASSERT_EQ(job->startOrCancel(), StartResult::started);
  while (panel.progressTexts().size() < 3) panel.serviceOnce();

  // The worker needs its panel calls served to reach its end. A close that merely waited would
  // leave each hand-off to its five-second bound, which the timeouts check below would show.
  job->closeWhileRunning([&] { panel.serviceOnce(); });
  EXPECT_EQ(job->jobRunningFlag(), 0);
  EXPECT_TRUE(job->lastRun().cancelled);
  // The job is destroyed before the panel, and before the test reads the counter that the worker
  // writes.
  job.reset();

  EXPECT_EQ(panel.timeouts, 0);
  EXPECT_EQ(panel.messages(), Calls{sj("中止しました")});
  const Calls calls = panel.calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.back(), "busy:0");
}

}  // namespace
}  // namespace vurovaz

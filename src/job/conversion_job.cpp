#include "job/conversion_job.h"

#include <cassert>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "base/paths.h"
#include "image/catalog.h"
#include "jobapi/job_context.h"
#include "jobapi/messages.h"
#include "pdb/atomic_file.h"

namespace vurovaz {
namespace {

// Forwards every operation to the front end's panel and keeps what the steps report about each
// database, so that a run can tell what it wrote and what failed.
class OutcomePanel final : public ConverterPanel {
 public:
  OutcomePanel(ConverterPanel& inner, RunOutcome& outcome) noexcept : inner_(inner), outcome_(outcome) {}

  void report(const Diagnostic& diagnostic) override {
    record(diagnostic);
    inner_.report(diagnostic);
  }
  void showStatus(const JobStatus& status) override { inner_.showStatus(status); }
  void setStatusText(std::string_view text) override { inner_.setStatusText(text); }
  void showMessage(std::string_view text) override { inner_.showMessage(text); }
  void showProgress(int barPosition, std::string_view percentText) override {
    inner_.showProgress(barPosition, percentText);
  }
  void showWarning(std::string_view text, std::string_view title) override {
    inner_.showWarning(text, title);
  }
  void setBusyCursor(bool busy) override { inner_.setBusyCursor(busy); }
  void setInputsEnabled(bool enabled) override { inner_.setInputsEnabled(enabled); }
  void setStartCaption(std::string_view caption) override { inner_.setStartCaption(caption); }

 private:
  void record(const Diagnostic& diagnostic) {
    DatabaseOutcome* database = nullptr;
    switch (databaseOf(diagnostic.code)) {
      case Database::images:
        database = &outcome_.images;
        break;
      case Database::scenario:
        database = &outcome_.scenario;
        break;
      case Database::none:
        break;
    }
    switch (severityOf(diagnostic.code)) {
      case Severity::error:
        ++outcome_.errors;
        if (database != nullptr && !database->failure) database->failure = diagnostic;
        break;
      case Severity::warning:
        ++outcome_.warnings;
        break;
      case Severity::note:
        if (database != nullptr &&
            (diagnostic.code == DiagCode::imagesWritten || diagnostic.code == DiagCode::scenarioWritten)) {
          database->written = true;
          database->path = diagnostic.path;
          database->records = diagnostic.count;
        }
        break;
    }
  }

  ConverterPanel& inner_;
  RunOutcome& outcome_;
};

// Runs one step; memory that runs short in it ends that step alone, as its failure (1): what it
// held is released on the way out, and the next step may well find enough.
template <typename Step>
[[nodiscard]] int guarded(JobContext& context, DiagCode shortOfMemory, const Step& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    context.report({.code = shortOfMemory});
    return 1;
  }
}

}  // namespace

ConversionJob::ConversionJob(ConverterPanel& panel, JobSteps steps)
    : panel_(panel), steps_(std::move(steps)) {
  assert(steps_.hasGameData && steps_.buildCatalog && steps_.freeCatalog && steps_.convertScenario &&
         steps_.convertImages);
}

ConversionJob::~ConversionJob() {
  requestCancel();
  waitUntilIdle();
}

void ConversionJob::requestCancel() noexcept {
  if (jobRunning.load() != 0) commitGuard_.cancel();
}

StartResult ConversionJob::startOrCancel() {
  if (jobRunning.load() != 0) {
    commitGuard_.cancel();
    return StartResult::cancelRequested;
  }
  panel_.readInputs(settings_);
  if (settings_.gameFolder.empty()) {
    panel_.report({.code = DiagCode::noGameFolder});
    return StartResult::noGameFolder;
  }
  if (isRefusedMode(settings_.modeCode)) {
    panel_.report({.code = DiagCode::modeRefused, .count = settings_.modeCode});
    return StartResult::modeRefused;
  }
  // A mistyped folder would otherwise run a job that reads nothing and replaces nothing but
  // reports four unreadable archives; it is refused before anything is written.
  if (!steps_.hasGameData(settings_.gameFolder)) {
    panel_.report({.code = DiagCode::noGameData, .path = settings_.gameFolder, .detail = gameDataFiles()});
    return StartResult::noGameData;
  }
  // The previous worker has cleared jobRunning as its last step, so this join does not wait
  // for a job; it only collects the finished thread.
  waitUntilIdle();
  // A request that read jobRunning 1 just before the last run cleared the flags may have stored
  // its 1 after them; it was meant for that run, not this one.
  cancelRequested.store(0);
  jobRunning.store(1);
  try {
    worker_ = std::thread([this] { runJob(); });
  } catch (const std::system_error& error) {
    // Out of threads (or of memory for the thread's stack): no job runs, and the panel says so.
    jobRunning.store(0);
    panel_.report({.code = DiagCode::cannotStart, .systemError = error.code().value()});
    return StartResult::cannotStart;
  } catch (const std::bad_alloc&) {
    jobRunning.store(0);
    panel_.report({.code = DiagCode::cannotStart, .systemError = ENOMEM});
    return StartResult::cannotStart;
  }
  return StartResult::started;
}

void ConversionJob::waitUntilIdle() {
  if (worker_.joinable()) worker_.join();
}

bool ConversionJob::waitForEnd(std::chrono::milliseconds timeout) {
  std::unique_lock lock(endMutex_);
  return ended_.wait_for(lock, timeout, [this] { return jobRunning.load() == 0; });
}

void ConversionJob::closeWhileRunning(const std::function<void()>& serviceOnce) {
  requestCancel();
  while (jobRunning.load() != 0) serviceOnce();
  waitUntilIdle();
}

void ConversionJob::runJob() {
  RunOutcome outcome;
  OutcomePanel panel(panel_, outcome);
  JobContext context(settings_, panel, cancelRequested, &commitGuard_);

  panel_.setBusyCursor(true);
  panel_.setInputsEnabled(false);
  panel_.setStartCaption(messages::kCancelCaption);

  // One lock on the output folder from before the first database to after the last: a second
  // run into the folder waits its turn (cancellable), and the folder always holds one run's pair.
  FolderLock outputLock(settings_.outputFolder + kPathSeparator);
  const auto waiting = [&] {
    panel.report({.code = DiagCode::waitingForOutput, .path = settings_.outputFolder});
  };
  if (outputLock.lock(waiting, [&] { return cancelRequested.load() == 0; }) == FolderLock::Result::locked)
    context.holdOutputLock(&outputLock);

  ImageCatalog catalog;
  // Both databases number the pictures by the catalog, so neither is made without a whole one.
  bool catalogued = false;
  (void)guarded(context, DiagCode::catalogOutOfMemory, [&] {
    catalogued = steps_.buildCatalog(context, catalog) == 0;
    return 0;
  });
  const auto scenario = [&](int span) {
    return !catalogued || guarded(context, DiagCode::scenarioOutOfMemory,
                                  [&] { return steps_.convertScenario(context, catalog, span, 0); }) == 1;
  };
  ImageStepAhead imagesAhead;  // begun before the scenario step, when the steps can
  const auto images = [&](int span, int base) {
    return !catalogued || guarded(context, DiagCode::imagesOutOfMemory, [&] {
                            return imagesAhead ? imagesAhead(context, span, base)
                                               : steps_.convertImages(context, catalog, span, base);
                          }) == 1;
  };
  switch (settings_.fileSet) {
    case kFileSetAll:
      if (catalogued && steps_.beginImages) {
        try {
          imagesAhead = steps_.beginImages(settings_, catalog);
        } catch (const std::bad_alloc&) {
          // The image step begins in its turn instead, and may find the memory then.
        }
      }
      outcome.scenarioFailed = scenario(500);
      outcome.imagesFailed = images(500, 500);
      imagesAhead = nullptr;  // its workers read the catalog
      break;
    case kFileSetScenarioOnly:
      outcome.scenarioFailed = scenario(1000);
      break;
    case kFileSetImagesOnly:
      outcome.imagesFailed = images(1000, 0);
      break;
    default:
      break;
  }
  (void)steps_.freeCatalog(catalog);

  outcome.cancelled = context.isCancelled();
  lastRun_ = outcome;
  panel_.report({.code = outcome.cancelled ? DiagCode::cancelled : DiagCode::finished});

  panel_.setInputsEnabled(true);
  panel_.setStartCaption(messages::kStartCaption);
  panel_.setBusyCursor(false);
  // In this order: a start command that sees jobRunning 0 joins this thread before it starts
  // the next run, so the cleared cancelRequested cannot leak into that run or cancel it. Under
  // the lock, so that a waitForEnd between its check and its wait cannot miss the end.
  {
    const std::lock_guard lock(endMutex_);
    jobRunning.store(0);
    cancelRequested.store(0);
  }
  ended_.notify_all();
}

}  // namespace vurovaz

#include "job/conversion_job.h"

#include <cassert>
#include <new>
#include <system_error>
#include <utility>

#include "image/catalog.h"
#include "job/job_context.h"
#include "job/messages.h"

namespace vurovaz {
namespace {

// Forwards every operation to the front end's panel and counts the messages the steps show, so
// that a run can tell whether anything failed: the steps show a message only for a failure.
class CountingPanel final : public ConverterPanel {
 public:
  explicit CountingPanel(ConverterPanel& inner) noexcept : inner_(inner) {}

  void setStatusText(std::string_view text) override { inner_.setStatusText(text); }
  void showMessage(std::string_view text) override {
    ++messages_;
    inner_.showMessage(text);
  }
  void showProgress(int barPosition, std::string_view percentText) override {
    inner_.showProgress(barPosition, percentText);
  }
  void showWarning(std::string_view text, std::string_view title) override {
    inner_.showWarning(text, title);
  }
  void setBusyCursor(bool busy) override { inner_.setBusyCursor(busy); }
  void setInputsEnabled(bool enabled) override { inner_.setInputsEnabled(enabled); }
  void setStartCaption(std::string_view caption) override { inner_.setStartCaption(caption); }

  [[nodiscard]] int messages() const noexcept { return messages_; }

 private:
  ConverterPanel& inner_;
  int messages_ = 0;
};

// Runs one step; memory that runs short in it ends that step alone, as its failure (1): what it
// held is released on the way out, and the next step may well find enough.
template <typename Step>
[[nodiscard]] int guarded(JobContext& context, std::string_view shortOfMemory, const Step& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    context.showMessage(shortOfMemory);
    return 1;
  }
}

[[nodiscard]] bool isRefusedMode(ModeCode mode) noexcept {
  return mode == kModeRefused320x16 || mode == kModeRefused240x4;
}

}  // namespace

ConversionJob::ConversionJob(ConverterPanel& panel, JobSteps steps)
    : panel_(panel), steps_(std::move(steps)) {
  assert(steps_.buildCatalog && steps_.freeCatalog && steps_.convertScenario && steps_.convertImages);
}

ConversionJob::~ConversionJob() {
  if (jobRunning.load() != 0) cancelRequested.store(1);
  waitUntilIdle();
}

void ConversionJob::requestCancel() noexcept {
  if (jobRunning.load() != 0) cancelRequested.store(1);
}

StartResult ConversionJob::startOrCancel() {
  if (jobRunning.load() != 0) {
    cancelRequested.store(1);
    return StartResult::cancelRequested;
  }
  panel_.readInputs(settings_);
  if (settings_.gameFolder.empty()) {
    panel_.showMessage(messages::kNoGameFolder);
    return StartResult::noGameFolder;
  }
  if (isRefusedMode(settings_.modeCode)) {
    panel_.showMessage(messages::kModeRefused);
    return StartResult::modeRefused;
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
    panel_.showMessage("cannot start the conversion: " + error.code().message());
    return StartResult::cannotStart;
  } catch (const std::bad_alloc&) {
    jobRunning.store(0);
    panel_.showMessage("not enough memory to start the conversion");
    return StartResult::cannotStart;
  }
  return StartResult::started;
}

void ConversionJob::waitUntilIdle() {
  if (worker_.joinable()) worker_.join();
}

void ConversionJob::runJob() {
  CountingPanel panel(panel_);
  JobContext context(settings_, panel, cancelRequested);
  RunOutcome outcome;

  panel_.setBusyCursor(true);
  panel_.setInputsEnabled(false);
  panel_.setStartCaption(messages::kCancelCaption);

  ImageCatalog catalog;
  bool catalogued = true;
  (void)guarded(context, "not enough memory to read the picture archives", [&] {
    catalogued = false;
    (void)steps_.buildCatalog(context, catalog);
    catalogued = true;
    return 0;
  });
  const auto scenario = [&](int span) {
    return catalogued && guarded(context, "not enough memory to convert the scenario",
                                 [&] { return steps_.convertScenario(context, catalog, span, 0); }) == 1;
  };
  const auto images = [&](int span, int base) {
    return catalogued && guarded(context, "not enough memory to convert the pictures",
                                 [&] { return steps_.convertImages(context, catalog, span, base); }) == 1;
  };
  switch (settings_.fileSet) {
    case kFileSetAll:
      outcome.scenarioFailed = scenario(500);
      outcome.imagesFailed = images(500, 500);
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
  outcome.failureMessages = panel.messages();

  outcome.cancelled = context.isCancelled();
  panel_.showMessage(outcome.cancelled ? messages::kCancelled : messages::kFinished);
  lastRun_ = outcome;

  panel_.setInputsEnabled(true);
  panel_.setStartCaption(messages::kStartCaption);
  panel_.setBusyCursor(false);
  // In this order: a start command that sees jobRunning 0 joins this thread before it starts
  // the next run, so the cleared cancelRequested cannot leak into that run or cancel it.
  jobRunning.store(0);
  cancelRequested.store(0);
}

}  // namespace vurovaz

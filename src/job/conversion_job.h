// One conversion run at a time, on a worker thread of its own, started and cancelled through
// one command (the start button). The user-interface thread never waits for a running job.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/commit_guard.h"
#include "job/job_steps.h"
#include "jobapi/panel.h"
#include "jobapi/settings.h"

namespace vurovaz {

// What the start command did.
enum class StartResult {
  started,
  cancelRequested,  // a job was running; it stops at its next poll
  noGameFolder,     // refused with the game-folder message
  modeRefused,      // refused with the unsupported-mode message
  noGameData,       // refused: the game folder holds none of the game's archives
  cannotStart,      // the job's thread could not be started; the panel was told why
};

// What became of one database in a run.
struct DatabaseOutcome {
  bool written = false;
  std::string path{};                   // written: the file
  std::uint64_t records = 0;            // written: pictures or scripts
  std::optional<Diagnostic> failure{};  // the first error that kept it from being written
};

// What the last finished run went through; read it after waitUntilIdle.
struct RunOutcome {
  bool cancelled = false;       // it ended with the cancelled message
  bool scenarioFailed = false;  // convertScenario returned 1
  bool imagesFailed = false;    // convertImages returned 1
  int errors = 0;               // diagnostics the steps reported, by severity
  int warnings = 0;
  DatabaseOutcome images{};
  DatabaseOutcome scenario{};
};

class ConversionJob {
 public:
  ConversionJob(ConverterPanel& panel, JobSteps steps);
  // Requests cancellation of a running job and joins its worker. The panel's operations must
  // not wait for the destroying thread then: a front end whose panel hands them to that thread
  // calls closeWhileRunning first.
  ~ConversionJob();
  ConversionJob(const ConversionJob&) = delete;
  ConversionJob& operator=(const ConversionJob&) = delete;

  // Changed by the front end only while no job runs.
  [[nodiscard]] JobSettings& settings() noexcept { return settings_; }

  // The start command, on the user-interface thread: cancels a running job, otherwise reads the
  // panel's inputs, checks them and starts the worker.
  StartResult startOrCancel();
  // Only the first step of the start command: a running job is asked to stop; otherwise nothing.
  // Safe in a signal handler: lock-free atomics, and at most the removal of a finished temporary
  // file whose rename has not happened yet.
  void requestCancel() noexcept;
  // Joins the worker of the current or last run (for the command line and tests).
  void waitUntilIdle();
  // Waits at most timeout for the current run to end; true when no job runs. The command line
  // waits so between its checks for interrupts, and so learns of the end when it comes.
  [[nodiscard]] bool waitForEnd(std::chrono::milliseconds timeout);
  // Closing on the thread the panel's operations wait for: requests cancellation, then calls
  // serviceOnce (which carries out what the worker waits for, waiting briefly for it) until the
  // worker has finished, then joins it.
  void closeWhileRunning(const std::function<void()>& serviceOnce);

  // The shared flags: 0 or 1.
  [[nodiscard]] int jobRunningFlag() const noexcept { return jobRunning.load(); }
  [[nodiscard]] int cancelRequestedFlag() const noexcept { return cancelRequested.load(); }
  [[nodiscard]] const RunOutcome& lastRun() const noexcept { return lastRun_; }

 private:
  void runJob();

  ConverterPanel& panel_;
  JobSteps steps_;
  JobSettings settings_;
  // Shared with the worker; plain atomic loads and stores, no read-modify-write.
  std::atomic<int> jobRunning{0};
  std::atomic<int> cancelRequested{0};
  static_assert(std::atomic<int>::is_always_lock_free);
  std::mutex endMutex_;  // the worker clears the flags under it, then tells waitForEnd
  std::condition_variable ended_;
  CommitGuard commitGuard_{cancelRequested};  // raises cancelRequested, also at a database's rename
  std::thread worker_;  // joined before the next start (it has finished by then) and at the end
  RunOutcome lastRun_;  // written by the worker only
};

}  // namespace vurovaz

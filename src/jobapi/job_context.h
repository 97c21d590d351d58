// What a conversion sees of the running job: the settings, the panel operations, progress
// and the cancellation flag. The conversions take it by reference, so tests drive them with
// a fake panel and their own flag.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "jobapi/panel.h"
#include "jobapi/settings.h"

namespace vurovaz {

class CommitGuard;
class FolderLock;  // pdb/atomic_file.h: the lock a run holds on its output folder

// "%d.%d%%" of v / 10 and v % 10: 0 -> "0.0%", 375 -> "37.5%", 1000 -> "100.0%".
[[nodiscard]] std::string formatProgress(int perMille);

class JobContext {
 public:
  JobContext(const JobSettings& settings, ConverterPanel& panel, const std::atomic<int>& cancelRequested,
             CommitGuard* commitGuard = nullptr) noexcept
      : settings_(settings), panel_(panel), cancelRequested_(cancelRequested), commitGuard_(commitGuard) {}

  [[nodiscard]] const JobSettings& settings() const noexcept { return settings_; }
  [[nodiscard]] ConverterPanel& panel() noexcept { return panel_; }

  // Progress in tenths of a percent: bar at v / 10, text "%d.%d%%".
  void reportProgress(int perMille);
  // Yields the processor, then reads the cancellation flag. Called once per item.
  [[nodiscard]] bool isCancelled();
  // Plain read of the flag, for the final test before a database is written.
  [[nodiscard]] bool cancelRequested() const noexcept { return cancelRequested_.load() != 0; }
  // Where a cancel raised through the job still stops a database's rename; null when the flag's
  // owner cancels through the flag alone.
  [[nodiscard]] CommitGuard* commitGuard() const noexcept { return commitGuard_; }

  // The lock on the output folder the run holds from its first database to its last, so that the
  // folder holds a pair written by one run; null when there is none (the writer locks each file).
  [[nodiscard]] FolderLock* outputLock() const noexcept { return outputLock_; }
  void holdOutputLock(FolderLock* lock) noexcept { outputLock_ = lock; }

  void report(const Diagnostic& diagnostic) { panel_.report(diagnostic); }
  void showStatus(const JobStatus& status) { panel_.showStatus(status); }

 private:
  const JobSettings& settings_;
  ConverterPanel& panel_;
  const std::atomic<int>& cancelRequested_;
  CommitGuard* commitGuard_;
  FolderLock* outputLock_ = nullptr;
};

}  // namespace vurovaz

// Ctrl+C during a conversion. The signal handler itself asks the job to stop (a lock-free atomic
// store, which is all a handler may do), so the job's last test before a database is renamed into
// place sees a press at once, and a press that comes before the database is in place keeps it
// from being written.
#pragma once

#include <atomic>
#include <csignal>

#include "job/conversion_job.h"

namespace vurovaz::cli {

// For the lifetime of one conversion, Ctrl+C presses are counted and each is forwarded to the
// job by the handler. Construct it before starting the job and call started() right after; the
// destructor puts the previous handling back.
class InterruptForwarding {
 public:
  explicit InterruptForwarding(ConversionJob& job);
  ~InterruptForwarding();
  InterruptForwarding(const InterruptForwarding&) = delete;
  InterruptForwarding& operator=(const InterruptForwarding&) = delete;

  // Forwards a press that came before the job was running (the job ignores a cancel then).
  void started();
  // The press counter, and its value at construction, for finishJob's second-press test.
  [[nodiscard]] const std::atomic<int>& presses() const noexcept;
  [[nodiscard]] int pressesBefore() const noexcept { return pressesBefore_; }

 private:
  int pressesBefore_ = 0;
#ifndef _WIN32
  struct sigaction previous_ {};
  sigset_t previousMask_{};
#else
  void (*previous_)(int) = nullptr;
#endif
};

}  // namespace vurovaz::cli

// Ctrl+C goes to the job's own thread: threads started while an InterruptsBlocked lives (the
// picture workers) do not take SIGINT, so the handler runs on the thread that writes the
// databases, between two of its steps, and never beside it. No-op on Windows, where the C
// runtime runs the handler on a thread of its own.
#pragma once

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace vurovaz {

class InterruptsBlocked {
 public:
#ifndef _WIN32
  InterruptsBlocked() noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
#else
  InterruptsBlocked() noexcept {}
  ~InterruptsBlocked() {}  // not trivial, so a scope's guard is no unused variable
#endif
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_{};
#endif
};

}  // namespace vurovaz

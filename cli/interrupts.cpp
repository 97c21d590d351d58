#include "interrupts.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace vurovaz::cli {
namespace {

// The handler's only state: the press count and the job it forwards to.
std::atomic<int> pressCount{0};
std::atomic<ConversionJob*> target{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<ConversionJob*>::is_always_lock_free);

extern "C" void onInterrupt(int) {
#ifdef _WIN32
  std::signal(SIGINT, onInterrupt);  // the C runtime resets the handler before calling it
#endif
  pressCount.store(pressCount.load() + 1);
  if (ConversionJob* job = target.load()) job->requestCancel();
}

#ifndef _WIN32
[[nodiscard]] sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}
#endif

}  // namespace

#ifndef _WIN32

InterruptForwarding::InterruptForwarding(ConversionJob& job) : pressesBefore_(pressCount.load()) {
  target.store(&job);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &previous_);
  const sigset_t set = interruptSet();
  pthread_sigmask(SIG_UNBLOCK, &set, &previousMask_);
}

// The mask first: a press held back while only the main thread was left goes to this handler.
InterruptForwarding::~InterruptForwarding() {
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  sigaction(SIGINT, &previous_, nullptr);
  target.store(nullptr);
}

// The job's threads, started with SIGINT open, take it from now on: a running thread takes a
// signal at once, where the main thread, asleep between its polls, might first wait for a
// processor while the job goes on.
void InterruptForwarding::started() {
  const sigset_t set = interruptSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (pressCount.load() != pressesBefore_) target.load()->requestCancel();
}

#else

InterruptForwarding::InterruptForwarding(ConversionJob& job) : pressesBefore_(pressCount.load()) {
  target.store(&job);
  previous_ = std::signal(SIGINT, onInterrupt);
}

InterruptForwarding::~InterruptForwarding() {
  std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
  target.store(nullptr);
}

void InterruptForwarding::started() {
  if (pressCount.load() != pressesBefore_) target.load()->requestCancel();
}

#endif

const std::atomic<int>& InterruptForwarding::presses() const noexcept { return pressCount; }

}  // namespace vurovaz::cli

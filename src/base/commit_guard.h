// The last moment of writing a file: its temporary file is complete and the rename over the
// target comes next. A cancel that comes after the writer's last look at the cancel flag but
// before the rename would otherwise be too late; here the canceller, a signal handler included,
// removes the finished temporary file, so the rename finds nothing and the target stays as it
// was. The outcome then follows the moment of the cancel exactly: before the rename nothing is
// replaced, after it the new file is in place.
//
// States: idle -> armed (the writer registered its file) -> idle (the writer renamed and took it
// back), or armed -> removing (a canceller took it) -> removed -> idle (the writer saw it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vurovaz {

class CommitGuard {
 public:
  // flag is the job's cancel flag, which cancel() raises and arm() reads.
  explicit CommitGuard(std::atomic<int>& flag) noexcept : flag_(flag) {}
  CommitGuard(const CommitGuard&) = delete;
  CommitGuard& operator=(const CommitGuard&) = delete;

  // Raises the flag and removes an armed file. Safe in a signal handler and from any thread:
  // lock-free atomics and unlink only.
  void cancel() noexcept {
    flag_.store(1);
    int armed = kArmed;
    if (!state_.compare_exchange_strong(armed, kRemoving)) return;
#ifdef _WIN32
    (void)std::remove(path_);
#else
    (void)unlink(path_);
#endif
    state_.store(kRemoved);
  }

  // The writer registers the finished file at path before renaming it. False when a cancel has
  // come: the writer then abandons the file. A path too long to hold is not registered; the
  // writer's own last look at the flag is all there is then.
  [[nodiscard]] bool arm(std::string_view path) noexcept {
    if (flag_.load() != 0) return false;
    if (path.size() >= sizeof path_ || state_.load() != kIdle) return true;
    std::memcpy(path_, path.data(), path.size());
    path_[path.size()] = '\0';
    state_.store(kArmed);
    if (flag_.load() == 0) return true;
    (void)disarm();  // a cancel in between saw the writer idle, or removed the file itself
    return false;
  }

  // After the rename (or its failure): true when a cancel took the file, which a rename that came
  // first has already put in place, and which is gone otherwise.
  [[nodiscard]] bool disarm() noexcept {
    for (;;) {
      int state = kArmed;
      if (state_.compare_exchange_strong(state, kIdle)) return false;
      if (state == kIdle) return false;  // nothing was registered
      if (state == kRemoved) {
        state_.store(kIdle);
        return true;
      }
      std::this_thread::yield();  // a canceller on another thread is removing it
    }
  }

 private:
  static constexpr int kIdle = 0;
  static constexpr int kArmed = 1;
  static constexpr int kRemoving = 2;
  static constexpr int kRemoved = 3;
  static_assert(std::atomic<int>::is_always_lock_free);

  std::atomic<int>& flag_;
  std::atomic<int> state_{kIdle};
  char path_[4096] = {};
};

}  // namespace vurovaz

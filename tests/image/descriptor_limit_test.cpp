// The free descriptors the worker count is chosen by, under a limit set in a child process so
// that it binds only the child.
#include "image/descriptor_limit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vurovaz {
namespace {

// Runs body in a child whose descriptors are the three standard ones under a limit of `limit`;
// the child's exit status, or -1 when it did not exit.
template <class Body>
int inChildWithLimit(rlim_t limit, Body body) {
  const pid_t child = fork();
  if (child == -1) return -1;
  if (child == 0) {
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_NOFILE, &bound) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(FreeDescriptors, CountsWhatIsOpenBelowTheLimit) {
  const int status = inChildWithLimit(64, [] {
    if (freeDescriptors() != 64 - 3) return 1;
    for (int i = 0; i < 5; ++i) {
      if (dup(STDIN_FILENO) < 0) return 2;
    }
    if (freeDescriptors() != 64 - 8) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: the standard three miscounted, 2: no dup, 3: five more miscounted";
}

TEST(FreeDescriptors, DescriptorsAboveALoweredLimitTakeNoPlaceBelowIt) {
  const int status = inChildWithLimit(200, [] {
    if (dup2(STDIN_FILENO, 150) != 150) return 1;
    const rlimit lower{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &lower) != 0) return 2;
    return freeDescriptors() == 64 - 3 ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "1: no dup2, 2: no lower limit, 3: descriptor 150 counted";
}

TEST(FreeDescriptors, NoneFreeIsZero) {
  const int status = inChildWithLimit(3, [] { return freeDescriptors() == 0 ? 0 : 1; });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vurovaz

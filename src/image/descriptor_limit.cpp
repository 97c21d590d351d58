#include "image/descriptor_limit.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#endif

namespace vurovaz {

std::size_t freeDescriptors() {
#ifdef _WIN32
  return kPlentyOfDescriptors;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kPlentyOfDescriptors)
    return kPlentyOfDescriptors;
  const auto ceiling = static_cast<int>(limit.rlim_cur);
  std::size_t open = 0;
  for (int fd = 0; fd < ceiling; ++fd) open += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  return static_cast<std::size_t>(ceiling) - open;
#endif
}

}  // namespace vurovaz

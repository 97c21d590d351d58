#include "image/descriptor_limit.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <charconv>
#include <cstring>
#include <optional>
#endif

namespace vurovaz {

#ifndef _WIN32
namespace {

// The open descriptors below ceiling, from the kernel's own list where it has one: one listing
// in place of a call for every number up to the limit.
std::optional<std::size_t> listedOpenBelow(int ceiling) {
#ifdef __linux__
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return std::nullopt;
  const int own = dirfd(dir);
  std::size_t open = 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    int fd = -1;
    const auto [end, error] = std::from_chars(name, name + std::strlen(name), fd);
    if (error != std::errc{} || *end != '\0') continue;  // "." and ".."
    if (fd != own && fd < ceiling) ++open;
  }
  closedir(dir);
  return open;
#else
  (void)ceiling;
  return std::nullopt;
#endif
}

}  // namespace
#endif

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
  if (const auto listed = listedOpenBelow(ceiling)) {
    open = *listed;
  } else {
    for (int fd = 0; fd < ceiling; ++fd) open += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  }
  return open < static_cast<std::size_t>(ceiling) ? static_cast<std::size_t>(ceiling) - open : 0;
#endif
}

}  // namespace vurovaz

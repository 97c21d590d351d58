#include "standard_output.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#endif

#include "command_line.h"

namespace vurovaz::cli {

bool standardOutputWritten(Language language) {
  const bool failedBefore = std::ferror(stdout) != 0;
  const int earlier = errno;  // the reason of a write that just failed, most likely
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !failedBefore) return true;
  int reason = flushed ? earlier : errno;
  if (reason == 0) {
    // The failed write came earlier and its errno is gone: a closed descriptor still shows.
#ifdef _WIN32
    reason = _get_osfhandle(_fileno(stdout)) == -1 ? EBADF : EIO;
#else
    reason = fcntl(fileno(stdout), F_GETFD) == -1 ? EBADF : EIO;
#endif
  }
  std::clearerr(stdout);
  if (reason == EPIPE) return true;
  const std::string why = systemReason(reason, language);
  printError(language == Language::japanese ? "標準出力に書き込めません: " + why
                                            : "cannot write to standard output: " + why,
             language);
  return false;
}

std::string outOfMemoryText(Language language) {
  return language == Language::japanese ? "メモリが足りません" : "not enough memory";
}

}  // namespace vurovaz::cli

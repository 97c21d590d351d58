/*
 * Reads regular files through a descriptor that InputFile owns. One set of small helpers per
 * system hides the differences in opening, checking, seeking and reading, and the class and the
 * two whole-buffer functions are written once on top of them. open() must succeed before seek() or
 * read(). A failure is kept in lastError_, which a later successful seek or read does not clear;
 * the next open() does.
 */
#include "pdb/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "pdb/native_path.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vurovaz {
namespace {

#ifdef _WIN32
int openForReading(const std::string& path) {
  const std::wstring wide = nativePath(path);
  if (wide.empty()) {
    // nativePath reports a bad path only by an empty result, so errno is set here for open() to
    // pick up.
    errno = ENOENT;
    return -1;
  }
  // Binary mode keeps the runtime from turning CR LF into LF and from taking Ctrl-Z as the end of
  // the file.
  return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
bool isRegular(int fd) {
  struct _stat64 info {};
  return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}
int closeDescriptor(int fd) { return _close(fd); }
std::uint64_t sizeOf(int fd) {
  struct _stat64 info {};
  return _fstat64(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}
long long readSome(int fd, void* buffer, std::size_t count) {
  // _read returns an int, so a request is capped at 1 GiB to keep the count positive.
  // InputFile::read asks again for the rest: 3 GiB takes at least three calls.
  return _read(fd, buffer, static_cast<unsigned>(count > 0x40000000 ? 0x40000000 : count));
}
bool seekTo(int fd, std::uint64_t offset) {
  return _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) >= 0;
}
#else
// O_NONBLOCK so that opening a FIFO without a writer returns at once; it is cleared for the
// reads once the file is known to be a regular file.
int openForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
// Does more than test: on success the descriptor has also been switched to blocking reads.
bool isRegular(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}
int closeDescriptor(int fd) { return ::close(fd); }
std::uint64_t sizeOf(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}
// A signal that arrives before any data makes read fail with EINTR; that is no error of the file,
// so the call is repeated.
long long readSome(int fd, void* buffer, std::size_t count) {
  long long got = 0;
  do {
    got = ::read(fd, buffer, count);
  } while (got < 0 && errno == EINTR);
  return got;
}
bool seekTo(int fd, std::uint64_t offset) { return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0; }
#endif

}  // namespace

std::string describeReadFailure(const ReadResult& result) {
  switch (result.status) {
    case ReadStatus::ok:
      return "read";
    case ReadStatus::notRegular:
      return "is not a regular file";
    case ReadStatus::cannotOpen:
      return std::strerror(result.error);
    case ReadStatus::readFailed:
      return std::string("cannot read: ") + std::strerror(result.error);
  }
  return {};
}

InputFile::~InputFile() {
  if (descriptor_ >= 0) (void)closeDescriptor(descriptor_);
}

// The source is left with -1, so its destructor does not close the descriptor a second time.
InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), lastError_(other.lastError_) {}

// Swapping hands the old descriptor to other, whose destructor closes it; moving an object onto
// itself changes nothing.
InputFile& InputFile::operator=(InputFile&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  std::swap(lastError_, other.lastError_);
  return *this;
}

// The previous file is closed first, so after a failed open the object holds no file at all.
// descriptor_ is set only once the new file has passed the check.
ReadResult InputFile::open(const std::string& path) {
  if (descriptor_ >= 0) (void)closeDescriptor(std::exchange(descriptor_, -1));
  const int fd = openForReading(path);
  if (fd < 0) return lastError_ = {ReadStatus::cannotOpen, errno};
  if (!isRegular(fd)) {  // fstat and fcntl do not fail on an open descriptor
    (void)closeDescriptor(fd);
    return lastError_ = {ReadStatus::notRegular, 0};
  }
  descriptor_ = fd;
  return lastError_ = {};
}

std::uint64_t InputFile::size() const noexcept { return descriptor_ >= 0 ? sizeOf(descriptor_) : 0; }

ReadResult InputFile::seek(std::uint64_t offset) {
  if (!seekTo(descriptor_, offset)) return lastError_ = {ReadStatus::readFailed, errno};
  return {};
}

// The system may return less than asked for, so reading goes on until the buffer is full, the file
// ends or a read fails. Bytes read before a failure are still counted.
std::size_t InputFile::read(MutableByteSpan buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const long long got = readSome(descriptor_, buffer.data() + total, buffer.size() - total);
    if (got < 0) {
      lastError_ = {ReadStatus::readFailed, errno};
      break;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

ReadResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kChunk = 0x10000;
  InputFile file;
  bytes.clear();
  if (const ReadResult opened = file.open(path); !opened.ok()) return opened;
  // The file's size is not asked for; a short chunk marks the end. A file of 100,000 bytes gives
  // 65,536 and then 34,464; one of exactly 65,536 needs a second read that returns 0.
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kChunk);
    const std::size_t got = file.read(MutableByteSpan(bytes).subspan(had));
    bytes.resize(had + got);
    if (got < kChunk) return file.lastError();
  }
}

ReadResult readFileStart(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  InputFile file;
  if (const ReadResult opened = file.open(path); !opened.ok()) return opened;
  // The buffer takes the full limit first and is then cut to what was read. When the open fails,
  // bytes keeps its old content, unlike in readWholeFile.
  bytes.resize(limit);
  bytes.resize(file.read(bytes));
  return file.lastError();
}

}  // namespace vurovaz

/*
 * Does replaceFile's folder and temporary file work with POSIX calls. OutputFolder keeps one
 * descriptor of the folder for the lock, the removal of leftovers and the sync; if the folder
 * cannot be opened, lock reports unavailable and the others do nothing. TemporaryFile keeps in
 * handle_ and path_ what is still to be undone, so its destructor closes and unlinks just that,
 * wherever a write stopped.
 */
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "pdb/atomic_file.h"
#include "pdb/atomic_file_system.h"

namespace vurovaz::atomic_file_system {
namespace {

[[nodiscard]] int descriptor(std::intptr_t handle) noexcept { return static_cast<int>(handle); }

struct DirClose {
  void operator()(DIR* dir) const noexcept { closedir(dir); }
};

}  // namespace

Target inspectTarget(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) return {.kind = TargetKind::other};
  return {.kind = TargetKind::regular,
          .identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
          .mode = static_cast<std::uint32_t>(info.st_mode & 0777)};
}

OutputFolder::OutputFolder(std::string folder) : folder_(std::move(folder)) {
  handle_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

OutputFolder::~OutputFolder() {
  if (handle_ >= 0) close(descriptor(handle_));  // also drops the lock
}

// The deadline is checked after a try, so a wait of 0 still makes one. A lock held elsewhere or an
// interrupted call is tried again every 5 ms; another error means unavailable at once.
LockState OutputFolder::lock(std::chrono::milliseconds wait) {
  if (handle_ < 0) return LockState::unavailable;
  constexpr auto kRetry = std::chrono::milliseconds(5);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (flock(descriptor(handle_), LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      return LockState::locked;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return LockState::unavailable;
    if (std::chrono::steady_clock::now() >= deadline) return LockState::busy;
    std::this_thread::sleep_for(kRetry);
  }
}

void OutputFolder::removeStaleTemporaries(std::string_view target) {
  // Without the lock a temporary file may be a live writer's.
  if (!locked_) return;
  // closedir also closes the descriptor under the listing, so the listing gets a duplicate. Both
  // share one open file, so closing the duplicate leaves the lock in place.
  const int listing = dup(descriptor(handle_));
  if (listing < 0) return;
  const std::unique_ptr<DIR, DirClose> dir(fdopendir(listing));
  if (!dir) {
    close(listing);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir.get())) {
    if (!isTemporaryNameOf(entry->d_name, target)) continue;
    struct stat info {};
    if (fstatat(descriptor(handle_), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      stale.emplace_back(entry->d_name);
  }
  for (const std::string& name : stale) (void)unlinkat(descriptor(handle_), name.c_str(), 0);
}

void OutputFolder::sync() noexcept {
  if (handle_ >= 0) (void)fsync(descriptor(handle_));
}

TemporaryFile::~TemporaryFile() { remove(); }

int TemporaryFile::create(const std::string& path) {
  // O_EXCL fails on any existing name, a dangling link or a FIFO included; O_NOFOLLOW says so
  // twice. 0666 less the umask, as any new file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // Set only once the file is ours: after EEXIST path_ stays empty, so remove cannot unlink
  // another writer's file.
  handle_ = fd;
  path_ = path;
  return 0;
}

int TemporaryFile::keepMode(std::uint32_t mode) {
  return fchmod(descriptor(handle_), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int TemporaryFile::write(ByteSpan bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor(handle_), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take fewer bytes than asked: 60 of 100 leaves 40 for the next turn.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

int TemporaryFile::syncAndClose() {
  int error = fsync(descriptor(handle_)) == 0 ? 0 : errno;
  if (close(descriptor(handle_)) != 0 && error == 0) error = errno;
  // Cleared even when close failed, so remove does not close a number that may have been reused.
  handle_ = -1;
  return error;
}

void TemporaryFile::remove() noexcept {
  if (handle_ >= 0) close(descriptor(handle_));
  handle_ = -1;
  if (!path_.empty()) (void)unlink(path_.c_str());
  path_.clear();
}

int TemporaryFile::renameOver(const std::string& target) {
  if (rename(path_.c_str(), target.c_str()) != 0) return errno;
  // Without a path, remove has nothing to unlink; after a failed rename the path stays and the
  // file is still removed.
  path_.clear();
  return 0;
}

}  // namespace vurovaz::atomic_file_system

namespace vurovaz {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat info {};
  // stat follows links where inspectTarget does not, so an input read through a link has the
  // identity of the file it leads to.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace vurovaz

#endif

// The system calls behind replaceFile, one implementation per platform (atomic_file_posix.cpp,
// atomic_file_windows.cpp). Errors are errno values on both.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "pdb/atomic_file.h"

namespace vurovaz::atomic_file_system {

enum class TargetKind : std::uint8_t { missing, regular, other };
// What stands at the target's name, the name itself (a link is other).
struct Target {
  TargetKind kind = TargetKind::missing;
  FileIdentity identity{};
  std::uint32_t mode = 0;  // regular: the permission bits (POSIX), 0 where there are none
};
[[nodiscard]] Target inspectTarget(const std::string& path);

enum class LockState : std::uint8_t {
  locked,       // this writer alone creates and renames temporary files in the folder now
  busy,         // another writer held the lock for the whole wait
  unavailable,  // the folder or its file system takes no lock: write without one
};

// The target's folder while a file is written into it.
class OutputFolder {
 public:
  explicit OutputFolder(std::string folder);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  [[nodiscard]] LockState lock(std::chrono::milliseconds wait);
  [[nodiscard]] bool locked() const noexcept { return locked_; }
  // Removes the temporary files of target (a file name) whose writers are gone.
  void removeStaleTemporaries(std::string_view target);
  // Makes the folder's new entries durable; best effort, the rename has happened already.
  void sync() noexcept;

 private:
  std::string folder_;
  std::intptr_t handle_ = -1;  // POSIX: the folder's descriptor; -1 when not open
  bool locked_ = false;
};

// A temporary file created exclusively, open for writing until closed; removed when it goes out
// of scope unless it was renamed.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // 0, or the errno of the failure (EEXIST when the name is taken, by a file or a link).
  [[nodiscard]] int create(const std::string& path);
  // Gives the open file the permission bits of the file it will replace: 0, or the errno.
  [[nodiscard]] int keepMode(std::uint32_t mode);
  // 0, or the errno of the failed write.
  [[nodiscard]] int write(ByteSpan bytes);
  // Syncs and closes: 0, or the errno of the failure.
  [[nodiscard]] int syncAndClose();
  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  // Renames the closed file over target, replacing a file there at once: 0, or the errno.
  // The file is then the target's and no longer removed.
  [[nodiscard]] int renameOver(const std::string& target);
  // Closes if open and removes the file.
  void remove() noexcept;

 private:
  std::string path_;
  std::intptr_t handle_ = -1;  // a descriptor (POSIX) or a HANDLE (Windows); -1 when closed
};

}  // namespace vurovaz::atomic_file_system

// Writing a file so that readers see either the old file or the complete new one, and two
// writers never mix their bytes.
//
// The bytes go to a temporary file created exclusively (never through a link, never an existing
// name) under an unpredictable name in the target's folder, are synced, and the file is renamed
// over the target; then the folder is synced, so the new name survives a power cut.
//
// On POSIX systems a writer holds an advisory lock on the folder from the temporary file's
// creation to its rename or removal. Two writers into one folder therefore take turns (the last
// rename wins, both are told the truth), and a writer holding the lock knows that every
// temporary file of ours it finds there belongs to a writer that is gone (the kernel drops the
// lock of a process that dies), so it removes them. On Windows the temporary file is held open
// without sharing: a leftover that can be deleted has no writer any more.
//
// This is the program's one way to write a file: every command writes through replaceFile or
// writeFile, so none writes through a link, into a FIFO or a device, or over a file it reads, and
// a replaced file keeps its permission bits. (A test fails the build's checks on any other
// opening of a file for writing in the program's sources.)
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/commit_guard.h"
#include "pdb/byte_sink.h"

namespace vurovaz {

enum class WriteStatus : std::uint8_t {
  written,
  tooLarge,       // more than 65535 records, or offsets beyond 32 bits
  notRegular,     // the target exists and is not a regular file
  busy,           // another writer held the folder's lock for longer than the wait
  cannotCreate,   // no temporary file could be created in the target's folder
  writeFailed,    // a write, the sync or the close failed (full disk), or produce gave up
  cannotReplace,  // the finished file could not be renamed over the target
  abandoned,      // stillWanted said no before the rename; nothing was replaced
  isInput,        // the target is one of the files the command reads (ReplaceOptions::inputs)
};

// What writing one file did. The target is unchanged after every status but written.
struct FileWriteResult {
  WriteStatus status = WriteStatus::written;
  int error = 0;  // the system's reason (an errno value), 0 when there is none

  [[nodiscard]] bool ok() const noexcept { return status == WriteStatus::written; }
  friend bool operator==(const FileWriteResult&, const FileWriteResult&) = default;
};

// Why a write failed, in words, with the system's reason where there is one:
// "is not a regular file", "cannot create a temporary file: Permission denied".
[[nodiscard]] std::string describeWriteFailure(const FileWriteResult& result);

// Which file a name stands for: two names of one file (a link, a second hard link, another
// spelling of the path) have one identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a read of path opens (links followed); none when there is no file.
// A command takes it of every file it reads, for ReplaceOptions::inputs.
[[nodiscard]] std::optional<FileIdentity> fileIdentity(const std::string& path);

namespace atomic_file_system {
class OutputFolder;
}

// The lock a writer takes on the target's folder, held across several files: a conversion that
// writes a pair of databases holds it from the first to the last, so the pair in the folder is
// always one run's. The kernel drops it when the process ends. Without a lock on this system
// (Windows, or a file system that takes none) it is never held, and each file is written alone.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Result : std::uint8_t { locked, unavailable, gaveUp };
  // Takes the lock, trying every few milliseconds while another writer holds it: onFirstWait is
  // called once when the first try fails, keepWaiting before each later one (false: gaveUp).
  [[nodiscard]] Result lock(const std::function<void()>& onFirstWait,
                            const std::function<bool()>& keepWaiting);
  [[nodiscard]] bool held() const noexcept { return held_; }
  [[nodiscard]] atomic_file_system::OutputFolder& folder() noexcept { return *folder_; }

 private:
  std::unique_ptr<atomic_file_system::OutputFolder> folder_;
  bool held_ = false;
};

struct ReplaceOptions {
  // Called after the new file is complete and synced, just before the rename; false abandons
  // the write (a cancel that came in while the file was written).
  std::function<bool()> stillWanted{};
  // How long to wait for another writer's lock on the folder.
  std::chrono::milliseconds lockWait{30000};
  // Where a cancel that comes after stillWanted's answer still stops the rename; none: stillWanted
  // is the last look.
  CommitGuard* guard = nullptr;
  // The files the command reads: a target that is one of them is refused (isInput), whichever
  // name it goes by.
  std::span<const FileIdentity> inputs{};
  // The lock on the target's folder, when the caller holds it already across several files; the
  // writer then takes none of its own. Null, or not held: the writer locks the folder itself.
  FolderLock* heldLock = nullptr;
};

// Runs produce on a sink into a fresh temporary file in the target's folder and puts the
// complete file in path's place. On every failure the temporary file is removed and an existing
// file at path is left untouched. A file replaced keeps its permission bits; a new one has the
// usual 0666 less the umask. path is UTF-8 on every system.
[[nodiscard]] FileWriteResult replaceFile(const std::string& path,
                                          const std::function<bool(ByteSink&)>& produce,
                                          const ReplaceOptions& options = {});

// replaceFile with bytes that are all at hand.
[[nodiscard]] FileWriteResult writeFile(const std::string& path, ByteSpan bytes,
                                        const ReplaceOptions& options = {});

// True for the names replaceFile gives the temporary files of target (a file name, no folder):
// "<target>." + 12 letters or digits + ".tmp".
[[nodiscard]] bool isTemporaryNameOf(std::string_view fileName, std::string_view target) noexcept;

}  // namespace vurovaz

// The Windows side of replaceFile. Paths are UTF-8 and reach the ...W functions as UTF-16
// (nativePath), long ones in the \\?\ form.
#ifdef _WIN32

#include <windows.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "pdb/atomic_file.h"
#include "pdb/atomic_file_system.h"
#include "pdb/native_path.h"

namespace vurovaz::atomic_file_system {
namespace {

[[nodiscard]] HANDLE handleOf(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

// The errno value nearest to the last Win32 error, for one wording of the reasons.
[[nodiscard]] int lastError() noexcept {
  switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

}  // namespace

// The volume and file index of the file at path: flags 0 follows a link to its target,
// FILE_FLAG_OPEN_REPARSE_POINT opens the link itself.
[[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& path, DWORD flags) {
  const HANDLE file =
      CreateFileW(nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Target inspectTarget(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
    return {.kind = TargetKind::other};
  return {.kind = TargetKind::regular,
          .identity = identityOf(path, FILE_FLAG_OPEN_REPARSE_POINT).value_or(FileIdentity{})};
}

OutputFolder::OutputFolder(std::string folder) : folder_(std::move(folder)) {}

OutputFolder::~OutputFolder() = default;

// Two writers take turns only through MoveFileEx, which replaces the target at once; a lock
// would need a file of its own in the folder.
LockState OutputFolder::lock(std::chrono::milliseconds) { return LockState::unavailable; }

// A writer holds its temporary file open without sharing, so deleting a live writer's file
// fails; one that can be deleted has no writer any more.
void OutputFolder::removeStaleTemporaries(std::string_view target) {
  std::string pattern = folder_;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  const std::string prefix = pattern;
  pattern.append(target);
  pattern += ".*.tmp";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(nativePath(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> candidates;
  do {
    const std::string name = utf8FromWide(found.cFileName);
    if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        isTemporaryNameOf(name, target))
      candidates.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::string& name : candidates) (void)DeleteFileW(nativePath(prefix + name).c_str());
}

// MoveFileEx with MOVEFILE_WRITE_THROUGH has flushed the folder's entry already.
void OutputFolder::sync() noexcept {}

TemporaryFile::~TemporaryFile() { remove(); }

int TemporaryFile::create(const std::string& path) {
  // CREATE_NEW fails on any existing name; no sharing, so no one else opens or deletes it.
  const HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError();
  handle_ = reinterpret_cast<std::intptr_t>(file);
  path_ = path;
  return 0;
}

// The file's attributes come with the replace: MoveFileEx keeps the new file's, as a new file's.
int TemporaryFile::keepMode(std::uint32_t) { return 0; }

int TemporaryFile::write(ByteSpan bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handleOf(handle_), bytes.data(), chunk, &written, nullptr)) return lastError();
    bytes = bytes.subspan(written);
  }
  return 0;
}

int TemporaryFile::syncAndClose() {
  int error = FlushFileBuffers(handleOf(handle_)) ? 0 : lastError();
  if (!CloseHandle(handleOf(handle_)) && error == 0) error = lastError();
  handle_ = -1;
  return error;
}

int TemporaryFile::renameOver(const std::string& target) {
  if (!MoveFileExW(nativePath(path_).c_str(), nativePath(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return lastError();
  path_.clear();
  return 0;
}

void TemporaryFile::remove() noexcept {
  if (handle_ != -1) CloseHandle(handleOf(handle_));
  handle_ = -1;
  if (!path_.empty()) (void)DeleteFileW(nativePath(path_).c_str());
  path_.clear();
}

}  // namespace vurovaz::atomic_file_system

namespace vurovaz {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  return atomic_file_system::identityOf(path, 0);
}

}  // namespace vurovaz

#endif

/*
 * Turns UTF-8 paths into the form the system's file calls take, and tests for or makes files and
 * folders with it. Under Windows each path goes through nativePath, which converts it to UTF-16
 * and passes a long one on to longForm; a path it refuses becomes an empty string, on which the
 * calls then fail. Elsewhere the bytes go to the system as they are.
 */
#include "pdb/native_path.h"

#include <cerrno>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vurovaz {

#ifdef _WIN32
namespace {

// Shorter paths go as they are, so relative paths and forward slashes keep their usual meaning;
// CreateDirectoryW refuses a folder path of MAX_PATH - 12 units already.
constexpr std::size_t kLongPathUnits = MAX_PATH - 12;

[[nodiscard]] bool startsWith(std::wstring_view text, std::wstring_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}

// The \\?\ form of a long path: made absolute first, as the system takes the prefixed form
// literally (no relative parts, no "." or "..", no forward slashes).
[[nodiscard]] std::wstring longForm(const std::wstring& path) {
  // A path that already has a device prefix must not get a second one.
  if (startsWith(path, L"\\\\?\\") || startsWith(path, L"\\\\.\\")) return path;
  // With no buffer the call returns the size including the terminator; the second call returns the
  // length without it. A length of needed or more means the path grew in between, for instance
  // after a change of the current folder, and the path is then used as given.
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  // A network path swaps its two leading backslashes for the prefix: \\server\share\a becomes
  // \\?\UNC\server\share\a.
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

std::wstring nativePath(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The length is passed explicitly, so units counts no terminator. Invalid UTF-8 makes the call
  // return 0.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), units);
  // The file calls stop at the first zero unit, so a path with one inside would name a different
  // file.
  if (wide.find(L'\0') != std::wstring::npos) return {};
  // MAX_PATH is 260, so 247 units go unchanged and 248 take the long form.
  return wide.size() < kLongPathUnits ? wide : longForm(wide);
}

std::string utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), bytes, nullptr, nullptr);
  return text;
}

bool isRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int makeFolder(const std::string& path) { return _wmkdir(nativePath(path).c_str()) == 0 ? 0 : errno; }

#else

bool isRegularFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The process's umask takes bits away from 0777.
int makeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

#endif

}  // namespace vurovaz

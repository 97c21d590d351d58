#include "pdb/atomic_file.h"

#include <cstdio>
#include <memory>

namespace vurovaz {
namespace {

// The C library's narrow file functions take the path bytes as they are (the ANSI code page on
// Windows), which is what the folders hold; std::filesystem would convert them.
struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) noexcept : file_(file) {}
  [[nodiscard]] bool write(ByteSpan bytes) override {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

 private:
  std::FILE* file_;
};

[[nodiscard]] bool fileExists(const std::string& path) {
  return FilePtr(std::fopen(path.c_str(), "rb")) != nullptr;
}

// A name beside path that no file has yet.
[[nodiscard]] std::string freeSiblingName(const std::string& path, const char* suffix) {
  constexpr int kAttempts = 1000;
  for (int i = 0; i < kAttempts; ++i) {
    std::string candidate = path + suffix + std::to_string(i);
    if (!fileExists(candidate)) return candidate;
  }
  return {};
}

// std::rename replaces an existing target atomically on POSIX. Windows' rename refuses an
// existing target, so there the old file is moved aside first and put back if the new one
// cannot take its place (a folder cannot be opened as a file, so it is never moved).
[[nodiscard]] bool renameOver(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
#ifdef _WIN32
  if (!fileExists(to)) return false;
  const std::string aside = freeSiblingName(to, ".old");
  if (aside.empty() || std::rename(to.c_str(), aside.c_str()) != 0) return false;
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    (void)std::rename(aside.c_str(), to.c_str());
    return false;
  }
  (void)std::remove(aside.c_str());
  return true;
#else
  return false;
#endif
}

[[nodiscard]] FileWriteResult writeAll(FilePtr file, const std::function<bool(ByteSink&)>& produce) {
  FileSink sink(file.get());
  const bool produced = produce(sink);
  const bool flushed = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
  const bool closed = std::fclose(file.release()) == 0;
  return produced && flushed && closed ? FileWriteResult::written : FileWriteResult::writeFailed;
}

}  // namespace

FileWriteResult replaceFile(const std::string& path, const std::function<bool(ByteSink&)>& produce) {
  const std::string temporary = freeSiblingName(path, ".tmp");
  if (temporary.empty()) return FileWriteResult::cannotCreate;
  FilePtr file(std::fopen(temporary.c_str(), "wb"));
  if (!file) return FileWriteResult::cannotCreate;

  FileWriteResult result = writeAll(std::move(file), produce);
  if (result == FileWriteResult::written && !renameOver(temporary, path))
    result = FileWriteResult::cannotReplace;
  if (result != FileWriteResult::written) (void)std::remove(temporary.c_str());
  return result;
}

}  // namespace vurovaz

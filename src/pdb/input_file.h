// Files read from the game folder and given on the command line. Only a regular file is read: a
// FIFO would block the reader for ever, a device could be endless. The file is opened without
// blocking, checked, and only then read; every failure keeps the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace vurovaz {

enum class ReadStatus : std::uint8_t {
  ok,
  cannotOpen,  // error says why (ENOENT, EACCES, EMFILE, ...)
  notRegular,  // a folder, FIFO, device or socket
  readFailed,  // a read failed after the open
};

struct ReadResult {
  ReadStatus status = ReadStatus::ok;
  int error = 0;  // the system's reason (an errno value), 0 when there is none

  [[nodiscard]] bool ok() const noexcept { return status == ReadStatus::ok; }
  friend bool operator==(const ReadResult&, const ReadResult&) = default;
};

// "No such file or directory", "is not a regular file", "cannot read: Input/output error".
[[nodiscard]] std::string describeReadFailure(const ReadResult& result);

// A regular file open for reading, closed with the object.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;

  [[nodiscard]] ReadResult open(const std::string& path);
  // Moves to offset from the start; a position past the end reads as the end.
  [[nodiscard]] ReadResult seek(std::uint64_t offset);
  // Fills the start of buffer: the number of bytes read, short only at the end of the file or
  // after a failure, which lastError() then gives.
  [[nodiscard]] std::size_t read(MutableByteSpan buffer);
  [[nodiscard]] const ReadResult& lastError() const noexcept { return lastError_; }
  // The file's size now, in bytes.
  [[nodiscard]] std::uint64_t size() const noexcept;

 private:
  int descriptor_ = -1;
  ReadResult lastError_;
};

// The whole regular file at path.
[[nodiscard]] ReadResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// Up to limit bytes from the start of the regular file at path.
[[nodiscard]] ReadResult readFileStart(const std::string& path, std::size_t limit,
                                       std::vector<std::uint8_t>& bytes);

}  // namespace vurovaz

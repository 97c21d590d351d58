// One picture's way from its archive data block to its image record. A data block is 32 bytes
// that are skipped, then one zlib stream of B, G, R, A pixels. The inflaters read through a
// ByteSource, so tests and fuzzers drive them from memory and only convertImages opens files.
// The fast inflater needs the whole stream: the block is read ahead as far as the catalog says
// it goes, and when the fast inflater declines the source starts over for the zlib path, which
// then makes exactly the reads it makes on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "image/canvas.h"
#include "image/inflate.h"
#include "jobapi/diagnostic.h"
#include "jobapi/settings.h"

namespace vurovaz {

class CompressNotifier;
struct CatalogEntry;

inline constexpr std::size_t kArchiveReadBytes = 0x40000;   // 262,144: one read of the archive
inline constexpr std::size_t kRecordBufferBytes = 0x40000;  // 262,144: the compressor's output
// Bytes of a data block read ahead for the fast inflater at most: room for a whole picture
// buffer of stored deflate blocks with their headers.
inline constexpr std::size_t kStreamReadBytes = kPictureBufferBytes + kArchiveReadBytes;

// The bytes of an archive file from a picture's data block on.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the start of buffer and returns the number of bytes put there; 0 at the end of the
  // data or after a read error.
  [[nodiscard]] virtual std::size_t read(MutableByteSpan buffer) = 0;
  // Goes back to the first byte; false when it cannot.
  [[nodiscard]] virtual bool restart() = 0;
};

// A source over bytes in memory, handing out at most chunkBytes per read (0: no limit).
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(ByteSpan bytes, std::size_t chunkBytes = 0) noexcept
      : all_(bytes), bytes_(bytes), chunkBytes_(chunkBytes) {}
  [[nodiscard]] std::size_t read(MutableByteSpan buffer) override;
  [[nodiscard]] bool restart() override {
    bytes_ = all_;
    return true;
  }

 private:
  ByteSpan all_;
  ByteSpan bytes_;
  std::size_t chunkBytes_;
};

enum class PictureStatus : std::uint8_t {
  ok,
  tooLarge,      // the rectangle's pixels do not fit the inflated-picture buffer
  inflateInit,   // zlib could not set up the stream
  inflateError,  // zlib reported broken data, or the data ended before the stream
  outputFull,    // the stream inflates to more than the inflated-picture buffer
  inflateEnd,    // zlib reported an error when the stream was ended
};

struct InflateResult {
  PictureStatus status = PictureStatus::ok;
  std::size_t inflatedBytes = 0;  // bytes written at the start of the output
  std::string detail;             // zlib's message for the stream, or kNoZlibMessage when it gives none
};

// Inflates one data block: skips its first 32 bytes, then inflates its zlib stream into output
// in reads of readBuffer's size. A picture may fill output exactly; one byte more is
// outputFull. Data that ends before the stream does is inflateError "unexpected end of file".
[[nodiscard]] InflateResult inflateDataBlock(ByteSource& source, MutableByteSpan readBuffer,
                                             MutableByteSpan output);

// The fixed buffers of a conversion, allocated once and reused for every picture.
class PictureBuffers {
 public:
  struct Uncleared {};
  // The buffers, cleared.
  PictureBuffers();
  // The buffers, to be cleared by clear before the first picture: on the thread that converts
  // with them, so that workers clear theirs side by side.
  explicit PictureBuffers(Uncleared);
  // Sets every buffer a picture's steps read to zero, as the first picture finds them.
  void clear() noexcept;
  PictureBuffers(const PictureBuffers&) = delete;
  PictureBuffers& operator=(const PictureBuffers&) = delete;

  [[nodiscard]] Canvas& canvas() noexcept { return canvas_; }
  [[nodiscard]] MutableByteSpan readBuffer() noexcept { return {read_.get(), kArchiveReadBytes}; }
  [[nodiscard]] MutableByteSpan recordBuffer() noexcept { return {record_.get(), kRecordBufferBytes}; }
  [[nodiscard]] bool hasFastInflater() const noexcept { return fast_.available(); }

  // Reads readAhead bytes of the block (fewer at the end of the data) and inflates its stream
  // with the fast inflater, or when that declines, restarts source for the zlib path; as
  // inflateDataBlock. A source that cannot restart is data that ends before its stream.
  [[nodiscard]] InflateResult inflateBlock(ByteSource& source, std::size_t readAhead, MutableByteSpan output);

 private:
  std::unique_ptr<std::uint8_t[]> read_;    // kArchiveReadBytes
  std::unique_ptr<std::uint8_t[]> stream_;  // kStreamReadBytes: the read-ahead
  FastInflater fast_;
  std::unique_ptr<std::uint8_t[]> pixels_;  // kPictureBufferBytes
  std::unique_ptr<std::uint8_t[]> stage_;   // kStageBytes
  std::unique_ptr<std::uint8_t[]> record_;  // kRecordBufferBytes
  Canvas canvas_;
};

struct PictureResult {
  PictureStatus status = PictureStatus::ok;
  std::string detail;              // as in InflateResult
  std::uint32_t recordLength = 0;  // bytes of the record at the start of the record buffer
};

// Inflates the picture of entry from source into the canvas's pixels. A rectangle whose
// pixels would not fit the buffer is refused before anything is read. blockEnd is where the
// catalog lets the block end (0: not known), a guess for the read-ahead only.
[[nodiscard]] PictureResult inflatePicture(ByteSource& source, const CatalogEntry& entry,
                                           PictureBuffers& buffers,
                                           InflateRoute route = InflateRoute::fastFirst,
                                           std::uint32_t blockEnd = 0);
// Places the inflated picture on the stage, scales, converts and compresses it into the
// record buffer; returns the record's length.
[[nodiscard]] std::uint32_t encodePicture(const CatalogEntry& entry, ModeCode modeCode,
                                          PictureBuffers& buffers, CompressNotifier* notifier);
// Both of the above.
[[nodiscard]] PictureResult convertPictureData(ByteSource& source, const CatalogEntry& entry,
                                               ModeCode modeCode, PictureBuffers& buffers,
                                               CompressNotifier* notifier,
                                               InflateRoute route = InflateRoute::fastFirst);

// Where each entry's data block ends as far as the entries tell: the next larger data offset
// in the same archive, or 0 for the last block of its archive.
[[nodiscard]] std::vector<std::uint32_t> dataBlockEnds(std::span<const CatalogEntry> entries);

// "Chr_c/X/Y/Z": the archive, then "/" and every part of the name up to the first empty one.
[[nodiscard]] std::string pictureLabel(const CatalogEntry& entry);

// What a failed picture reports: the zlib failure with zlib's text, or a picture too large for
// the buffer, naming the picture and its archive.
[[nodiscard]] Diagnostic pictureDiagnostic(const PictureResult& result, const CatalogEntry& entry);

}  // namespace vurovaz

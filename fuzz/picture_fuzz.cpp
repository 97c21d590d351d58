// One picture's data block -> image record: inflate, place, scale, convert, compress, for every
// accepted mode and any rectangle. The record must read back to exactly the converted pixels,
// and zlib alone must give the same result, message and record as the fast inflater first.
// Trailing options (10 bytes): [mode: 0x00, 0x10, 0x20, 0x80, 0x90 by value % 5]
// [flags: bit 0 the body is raw pixels to be wrapped as a data block, else the body is the data
// block; bit 1 hasAlpha; bits 2-4 the largest read the source hands out]
// [left, top, right, bottom: 16-bit little-endian, signed].
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "image/catalog.h"
#include "image/picture_data.h"
#include "imaging/compress.h"
#include "imaging/record_format.h"
#include "imaging/record_reader.h"

namespace {

using namespace vurovaz;

constexpr std::array<ModeCode, 5> kModes = {0x00, 0x10, 0x20, 0x80, 0x90};
constexpr std::array<std::size_t, 8> kChunkBytes = {0, 1, 3, 32, 33, 4096, 65536, 262143};
constexpr std::size_t kDataBlockSkipBytes = 32;

class CountingNotifier final : public CompressNotifier {
 public:
  void warn(std::string_view, std::string_view) override { ++warnings; }
  int warnings = 0;
};

// The buffers are large; one set per inflate route serves every input, as one conversion
// serves every picture.
PictureBuffers& buffers(InflateRoute route) {
  static const auto fast = std::make_unique<PictureBuffers>();
  static const auto zlib = std::make_unique<PictureBuffers>();
  return route == InflateRoute::fastFirst ? *fast : *zlib;
}

// The same conversion with zlib alone: the same outcome to the byte.
void checkZlibAgrees(ByteSpan block, std::size_t chunkBytes, const CatalogEntry& entry, ModeCode mode,
                     const PictureResult& fast, int fastWarnings) {
  MemoryByteSource source(block, chunkBytes);
  CountingNotifier notifier;
  PictureBuffers& zlibBuffers = buffers(InflateRoute::zlibOnly);
  const PictureResult zlib =
      convertPictureData(source, entry, mode, zlibBuffers, &notifier, InflateRoute::zlibOnly);
  fuzz::check(zlib.status == fast.status && zlib.detail == fast.detail, "both inflaters fail alike");
  if (fast.status != PictureStatus::ok) return;
  PictureBuffers& fastBuffers = buffers(InflateRoute::fastFirst);
  fuzz::check(zlibBuffers.canvas().pixelBytes == fastBuffers.canvas().pixelBytes &&
                  std::memcmp(zlibBuffers.canvas().pixels.data(), fastBuffers.canvas().pixels.data(),
                              fastBuffers.canvas().pixelBytes) == 0,
              "both inflaters give the same pixels");
  fuzz::check(zlib.recordLength == fast.recordLength && notifier.warnings == fastWarnings &&
                  std::memcmp(zlibBuffers.recordBuffer().data(), fastBuffers.recordBuffer().data(),
                              fast.recordLength) == 0,
              "both inflaters give the same record");
}

void checkRecord(const PictureResult& result, ModeCode mode, PictureBuffers& buffers) {
  DecodedPicture decoded;
  const RecordError error = readImageRecord(buffers.recordBuffer().first(result.recordLength), decoded);
  fuzz::check(error == RecordError::none, "the record reads back");
  const bool wide = (mode & 0x80) != 0;
  const std::int32_t pixelsWide = wide ? 320 : 160;
  fuzz::check(decoded.height == (wide ? 240 : 120), "the record shows the whole stage");
  const std::int32_t rowBytes = (mode & 0x70) == 0x00   ? pixelsWide / 2
                                : (mode & 0x70) == 0x20 ? pixelsWide * 2
                                                        : pixelsWide;
  fuzz::check(decoded.widthBytes == rowBytes, "rows as wide as the mode's pixels");
  const Canvas& canvas = buffers.canvas();
  fuzz::check(decoded.pixels.size() <= canvas.stage.size() &&
                  std::memcmp(decoded.pixels.data(), canvas.stage.data(), decoded.pixels.size()) == 0,
              "the record holds the converted pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzInput input(data, size, 10);
  const ModeCode mode = kModes[input.option(0) % kModes.size()];
  const std::uint8_t flags = input.option(1);
  CatalogEntry entry;
  std::memcpy(entry.archive, "Back_c", 7);
  entry.hasAlpha = (flags & 2) != 0 ? 1 : 0;
  entry.left = static_cast<std::int16_t>(input.option16(2));
  entry.top = static_cast<std::int16_t>(input.option16(4));
  entry.right = static_cast<std::int16_t>(input.option16(6));
  entry.bottom = static_cast<std::int16_t>(input.option16(8));
  entry.name[0] = 'a';

  const std::vector<std::uint8_t> wrapped =
      (flags & 1) != 0 ? fuzz::zlibWrapped(input.body(), kDataBlockSkipBytes) : std::vector<std::uint8_t>{};
  const ByteSpan block = (flags & 1) != 0 ? ByteSpan(wrapped) : input.body();
  const std::size_t chunkBytes = kChunkBytes[(flags >> 2) & 7];
  MemoryByteSource source(block, chunkBytes);
  CountingNotifier notifier;
  PictureBuffers& pictureBuffers = buffers(InflateRoute::fastFirst);
  const PictureResult result = convertPictureData(source, entry, mode, pictureBuffers, &notifier);
  checkZlibAgrees(block, chunkBytes, entry, mode, result, notifier.warnings);
  if (result.status != PictureStatus::ok) {
    const auto text = panelText(pictureDiagnostic(result, entry));
    fuzz::check(text && !text->text.empty(), "every failure has its message");
    return 0;
  }
  fuzz::check(pictureBuffers.canvas().pixelBytes <= kPictureBufferBytes, "inflated within the buffer");
  fuzz::check(result.recordLength > 0 && result.recordLength % 2 == 0, "records have an even length");
  fuzz::check(
      result.recordLength <= compressBound(pictureBuffers.canvas().width, pictureBuffers.canvas().height,
                                           record_format::recordFormatFor(mode)),
      "record within its bound");
  if (notifier.warnings == 0) checkRecord(result, mode, pictureBuffers);
  return 0;
}

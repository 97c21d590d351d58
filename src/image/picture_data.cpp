#include "image/picture_data.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include "image/archive_format.h"
#include "image/catalog.h"
#include "imaging/compress.h"
#include "imaging/record_format.h"

namespace vurovaz {

namespace {

constexpr const char* kUnexpectedEnd = "unexpected end of file";

InflateResult failed(PictureStatus status, std::string detail, std::size_t inflated = 0) {
  return {status, inflated, std::move(detail)};
}

// Reads the next piece of the stream into readBuffer, dropping what is still to be skipped of
// the block's head. Returns false at the end of the data.
bool refill(ByteSource& source, MutableByteSpan readBuffer, std::size_t& toSkip, ZlibInflater& zlib) {
  for (;;) {
    const std::size_t got = std::min(source.read(readBuffer), readBuffer.size());
    if (got == 0) return false;
    const std::size_t skipped = std::min(got, toSkip);
    toSkip -= skipped;
    if (skipped == got) continue;
    zlib.setInput(readBuffer.subspan(skipped, got - skipped));
    return true;
  }
}

// Bytes of the block to read ahead: what the catalog leaves for it, at most what the fast
// inflater's buffer takes. Not a byte more: a small block costs a small read.
std::size_t readAheadBytes(const CatalogEntry& entry, std::uint32_t blockEnd) {
  if (blockEnd <= entry.dataOffset) return kStreamReadBytes;
  return std::min(std::size_t{blockEnd - entry.dataOffset}, kStreamReadBytes);
}

}  // namespace

std::size_t MemoryByteSource::read(MutableByteSpan buffer) {
  std::size_t n = std::min(buffer.size(), bytes_.size());
  if (chunkBytes_ != 0) n = std::min(n, chunkBytes_);
  if (n == 0) return 0;
  std::memcpy(buffer.data(), bytes_.data(), n);
  bytes_ = bytes_.subspan(n);
  return n;
}

InflateResult inflateDataBlock(ByteSource& source, MutableByteSpan readBuffer, MutableByteSpan output) {
  assert(!readBuffer.empty() && readBuffer.size() <= 0x40000000 && output.size() <= 0x40000000);
  ZlibInflater zlib(output);
  if (!zlib.initialised()) return failed(PictureStatus::inflateInit, zlib.message());
  std::size_t toSkip = archive_format::kDataBlockSkipBytes;
  for (;;) {
    if (zlib.inputLeft() == 0 && !refill(source, readBuffer, toSkip, zlib)) {
      return failed(PictureStatus::inflateError, kUnexpectedEnd, zlib.written());
    }
    const ZlibStep step = zlib.step();
    if (step == ZlibStep::streamEnd) break;
    // With the output full, zlib still takes in what needs no room (the end of the last block,
    // the check value), so a picture that fills the buffer exactly ends cleanly; it reports a
    // buffer error only once it would have to write more.
    if (step == ZlibStep::stalled && zlib.outputLeft() == 0) {
      return failed(PictureStatus::outputFull, "z.avail_out == 0", output.size());
    }
    if (step != ZlibStep::progress)
      return failed(PictureStatus::inflateError, zlib.message(), zlib.written());
  }
  const std::size_t inflated = zlib.written();
  if (!zlib.end()) return failed(PictureStatus::inflateEnd, zlib.message(), inflated);
  return {PictureStatus::ok, inflated, {}};
}

PictureBuffers::PictureBuffers() : PictureBuffers(Uncleared{}) { clear(); }

PictureBuffers::PictureBuffers(Uncleared)
    : read_(std::make_unique_for_overwrite<std::uint8_t[]>(kArchiveReadBytes)),
      stream_(std::make_unique_for_overwrite<std::uint8_t[]>(kStreamReadBytes)),
      pixels_(std::make_unique_for_overwrite<std::uint8_t[]>(kPictureBufferBytes)),
      stage_(std::make_unique_for_overwrite<std::uint8_t[]>(kStageBytes)),
      record_(std::make_unique_for_overwrite<std::uint8_t[]>(kRecordBufferBytes)) {
  canvas_.pixels = {pixels_.get(), kPictureBufferBytes};
  canvas_.stage = {stage_.get(), kStageBytes};
}

void PictureBuffers::clear() noexcept {
  // The read-ahead is left as it is: only what a block's reads fill is used, and pages never
  // filled stay unmapped.
  std::fill_n(read_.get(), kArchiveReadBytes, std::uint8_t{0});
  std::fill_n(pixels_.get(), kPictureBufferBytes, std::uint8_t{0});
  std::fill_n(stage_.get(), kStageBytes, std::uint8_t{0});
  std::fill_n(record_.get(), kRecordBufferBytes, std::uint8_t{0});
}

InflateResult PictureBuffers::inflateBlock(ByteSource& source, std::size_t readAhead,
                                           MutableByteSpan output) {
  assert(readAhead <= kStreamReadBytes);
  const MutableByteSpan stream(stream_.get(), readAhead);
  std::size_t filled = 0;
  while (filled < readAhead) {
    const MutableByteSpan rest = stream.subspan(filled, std::min(readAhead - filled, kArchiveReadBytes));
    const std::size_t got = std::min(source.read(rest), rest.size());
    if (got == 0) break;
    filled += got;
  }
  const std::size_t skip = archive_format::kDataBlockSkipBytes;
  if (filled > skip) {
    if (const auto inflated = fast_.inflate(stream.subspan(skip, filled - skip), output))
      return {PictureStatus::ok, *inflated, {}};
  }
  // A source that cannot go back is one whose next read failed: its data ends there.
  if (!source.restart()) return failed(PictureStatus::inflateError, kUnexpectedEnd);
  return inflateDataBlock(source, readBuffer(), output);
}

PictureResult inflatePicture(ByteSource& source, const CatalogEntry& entry, PictureBuffers& buffers,
                             InflateRoute route, std::uint32_t blockEnd) {
  Canvas& canvas = buffers.canvas();
  canvas.pixelBytes = 0;
  const std::int64_t w = entry.right - entry.left;
  const std::int64_t h = entry.bottom - entry.top;
  if (w > 0 && h > 0 && w * h * 4 > std::int64_t(canvas.pixels.size()))
    return {PictureStatus::tooLarge, {}, 0};
  InflateResult inflated = route == InflateRoute::fastFirst && buffers.hasFastInflater()
                               ? buffers.inflateBlock(source, readAheadBytes(entry, blockEnd), canvas.pixels)
                               : inflateDataBlock(source, buffers.readBuffer(), canvas.pixels);
  if (inflated.status != PictureStatus::ok) return {inflated.status, std::move(inflated.detail), 0};
  canvas.pixelBytes = inflated.inflatedBytes;
  return {};
}

std::uint32_t encodePicture(const CatalogEntry& entry, ModeCode modeCode, PictureBuffers& buffers,
                            CompressNotifier* notifier) {
  Canvas& canvas = buffers.canvas();
  (void)placeOnCanvas(canvas, entry);
  scaleAndConvert(canvas, modeCode);

  CompressParams params;
  // The whole plane, so the match search may look past the picture's end.
  params.source = canvas.stage;
  params.dest = buffers.recordBuffer();
  params.width = canvas.width;
  params.height = canvas.height;
  params.format = record_format::recordFormatFor(modeCode);
  assert(compressBound(params.width, params.height, params.format) <= params.dest.size());
  return VGLPalmImageCompress(params, notifier);
}

PictureResult convertPictureData(ByteSource& source, const CatalogEntry& entry, ModeCode modeCode,
                                 PictureBuffers& buffers, CompressNotifier* notifier, InflateRoute route) {
  PictureResult result = inflatePicture(source, entry, buffers, route);
  if (result.status == PictureStatus::ok)
    result.recordLength = encodePicture(entry, modeCode, buffers, notifier);
  return result;
}

std::vector<std::uint32_t> dataBlockEnds(std::span<const CatalogEntry> entries) {
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto key = [&](std::size_t i) {
    return std::pair(std::string_view(entries[i].archive,
                                      std::find(entries[i].archive, std::end(entries[i].archive), '\0')),
                     entries[i].dataOffset);
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<std::uint32_t> ends(entries.size(), 0);
  for (std::size_t k = order.size(); k-- > 0;) {
    // The next entry in the order with a larger offset in the same archive, if any.
    std::size_t next = k + 1;
    while (next < order.size() && key(order[next]) == key(order[k])) ++next;
    if (next < order.size() && key(order[next]).first == key(order[k]).first)
      ends[order[k]] = entries[order[next]].dataOffset;
  }
  return ends;
}

std::string pictureLabel(const CatalogEntry& entry) {
  std::string label(entry.archive, std::find(entry.archive, entry.archive + sizeof entry.archive, '\0'));
  for (const std::string_view part : pictureNameParts(entry.name)) {
    label += '/';
    label += part;
  }
  return label;
}

Diagnostic pictureDiagnostic(const PictureResult& result, const CatalogEntry& entry) {
  Diagnostic diagnostic{
      .archive = std::string(entry.archive), .picture = pictureLabel(entry), .detail = result.detail};
  switch (result.status) {
    case PictureStatus::ok:
    case PictureStatus::inflateError:
    case PictureStatus::outputFull:
      diagnostic.code = DiagCode::pictureInflate;
      break;
    case PictureStatus::tooLarge:
      diagnostic.code = DiagCode::pictureTooLarge;
      break;
    case PictureStatus::inflateInit:
      diagnostic.code = DiagCode::pictureInflateInit;
      break;
    case PictureStatus::inflateEnd:
      diagnostic.code = DiagCode::pictureInflateEnd;
      break;
  }
  return diagnostic;
}

}  // namespace vurovaz

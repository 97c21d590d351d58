#include "image/picture_data.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "image/archive_format.h"
#include "image/catalog.h"
#include "imaging/compress.h"

namespace vurovaz {

namespace {

constexpr const char* kNoZlibMessage = "???";
constexpr const char* kUnexpectedEnd = "unexpected end of file";

// One zlib inflate stream, ended on every path.
class InflateStream {
 public:
  // zlib's lack of memory is the program's: it ends the conversion as a shortage, not as damage.
  InflateStream() {
    status_ = inflateInit(&stream_);
    if (status_ == Z_MEM_ERROR) throw std::bad_alloc();
  }
  ~InflateStream() {
    if (status_ == Z_OK) (void)inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  [[nodiscard]] bool initialised() const noexcept { return status_ == Z_OK; }
  [[nodiscard]] z_stream& get() noexcept { return stream_; }
  [[nodiscard]] std::string message() const { return stream_.msg != nullptr ? stream_.msg : kNoZlibMessage; }
  // Ends the stream now; false when zlib reports an error.
  [[nodiscard]] bool end() noexcept {
    status_ = Z_STREAM_ERROR;
    return inflateEnd(&stream_) == Z_OK;
  }

 private:
  z_stream stream_{};
  int status_ = Z_STREAM_ERROR;
};

InflateResult failed(PictureStatus status, std::string detail, std::size_t inflated = 0) {
  return {status, inflated, std::move(detail)};
}

// Reads the next piece of the stream into readBuffer, dropping what is still to be skipped of
// the block's head. Returns false at the end of the data.
bool refill(ByteSource& source, MutableByteSpan readBuffer, std::size_t& toSkip, z_stream& z) {
  for (;;) {
    const std::size_t got = std::min(source.read(readBuffer), readBuffer.size());
    if (got == 0) return false;
    const std::size_t skipped = std::min(got, toSkip);
    toSkip -= skipped;
    if (skipped == got) continue;
    z.next_in = readBuffer.data() + skipped;
    z.avail_in = static_cast<uInt>(got - skipped);
    return true;
  }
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
  InflateStream stream;
  if (!stream.initialised()) return failed(PictureStatus::inflateInit, stream.message());
  z_stream& z = stream.get();
  z.next_out = output.data();
  z.avail_out = static_cast<uInt>(output.size());
  std::size_t toSkip = archive_format::kDataBlockSkipBytes;
  for (;;) {
    if (z.avail_in == 0 && !refill(source, readBuffer, toSkip, z)) {
      return failed(PictureStatus::inflateError, kUnexpectedEnd, output.size() - z.avail_out);
    }
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) break;
    if (status == Z_MEM_ERROR) throw std::bad_alloc();  // the window is allocated here
    // With the output full, zlib still takes in what needs no room (the end of the last block,
    // the check value), so a picture that fills the buffer exactly ends cleanly; it reports a
    // buffer error only once it would have to write more.
    if (status == Z_BUF_ERROR && z.avail_out == 0) {
      return failed(PictureStatus::outputFull, "z.avail_out == 0", output.size());
    }
    if (status != Z_OK)
      return failed(PictureStatus::inflateError, stream.message(), output.size() - z.avail_out);
  }
  const std::size_t inflated = output.size() - z.avail_out;
  if (!stream.end()) return failed(PictureStatus::inflateEnd, stream.message(), inflated);
  return {PictureStatus::ok, inflated, {}};
}

PictureBuffers::PictureBuffers()
    : read_(kArchiveReadBytes),
      pixels_(kPictureBufferBytes),
      rgb_(kColourPlaneBytes),
      alpha_(kAlphaPlaneBytes),
      record_(kRecordBufferBytes) {
  canvas_.pixels = pixels_;
  canvas_.rgb = rgb_;
  canvas_.alpha = alpha_;
}

PictureResult inflatePicture(ByteSource& source, const CatalogEntry& entry, PictureBuffers& buffers) {
  Canvas& canvas = buffers.canvas();
  canvas.pixelBytes = 0;
  const std::int64_t w = entry.right - entry.left;
  const std::int64_t h = entry.bottom - entry.top;
  if (w > 0 && h > 0 && w * h * 4 > std::int64_t(canvas.pixels.size()))
    return {PictureStatus::tooLarge, {}, 0};
  InflateResult inflated = inflateDataBlock(source, buffers.readBuffer(), canvas.pixels);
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
  // The whole colour plane, so the match search may look past the picture's end.
  params.source = canvas.rgb;
  params.dest = buffers.recordBuffer();
  params.width = canvas.width;
  params.height = canvas.height;
  params.format = static_cast<std::uint8_t>(modeCode + 3);
  assert(compressBound(params.width, params.height, params.format) <= params.dest.size());
  return VGLPalmImageCompress(params, notifier);
}

PictureResult convertPictureData(ByteSource& source, const CatalogEntry& entry, ModeCode modeCode,
                                 PictureBuffers& buffers, CompressNotifier* notifier) {
  PictureResult result = inflatePicture(source, entry, buffers);
  if (result.status == PictureStatus::ok)
    result.recordLength = encodePicture(entry, modeCode, buffers, notifier);
  return result;
}

std::string pictureLabel(const CatalogEntry& entry) {
  std::string label(entry.archive, std::find(entry.archive, entry.archive + sizeof entry.archive, '\0'));
  const auto& name = entry.name;
  for (std::size_t pos = 0; pos < name.size() && name[pos] != 0;) {
    const auto end = std::find(name.begin() + std::ptrdiff_t(pos), name.end(), std::uint8_t{0});
    label += '/';
    label.append(name.begin() + std::ptrdiff_t(pos), end);
    pos = std::size_t(end - name.begin()) + 1;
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

/*
 * Writes an RGBA image as a PNG, row by row, into a ByteSink. The constructor sends the signature
 * and the IHDR chunk, writeRow filters a row and feeds it to zlib, and finish ends the compressed
 * stream and adds IEND. Callers pass exactly height rows from top to bottom and then call finish.
 * Compressed bytes gather in compressed_ across rows and leave as IDAT chunks. Once failed_ is
 * set, no later call writes anything.
 */
#include "preview/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vurovaz::preview {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kBytesPerPixel = 4;
constexpr std::size_t kIdatBytes = 64 * 1024;  // compressed bytes per IDAT chunk
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeRgba = 6;

enum Filter : std::uint8_t { kNone = 0, kSub, kUp, kAverage, kPaeth, kFilters };

// Picks the neighbour closest to left + up - upLeft. Ties go to left, then up, and a decoder
// depends on that order. For left 50, up 60 and upLeft 55 the estimate is 55, so upLeft is taken.
std::uint8_t paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
  if (pa <= pb && pa <= pc) return std::uint8_t(left);
  return std::uint8_t(pb <= pc ? up : upLeft);
}

// out[0] = the filter, out[1...] = row filtered against the row above; the sum of the bytes
// taken as signed, the measure of how well the row will compress.
std::size_t applyFilter(Filter filter, ByteSpan row, ByteSpan above, std::vector<std::uint8_t>& out) {
  out[0] = filter;
  std::size_t sum = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    // The neighbour is the same channel of the pixel to the left, four bytes back; the first pixel
    // has none and uses 0.
    const int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
    const int upLeft = i >= kBytesPerPixel ? above[i - kBytesPerPixel] : 0;
    const int up = above[i];
    int predicted = 0;
    switch (filter) {
      case kSub:
        predicted = left;
        break;
      case kUp:
        predicted = up;
        break;
      case kAverage:
        predicted = (left + up) / 2;
        break;
      case kPaeth:
        predicted = paeth(left, up, upLeft);
        break;
      default:
        break;
    }
    // The difference wraps modulo 256, which a decoder undoes by adding. A byte of 5 predicted as
    // 10 is stored as 251 and adds 5 to the sum.
    const auto value = std::uint8_t(row[i] - predicted);
    out[i + 1] = value;
    sum += value < 128 ? value : 256 - value;
  }
  return sum;
}

}  // namespace

// Ties deflateEnd to a successful deflateInit2. Copying is barred because zlib's internal state
// points back to its z_stream.
struct PngWriter::Deflater {
  z_stream stream{};
  bool ready = false;
  Deflater() {
    // libpng's defaults: the default level, the strategy for filtered rows.
    ready = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) == Z_OK;
  }
  ~Deflater() {
    if (ready) deflateEnd(&stream);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
};

PngWriter::PngWriter(ByteSink& sink, int width, int height)
    : sink_(sink), width_(width), height_(height), deflater_(std::make_unique<Deflater>()) {
  if (width <= 0 || height <= 0 || !deflater_->ready) {
    failed_ = true;
    return;
  }
  const std::size_t rowBytes = std::size_t(width) * kBytesPerPixel;
  // PNG filters treat the row above the first one as all zeros.
  previous_.assign(rowBytes, 0);
  filtered_.resize(rowBytes + 1);
  trial_.resize(rowBytes + 1);
  compressed_.reserve(kIdatBytes);
  std::array<std::uint8_t, 13> header{};
  storeBe32(header.data(), std::uint32_t(width));
  storeBe32(header.data() + 4, std::uint32_t(height));
  header[8] = kBitDepth;
  header[9] = kColourTypeRgba;  // compression, filter method and interlace stay 0
  failed_ = !sink_.write(kSignature) || !chunk("IHDR", header);
}

PngWriter::~PngWriter() = default;

// The length counts the data alone, while the CRC covers the type and the data but not the length.
bool PngWriter::chunk(const char* type, ByteSpan data) {
  std::array<std::uint8_t, 8> head{};
  storeBe32(head.data(), std::uint32_t(data.size()));
  std::copy_n(type, 4, head.begin() + 4);
  uLong crc = crc32(0, head.data() + 4, 4);
  // crc32 given a null pointer returns its start value, which would lose the type's checksum; an
  // empty chunk such as IEND therefore skips the call.
  if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
  std::array<std::uint8_t, 4> tail{};
  storeBe32(tail.data(), std::uint32_t(crc));
  return sink_.write(head) && (data.empty() || sink_.write(data)) && sink_.write(tail);
}

// Compresses input; every full buffer of output goes out as an IDAT chunk, and with last the
// rest too.
bool PngWriter::deflateInto(ByteSpan input, bool last) {
  z_stream& z = deflater_->stream;
  z.next_in = const_cast<Bytef*>(input.data());  // zlib's interface predates const
  z.avail_in = uInt(input.size());
  for (;;) {
    // Output left from earlier rows stays in front and deflate continues behind it: with 1,000
    // bytes held, 64,536 are free.
    const std::size_t used = compressed_.size();
    compressed_.resize(kIdatBytes);
    z.next_out = compressed_.data() + used;
    z.avail_out = uInt(kIdatBytes - used);
    const int result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    compressed_.resize(kIdatBytes - z.avail_out);
    if (result == Z_STREAM_ERROR) return false;
    if (compressed_.size() == kIdatBytes || (last && !compressed_.empty())) {
      if (!chunk("IDAT", compressed_)) return false;
      compressed_.clear();
    }
    // Without last, consumed input is enough, as output zlib still holds comes with a later call.
    // With last, the loop runs until zlib reports the end of the stream.
    if (last ? result == Z_STREAM_END : z.avail_in == 0) return true;
  }
}

bool PngWriter::writeRow(ByteSpan rgba) {
  // A surplus row or one of the wrong length spoils the whole image, not just this call.
  if (failed_ || rowsWritten_ >= height_ || rgba.size() != previous_.size()) {
    failed_ = true;
    return false;
  }
  std::size_t best = applyFilter(kNone, rgba, previous_, filtered_);
  // A sum of 0 cannot be beaten, so the search stops there. On a tie the earlier filter stays; the
  // swap keeps the best row in filtered_ and frees the other buffer for the next trial.
  for (int f = kSub; f < kFilters && best > 0; ++f) {
    const std::size_t sum = applyFilter(Filter(f), rgba, previous_, trial_);
    if (sum < best) best = sum, filtered_.swap(trial_);
  }
  // The unfiltered row is kept, since the next row is predicted from the original bytes.
  std::copy(rgba.begin(), rgba.end(), previous_.begin());
  ++rowsWritten_;
  failed_ = !deflateInto(filtered_, false);
  return !failed_;
}

bool PngWriter::finish() {
  if (failed_ || rowsWritten_ != height_) return false;
  failed_ = !deflateInto({}, true) || !chunk("IEND", {});
  return !failed_;
}

}  // namespace vurovaz::preview

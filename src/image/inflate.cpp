#include "image/inflate.h"

#include <zlib.h>

#include <cassert>
#include <new>

#if VUROVAZ_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace vurovaz {

namespace {

// The first header byte of a zlib stream with a 32 KiB window (CINFO 7, CM 8). zlib keeps only
// the declared window between calls, so a smaller one makes its result depend on where its
// input reads end; libdeflate ignores it. Such streams go to zlib alone.
constexpr std::uint8_t kWholeWindowHeader = 0x78;

}  // namespace

ZlibInflater::ZlibInflater(MutableByteSpan output)
    : stream_(std::make_unique<z_stream_s>()), outputBytes_(output.size()) {
  assert(output.size() <= 0x40000000);
  stream_->next_out = output.data();
  stream_->avail_out = static_cast<uInt>(output.size());
  // zlib's lack of memory is the program's: it ends the conversion as a shortage, not as damage.
  const int status = inflateInit(stream_.get());
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  initialised_ = status == Z_OK;
}

ZlibInflater::~ZlibInflater() {
  if (initialised_) (void)inflateEnd(stream_.get());
}

void ZlibInflater::setInput(ByteSpan input) noexcept {
  assert(input.size() <= 0x40000000);
  stream_->next_in = const_cast<Bytef*>(input.data());  // zlib's input pointer is not const
  stream_->avail_in = static_cast<uInt>(input.size());
}

std::size_t ZlibInflater::inputLeft() const noexcept { return stream_->avail_in; }

std::size_t ZlibInflater::outputLeft() const noexcept { return stream_->avail_out; }

ZlibStep ZlibInflater::step() {
  switch (inflate(stream_.get(), Z_NO_FLUSH)) {
    case Z_MEM_ERROR:  // the window is allocated at the first call
      throw std::bad_alloc();
    case Z_OK:
      return ZlibStep::progress;
    case Z_STREAM_END:
      return ZlibStep::streamEnd;
    case Z_BUF_ERROR:
      return ZlibStep::stalled;
    default:
      return ZlibStep::failed;
  }
}

std::string ZlibInflater::message() const { return stream_->msg != nullptr ? stream_->msg : kNoZlibMessage; }

bool ZlibInflater::end() noexcept {
  initialised_ = false;
  return inflateEnd(stream_.get()) == Z_OK;
}

#if VUROVAZ_WITH_LIBDEFLATE

FastInflater::FastInflater() noexcept : decompressor_(libdeflate_alloc_decompressor()) {}

void FastInflater::Free::operator()(libdeflate_decompressor* decompressor) const noexcept {
  libdeflate_free_decompressor(decompressor);
}

std::optional<std::size_t> FastInflater::inflate(ByteSpan stream, MutableByteSpan output) noexcept {
  if (!decompressor_ || stream.empty() || stream[0] != kWholeWindowHeader) return std::nullopt;
  std::size_t used = 0;
  std::size_t inflated = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(
      decompressor_.get(), stream.data(), stream.size(), output.data(), output.size(), &used, &inflated);
  if (result != LIBDEFLATE_SUCCESS) return std::nullopt;
  return inflated;
}

#else

FastInflater::FastInflater() noexcept = default;

void FastInflater::Free::operator()(libdeflate_decompressor*) const noexcept {}

std::optional<std::size_t> FastInflater::inflate(ByteSpan, MutableByteSpan) noexcept { return std::nullopt; }

#endif

FastInflater::~FastInflater() = default;

}  // namespace vurovaz

// Every product and sum is formed in double and rounded to float only where it is stored (an
// accumulator, a position, a weight). The build forbids FMA contraction and x87 excess precision,
// so these rounding points, and with them every output byte, are the same on every compiler.
#include "imaging/resample.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "imaging/resample_fast.h"

namespace vurovaz {
namespace {

constexpr std::size_t kSpareFloats = 16;  // zero; absorb a read one pixel past the row's end

[[nodiscard]] float stored(double value) { return static_cast<float>(value); }

// trunc((sourceSize + c) x scale) with c = trunc(1 / scale) - 1: 160 for 800 at 0.2, 320 at 0.4.
[[nodiscard]] std::int64_t scaledCount(std::int32_t sourceSize, float scale) {
  double c = 0;
  if (scale < 1.0f) c = std::trunc(1.0 / static_cast<double>(scale)) - 1.0;
  return static_cast<std::int64_t>(std::trunc((sourceSize + c) * static_cast<double>(scale)));
}

[[nodiscard]] std::int64_t roundUp(std::int64_t value, std::int64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

[[nodiscard]] bool contractHolds(bool holds) {
  assert(holds && "resampleArea: caller contract broken");
  return holds;
}

[[nodiscard]] bool overlaps(std::span<const std::uint8_t> a, std::span<std::uint8_t> b) {
  const std::less<const std::uint8_t*> before;
  return before(a.data(), b.data() + b.size()) && before(b.data(), a.data() + a.size());
}

[[nodiscard]] bool validShape(const ResampleParams& p) {
  const bool shape = p.channels > 0 && p.sourceWidth >= 0 && p.sourceHeight >= 0 && p.scaleX > 0 &&
                     p.scaleX <= 1 && p.scaleY > 0 && p.scaleY <= 1;
  const bool region = p.regionX >= 0 && p.regionY >= 0 && p.regionWidth >= 0 && p.regionHeight >= 0 &&
                      std::int64_t{p.regionX} + p.regionWidth <= p.sourceWidth &&
                      std::int64_t{p.regionY} + p.regionHeight <= p.sourceHeight;
  return contractHolds(shape && region);
}

[[nodiscard]] bool validBuffers(const ResampleParams& p, std::int64_t outWidth, std::int64_t outHeight) {
  const auto rowBytes = static_cast<std::int64_t>(p.channels) * p.sourceWidth;
  const auto outStride = static_cast<std::int64_t>(p.channels) * outWidth;
  const bool spans = static_cast<std::int64_t>(p.source.size()) >= rowBytes * p.sourceHeight &&
                     static_cast<std::int64_t>(p.dest.size()) >= outStride * outHeight;
  // Writing output row r never overtakes the source rows still to be read when dest starts at
  // or before source and its rows are no longer than the source rows.
  const bool inPlace =
      !overlaps(p.source, p.dest) ||
      (!std::less<const std::uint8_t*>()(p.source.data(), p.dest.data()) && outStride <= rowBytes);
  return contractHolds(spans && inPlace);
}

struct Plane {
  SourceRows& source;
  std::size_t rowBytes;
  std::size_t rows;

  [[nodiscard]] const std::uint8_t* row(std::size_t index) const { return source.row(index); }
};

// Sums the source rows under the output row at y into acc, the first and last with their
// covered fraction. Rows past the plane add nothing, as zero rows would.
void verticalPass(const Plane& plane, std::vector<float>& acc, float y, float stepY) {
  const float top = std::floor(y);
  const float fraction = y - top;
  auto row = static_cast<std::size_t>(top);
  if (row < plane.rows) {
    const std::uint8_t* samples = plane.row(row);
    for (std::size_t j = 0; j < plane.rowBytes; ++j) acc[j] = stored((1.0 - fraction) * samples[j]);
  } else {
    std::fill(acc.begin(), acc.begin() + static_cast<std::ptrdiff_t>(plane.rowBytes), 0.0f);
  }
  float remaining = stored(static_cast<double>(fraction) + stepY - 1.0);
  ++row;
  while (remaining >= 1.0f && row < plane.rows) {
    const std::uint8_t* samples = plane.row(row);
    for (std::size_t j = 0; j < plane.rowBytes; ++j)
      acc[j] = stored(samples[j] + static_cast<double>(acc[j]));
    remaining = stored(remaining - 1.0);
    ++row;
  }
  if (remaining > 0.0f && row < plane.rows) {
    const std::uint8_t* samples = plane.row(row);
    for (std::size_t j = 0; j < plane.rowBytes; ++j) {
      acc[j] = stored(static_cast<double>(remaining) * samples[j] + acc[j]);
    }
  }
}

struct RowShape {
  std::size_t channels;
  double regionEnd;  // regionX + regionWidth
  float startX;
  float stepX;
  float norm;
  std::size_t outPixels;
};

// Averages acc over the columns under each output pixel of one row and returns how many pixels
// it wrote. Columns past the accumulator are zero, so the sums stop there.
std::size_t horizontalPass(const std::vector<float>& acc, const RowShape& shape, std::uint8_t* out) {
  const std::size_t ch = shape.channels;
  const std::size_t accPixels = acc.size() / ch;
  std::array<float, 256> sums{};  // one per channel
  float x = shape.startX;
  std::size_t written = 0;
  while (shape.regionEnd > x && written < shape.outPixels) {
    const float left = std::floor(x);
    const float fraction = x - left;
    auto col = static_cast<std::size_t>(left);
    for (std::size_t k = 0; k < ch; ++k) {
      sums[k] = col < accPixels ? stored((1.0 - fraction) * acc[col * ch + k]) : 0.0f;
    }
    float remaining = stored(static_cast<double>(fraction) + shape.stepX - 1.0);
    ++col;
    while (remaining >= 1.0f && col < accPixels) {
      for (std::size_t k = 0; k < ch; ++k) sums[k] = stored(acc[col * ch + k] + static_cast<double>(sums[k]));
      remaining = stored(remaining - 1.0);
      ++col;
    }
    if (remaining > 0.0f && col < accPixels) {
      for (std::size_t k = 0; k < ch; ++k) {
        sums[k] = stored(static_cast<double>(remaining) * acc[col * ch + k] + sums[k]);
      }
    }
    for (std::size_t k = 0; k < ch; ++k) {
      const double value = std::trunc(static_cast<double>(shape.norm) * sums[k]);
      *out++ = static_cast<std::uint8_t>(static_cast<std::int64_t>(value));
    }
    x = stored(static_cast<double>(x) + shape.stepX);
    ++written;
  }
  return written;
}

// The whole call; with fastPath the factors the converter uses take resample_fast.cpp's sums.
// Without source and rows the call reads params.source and writes params.dest.
int resample(ResampleParams& params, bool fastPath, SourceRows* source, ScaledRows* rows) {
  params.outWidth = 0;
  params.outHeight = 0;
  if (!validShape(params)) return 0;
  // The size follows from the whole source plane, not from the region.
  const std::int64_t outWidth = roundUp(scaledCount(params.sourceWidth, params.scaleX), 4);
  const std::int64_t outHeight = roundUp(scaledCount(params.sourceHeight, params.scaleY), 2);
  if (source == nullptr && !validBuffers(params, outWidth, outHeight)) return 0;
  params.outWidth = static_cast<std::int32_t>(outWidth);
  params.outHeight = static_cast<std::int32_t>(outHeight);

  const std::size_t ch = params.channels;
  const std::size_t rowBytes = ch * static_cast<std::size_t>(params.sourceWidth);
  const std::size_t outStride = ch * static_cast<std::size_t>(outWidth);
  BufferRows bufferRows(params.source.data(), rowBytes);
  BufferScaledRows bufferOut(params.dest.data(), outStride);
  SourceRows& in = source != nullptr ? *source : bufferRows;
  ScaledRows& out = rows != nullptr ? *rows : bufferOut;
  if (fastPath && resampleAreaFast(params, in, out)) return 0;

  const Plane plane{in, rowBytes, static_cast<std::size_t>(params.sourceHeight)};
  const float stepY = stored(1.0 / static_cast<double>(params.scaleY));
  const RowShape shape{ch,
                       static_cast<double>(params.regionX) + params.regionWidth,
                       static_cast<float>(params.regionX),
                       stored(1.0 / static_cast<double>(params.scaleX)),
                       stored(static_cast<double>(params.scaleX) * params.scaleY),
                       static_cast<std::size_t>(outWidth)};
  std::vector<float> acc(plane.rowBytes + kSpareFloats, 0.0f);

  const double regionBottom = static_cast<double>(params.regionY) + params.regionHeight;
  float y = static_cast<float>(params.regionY);
  for (std::size_t r = 0; regionBottom > y && r < static_cast<std::size_t>(outHeight); ++r) {
    verticalPass(plane, acc, y, stepY);
    std::uint8_t* row = out.row(r);
    const std::size_t written = horizontalPass(acc, shape, row) * ch;
    std::fill(row + written, row + outStride, std::uint8_t{0});
    out.done(r);
    y = stored(static_cast<double>(y) + stepY);
  }
  return 0;
}

}  // namespace

int resampleArea(ResampleParams& params) { return resample(params, true, nullptr, nullptr); }

int resampleArea(ResampleParams& params, SourceRows& source, ScaledRows& rows) {
  return resample(params, true, &source, &rows);
}

int resampleAreaGeneral(ResampleParams& params) { return resample(params, false, nullptr, nullptr); }

}  // namespace vurovaz

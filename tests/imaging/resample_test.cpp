#include "imaging/resample.h"

#include "support/generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr float kFifth = 0.2f;      // the 160-pixel screens
constexpr float kTwoFifths = 0.4f;  // the 320-pixel screens

ResampleParams wholePlane(const Bytes& source, Bytes& dest, std::uint8_t channels, std::int32_t width,
                          std::int32_t height, float scaleX, float scaleY) {
  ResampleParams p;
  p.source = source;
  p.dest = dest;
  p.channels = channels;
  p.sourceWidth = width;
  p.sourceHeight = height;
  p.regionWidth = width;
  p.regionHeight = height;
  p.scaleX = scaleX;
  p.scaleY = scaleY;
  return p;
}

// Pseudo-random samples for the digest cases below.
Bytes lcgPlane(std::size_t size, std::uint32_t seed) { return test::noise(size, seed); }

std::uint32_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint32_t h = 0x811c9dc5u;
  for (auto b : bytes) h = (h ^ b) * 0x01000193u;
  return h;
}

TEST(ResampleArea, SmallPlanesGiveTheWorkedValues) {
  struct Case {
    const char* what;
    std::int32_t width, height;
    float scale;
    Bytes source;
    std::int32_t outWidth, outHeight;
    Bytes expected;
  };
  Bytes ramp(100, 0);
  for (std::uint8_t i = 0; i < 25; ++i) ramp[i] = i;
  Bytes block254(25, 255);
  block254[12] = 254;
  const std::vector<Case> cases = {
      {"5x20 ramp at 0.4: half weights at the cut", 5, 20, kTwoFifths, ramp, 4, 8, {4, 7, 0, 0, 16, 19, 0,
                                                                                    0, 0, 0, 0, 0,  0,  0,
                                                                                    0, 0, 0, 0, 0,  0,  0,
                                                                                    0, 0, 0, 0, 0,  0,  0,
                                                                                    0, 0, 0, 0}},
      {"5x5 block with one 254 truncates to 254; the second row is never reached",
       5,
       5,
       kFifth,
       block254,
       4,
       2,
       {254, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"10x10 at 0.2: width rounded up to 4, tails zero",
       10,
       10,
       kFifth,
       Bytes(100, 9),
       4,
       2,
       {9, 9, 0, 0, 9, 9, 0, 0}},
  };
  for (const auto& c : cases) {
    Bytes dest(c.expected.size(), 0xAA);
    auto p = wholePlane(c.source, dest, 1, c.width, c.height, c.scale, c.scale);
    EXPECT_EQ(resampleArea(p), 0);
    EXPECT_EQ(p.outWidth, c.outWidth) << c.what;
    EXPECT_EQ(p.outHeight, c.outHeight) << c.what;
    EXPECT_EQ(dest, c.expected) << c.what;
  }
}

TEST(ResampleArea, UniformPlanesKeepTheirValueInEveryChannel) {
  // 40 x 30 is covered exactly by 8 x 6 output pixels at 0.2 and 16 x 12 at 0.4.
  for (float scale : {kFifth, kTwoFifths}) {
    for (std::uint8_t v : {0, 1, 127, 200, 254, 255}) {
      const Bytes pixel = {v, static_cast<std::uint8_t>(v / 2), static_cast<std::uint8_t>(255 - v)};
      Bytes source;
      for (int i = 0; i < 40 * 30; ++i) source.insert(source.end(), pixel.begin(), pixel.end());
      Bytes dest(source.size(), 0xAA);
      auto p = wholePlane(source, dest, 3, 40, 30, scale, scale);
      ASSERT_EQ(resampleArea(p), 0);
      ASSERT_EQ(p.outWidth, scale == kFifth ? 8 : 16);
      ASSERT_EQ(p.outHeight, scale == kFifth ? 6 : 12);
      for (std::int32_t i = 0; i < p.outWidth * p.outHeight; ++i) {
        ASSERT_EQ(Bytes(dest.begin() + 3 * i, dest.begin() + 3 * i + 3), pixel)
            << "value " << int{v} << " at scale " << scale << ", pixel " << i;
      }
    }
  }
}

TEST(ResampleArea, RegionLeavesTailsZeroAndLaterRowsUntouched) {
  // 20 x 20 plane whose 5 x 5 blocks hold 10 x (block column + 1) + block row.
  Bytes source(400);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) source[y * 20 + x] = static_cast<std::uint8_t>(10 * (x / 5 + 1) + y / 5);
  }
  Bytes dest(4 * 4, 0xAA);
  auto p = wholePlane(source, dest, 1, 20, 20, kFifth, kFifth);
  p.regionX = 5;
  p.regionWidth = 10;
  p.regionHeight = 10;
  ASSERT_EQ(resampleArea(p), 0);
  EXPECT_EQ(p.outWidth, 4) << "sized from the source plane, not the region";
  EXPECT_EQ(p.outHeight, 4);
  EXPECT_EQ(dest, (Bytes{20, 30, 0, 0, 21, 31, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

struct DigestCase {
  std::uint8_t channels;
  std::int32_t width, height, regionX, regionY, regionWidth, regionHeight;
  float scaleX, scaleY;
  std::uint32_t seed;
  std::int32_t outWidth, outHeight;
  std::int32_t rowsWritten;  // positions below the region's end; the rows after keep what they held
  std::uint32_t digest;      // FNV-1a of the whole output plane, rows never written left zero
};

// The digests are those of modelPlane's output below. The off-design factors make positions,
// weights and sums inexact, so any FMA contraction, excess precision or reordering shows; the
// last case also reads past the plane's last row and column.
const std::vector<DigestCase> kDigests = {
    {3, 800, 600, 0, 0, 800, 600, kFifth, kFifth, 1, 160, 120, 120, 0xef77f674u},
    {3, 800, 600, 0, 0, 800, 600, kTwoFifths, kTwoFifths, 2, 320, 240, 240, 0xcfb4761du},
    {1, 800, 600, 0, 0, 800, 600, kTwoFifths, kTwoFifths, 3, 320, 240, 240, 0xdce03d2eu},
    {3, 97, 61, 3, 5, 80, 50, 0.3f, 0.7f, 4, 32, 42, 36, 0x01427f95u},
    {1, 53, 41, 0, 0, 53, 41, 0.37f, 0.61f, 5, 20, 26, 26, 0xe47ef4fcu},
};

ResampleParams digestParams(const DigestCase& c, const Bytes& source, Bytes& dest) {
  auto p = wholePlane(source, dest, c.channels, c.width, c.height, c.scaleX, c.scaleY);
  p.regionX = c.regionX;
  p.regionY = c.regionY;
  p.regionWidth = c.regionWidth;
  p.regionHeight = c.regionHeight;
  return p;
}

// The definition, one output sample at a time: the source rows under the output row, the first
// and last weighted by the part they cover, give one column sum; the columns under the output
// pixel, weighted the same way, give the pixel's sum; the byte is trunc(norm x sum). Every value
// the converter keeps as a float (a position, a remaining weight, a running sum) is rounded to
// float at the same point, and samples past the plane count as zero.
Bytes modelPlane(const DigestCase& c, const Bytes& source) {
  const auto toFloat = [](double v) { return static_cast<float>(v); };
  const std::size_t ch = c.channels, rowBytes = ch * std::size_t(c.width), rows = std::size_t(c.height);
  const auto sample = [&](std::size_t row, std::size_t column) -> double {
    return row < rows && column < rowBytes ? source[row * rowBytes + column] : 0.0;
  };
  const float stepY = toFloat(1.0 / double(c.scaleY));
  const float stepX = toFloat(1.0 / double(c.scaleX));
  const float norm = toFloat(double(c.scaleX) * c.scaleY);
  // A weighted run from position start over step units: first, whole units, then the last part.
  const auto run = [&](float start, float step, const auto& value) {
    const float first = std::floor(start);
    const float fraction = start - first;
    auto unit = static_cast<std::size_t>(first);
    float sum = toFloat((1.0 - fraction) * value(unit));
    float remaining = toFloat(double(fraction) + step - 1.0);
    for (++unit; remaining >= 1.0f; ++unit) {
      sum = toFloat(value(unit) + double(sum));
      remaining = toFloat(remaining - 1.0);
    }
    if (remaining > 0.0f) sum = toFloat(double(remaining) * value(unit) + sum);
    return sum;
  };
  Bytes out(ch * std::size_t(c.outWidth) * std::size_t(c.outHeight), 0);
  float y = float(c.regionY);
  for (std::size_t r = 0; double(c.regionY) + c.regionHeight > y && r < std::size_t(c.outHeight); ++r) {
    float x = float(c.regionX);
    for (std::size_t col = 0; double(c.regionX) + c.regionWidth > x && col < std::size_t(c.outWidth); ++col) {
      for (std::size_t k = 0; k < ch; ++k) {
        const auto columnSum = [&](std::size_t pixel) -> double {
          return run(y, stepY, [&](std::size_t row) { return sample(row, pixel * ch + k); });
        };
        const float sum = run(x, stepX, columnSum);
        out[(r * std::size_t(c.outWidth) + col) * ch + k] =
            static_cast<std::uint8_t>(static_cast<std::int64_t>(std::trunc(double(norm) * sum)));
      }
      x = toFloat(double(x) + stepX);
    }
    y = toFloat(double(y) + stepY);
  }
  return out;
}

TEST(ResampleArea, EqualsTheModelByteForByte) {
  for (const auto& c : kDigests) {
    const Bytes source = lcgPlane(std::size_t{c.channels} * c.width * c.height, c.seed);
    Bytes dest(std::size_t{c.channels} * c.outWidth * c.outHeight, 0);
    auto p = digestParams(c, source, dest);
    ASSERT_EQ(resampleArea(p), 0);
    EXPECT_EQ(p.outWidth, c.outWidth);
    EXPECT_EQ(p.outHeight, c.outHeight);
    const Bytes model = modelPlane(c, source);
    EXPECT_EQ(fnv1a(model), c.digest) << "seed " << c.seed << ": the table holds the model's digests";
    EXPECT_TRUE(dest == model) << "seed " << c.seed;
  }
}

TEST(ResampleArea, InPlaceEqualsSeparateBuffers) {
  for (const auto& c : kDigests) {
    const Bytes source = lcgPlane(std::size_t{c.channels} * c.width * c.height, c.seed);
    Bytes separate(std::size_t{c.channels} * c.outWidth * c.outHeight, 0);
    auto p = digestParams(c, source, separate);
    ASSERT_EQ(resampleArea(p), 0);

    Bytes plane = source;
    auto q = digestParams(c, plane, plane);
    q.source = plane;
    ASSERT_EQ(resampleArea(q), 0);
    const auto written = static_cast<std::ptrdiff_t>(c.channels) * c.outWidth * c.rowsWritten;
    EXPECT_TRUE(std::equal(separate.begin(), separate.begin() + written, plane.begin())) << "seed " << c.seed;
    EXPECT_TRUE(
        std::all_of(separate.begin() + written, separate.end(), [](std::uint8_t b) { return b == 0; }))
        << "seed " << c.seed << ": rows past the region must stay untouched";
  }
}

TEST(ResampleArea, TooSmallDestinationIsRefusedWithoutWriting) {
  const Bytes source(100, 7);
  Bytes buffer(8 + 4, 0xAA);  // the plane needs 8 bytes; offer 7 and guard the rest
  ResampleParams p;
  auto call = [&] {
    p = ResampleParams{};
    p.source = source;
    p.dest = std::span(buffer).first(7);
    p.channels = 1;
    p.sourceWidth = p.regionWidth = 10;
    p.sourceHeight = p.regionHeight = 10;
    p.scaleX = p.scaleY = kFifth;
    (void)resampleArea(p);
  };
  EXPECT_DEBUG_DEATH(call(), "caller contract");
#ifdef NDEBUG
  EXPECT_EQ(p.outWidth, 0);
  EXPECT_EQ(buffer, Bytes(12, 0xAA));
#endif
}

}  // namespace
}  // namespace vurovaz

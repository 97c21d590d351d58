// The resampler's fast path against its general float path: the same bytes in the whole output
// buffer, for the converter's two factors on random planes, in place and into another buffer.
#include "imaging/resample_fast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "imaging/resample.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Plane {
  std::int32_t width, height;
  std::uint8_t channels;
};

Bytes randomPlane(const Plane& plane, std::uint32_t seed, int low) {
  std::mt19937 random(seed);
  Bytes out(std::size_t(plane.width) * std::size_t(plane.height) * plane.channels);
  for (auto& b : out) b = std::uint8_t(low + int(random() % unsigned(256 - low)));
  return out;
}

struct Result {
  Bytes buffer;  // the whole output buffer, including what the call left alone
  std::int32_t outWidth, outHeight;
};

ResampleParams paramsFor(const Plane& plane, float scale) {
  ResampleParams p;
  p.channels = plane.channels;
  p.sourceWidth = p.regionWidth = plane.width;
  p.sourceHeight = p.regionHeight = plane.height;
  p.scaleX = p.scaleY = scale;
  return p;
}

using Resample = std::function<int(ResampleParams&)>;

// inPlace: dest is the source buffer, as the converter calls it.
Result scale(const Bytes& source, ResampleParams p, bool inPlace, const Resample& resample) {
  Bytes buffer = source;
  Bytes separate(source.size() + 64, 0xA5);
  p.source = buffer;
  p.dest = inPlace ? std::span<std::uint8_t>(buffer) : std::span<std::uint8_t>(separate);
  EXPECT_EQ(resample(p), 0);
  return {inPlace ? buffer : separate, p.outWidth, p.outHeight};
}

// Whether resampleArea hands the call to the fast path.
bool fastPathTakes(const Plane& plane, ResampleParams p) {
  const Bytes source = randomPlane(plane, 1, 0);
  Bytes out(source.size());
  p.source = source;
  p.dest = out;
  (void)resampleAreaGeneral(p);  // fills outWidth and outHeight as resampleArea does first
  return resampleAreaFast(p);
}

// resampleArea with the fast path's loops of one vector level.
int resampleAt(ResampleParams& p, VectorLevel level) {
  ResampleParams sizes = p;
  Bytes scratch(p.dest.size());
  sizes.dest = scratch;
  (void)resampleAreaGeneral(sizes);  // outWidth and outHeight as resampleArea sets them first
  p.outWidth = sizes.outWidth;
  p.outHeight = sizes.outHeight;
  if (!resampleAreaFast(p, level)) return resampleAreaGeneral(p);
  return 0;
}

// The general path, resampleArea, and the fast path at every vector level this processor runs.
void expectSameAsGeneral(const Bytes& source, const ResampleParams& p) {
  std::vector<std::pair<std::string, Resample>> fast = {
      {"resampleArea", [](ResampleParams& q) { return resampleArea(q); }}};
  for (const VectorLevel level : {VectorLevel::sse2, VectorLevel::avx2, VectorLevel::avx512}) {
    if (level <= vectorLevel())
      fast.emplace_back(vectorLevelName(level), [level](ResampleParams& q) { return resampleAt(q, level); });
  }
  for (const bool inPlace : {true, false}) {
    const Result general = scale(source, p, inPlace, &resampleAreaGeneral);
    for (const auto& [name, resample] : fast) {
      SCOPED_TRACE(std::string(inPlace ? "in place, " : "separate buffer, ") + name);
      const Result result = scale(source, p, inPlace, resample);
      EXPECT_EQ(result.outWidth, general.outWidth);
      EXPECT_EQ(result.outHeight, general.outHeight);
      EXPECT_TRUE(result.buffer == general.buffer);
    }
  }
}

TEST(ResampleFastPath, GivesTheGeneralPathsBytesForBothFactors) {
  // Rows of 4 x 35 = 140 bytes end in a tail shorter than a 16-byte vector.
  const Plane planes[] = {{800, 600, 3}, {800, 600, 1}, {800, 600, 4}, {5, 5, 3}, {10, 20, 1},
                          {35, 15, 3},   {640, 5, 1},   {35, 10, 4},   {5, 5, 4}, {35, 15, 4}};
  for (const Plane& plane : planes) {
    for (const float scale : {0.2f, 0.4f}) {
      // Values near 255 put the sums next to the points where truncation changes the byte.
      for (const int low : {0, 250}) {
        SCOPED_TRACE(std::to_string(plane.width) + "x" + std::to_string(plane.height) + "x" +
                     std::to_string(plane.channels) + " at " + std::to_string(scale) + ", values from " +
                     std::to_string(low));
        const ResampleParams p = paramsFor(plane, scale);
        ASSERT_TRUE(fastPathTakes(plane, p));
        expectSameAsGeneral(randomPlane(plane, std::uint32_t(plane.width + low), low), p);
      }
    }
  }
}

TEST(ResampleFastPath, LeavesOtherCallsToTheGeneralPath) {
  struct Case {
    const char* name;
    Plane plane;
    float scale;
    std::int32_t regionX, regionWidth;
  };
  const Case cases[] = {
      {"width not a multiple of 5", {801, 600, 3}, 0.2f, 0, 801},
      {"height not a multiple of 5", {800, 601, 3}, 0.4f, 0, 800},
      {"another factor", {800, 600, 3}, 0.5f, 0, 800},
      {"a region", {800, 600, 3}, 0.2f, 5, 400},
      {"two channels", {800, 600, 2}, 0.4f, 0, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResampleParams p = paramsFor(c.plane, c.scale);
    p.regionX = c.regionX;
    p.regionWidth = c.regionWidth;
    EXPECT_FALSE(fastPathTakes(c.plane, p));
    expectSameAsGeneral(randomPlane(c.plane, 7, 0), p);
  }
}

}  // namespace
}  // namespace vurovaz

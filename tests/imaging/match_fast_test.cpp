// The fast match searches of every vector level against the reference: the same entry and
// length at every position where the reference finds a match the writers code (three units or
// more), none there otherwise, the same next match from wherever a writer asks, and
// byte-identical records, over random, structured and natural pictures of every shape the
// converter compresses (and a few around the fast search's own limits). Each level is a test of
// its own, skipped by name where this processor does not run it.
#include "imaging/match_fast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/vector_level.h"
#include "imaging/compress.h"
#include "imaging/match_fast_levels.h"
#include "imaging/match_reference.h"
#include "imaging/pixels.h"
#include "imaging/record_format.h"
#include "imaging/resample.h"

namespace vurovaz {

// Test names and parameters print the level by name (found by argument-dependent look-up).
static void PrintTo(VectorLevel level, std::ostream* out) { *out << vectorLevelName(level); }

namespace {

using Bytes = std::vector<std::uint8_t>;
using record_format::OffsetList;

struct Shape {
  std::uint8_t format;
  std::int32_t width;  // units (Type3) or bytes (Type2)
  std::int32_t height;
  [[nodiscard]] std::size_t unit() const {
    return (format & record_format::kMethodMask) == record_format::kType3 ? record_format::type3Unit(format)
                                                                          : 1;
  }
  [[nodiscard]] std::size_t units() const { return std::size_t(width) * std::size_t(height); }
  [[nodiscard]] std::size_t bytes() const { return units() * unit(); }
};

// What the converter compresses: ModeCode + 3 with the width and height it hands over.
constexpr Shape kConverterShapes[] = {
    {0x03, 80, 120}, {0x13, 160, 120}, {0x23, 160, 120}, {0x83, 160, 240}, {0x93, 320, 240}};

std::string describe(const Shape& shape) {
  return "format " + std::to_string(shape.format) + " " + std::to_string(shape.width) + "x" +
         std::to_string(shape.height);
}

void PrintTo(const Shape& shape, std::ostream* out) { *out << describe(shape); }

// ---- Pictures ----

Bytes randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = std::uint8_t(random());
  return out;
}

// Units drawn from a few values: many entries agree, and often equally far.
Bytes fewValues(const Shape& shape, std::uint32_t seed, std::uint32_t values) {
  std::mt19937 random(seed);
  Bytes out(shape.bytes());
  for (std::size_t i = 0; i < shape.units(); ++i) {
    const auto v = std::uint8_t(random() % values);
    for (std::size_t b = 0; b < shape.unit(); ++b) out[i * shape.unit() + b] = std::uint8_t(v * 17 + b);
  }
  return out;
}

// Rows that repeat rows above with small shifts and a few changed units, flat runs, stripes.
Bytes structured(const Shape& shape, std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::size_t rowBytes = std::size_t(shape.width) * shape.unit();
  Bytes out(shape.bytes());
  for (std::size_t r = 0; r < std::size_t(shape.height); ++r) {
    std::uint8_t* row = out.data() + r * rowBytes;
    const std::uint32_t kind = random() % 5;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      if (r >= 1 && kind < 3) {
        const std::size_t up = std::min<std::size_t>(r, 1 + random() % 4);
        const std::int64_t shift = std::int64_t(random() % 5) - 2;
        const std::int64_t from = std::int64_t(i) + shift * std::int64_t(shape.unit());
        row[i] =
            from >= 0 && from < std::int64_t(rowBytes) ? out[(r - up) * rowBytes + std::size_t(from)] : 0;
        if (random() % 23 == 0) row[i] ^= 0x5A;
      } else if (kind == 3) {
        row[i] = std::uint8_t((i / (1 + r % 7)) % 3 * 40);  // stripes
      } else {
        row[i] = std::uint8_t(i < rowBytes / 2 ? 9 : 200);  // two flat runs
      }
    }
  }
  return out;
}

// Game-art-like: an 800 x 600 stage of gradients, soft discs, a figure with an outline and
// text-like strokes, with some transparency, through the resampler and the pixel conversion as
// the converter uses them. Returns the whole colour plane, converted rows first.
Bytes natural(const Shape& shape, std::uint32_t seed) {
  constexpr int kW = 800, kH = 600;
  std::mt19937 random(seed);
  const auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(random() % 10000) / 10000.f; };
  struct Disc {
    float x, y, r, b, g, red;
  };
  std::vector<Disc> discs(6);
  for (auto& d : discs)
    d = {uniform(0, kW), uniform(0, kH), uniform(20, 200), uniform(0, 255), uniform(0, 255), uniform(0, 255)};
  const float top[3] = {uniform(100, 255), uniform(60, 230), uniform(0, 200)};
  const float bottom[3] = {uniform(0, 120), uniform(20, 160), uniform(40, 255)};
  Bytes rgb(std::size_t(kW) * kH * 3);
  Bytes alpha(std::size_t(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float t = float(y) / kH;
      float c[3] = {top[0] + (bottom[0] - top[0]) * t, top[1] + (bottom[1] - top[1]) * t,
                    top[2] + (bottom[2] - top[2]) * t};
      for (const auto& d : discs) {
        const float dist = std::sqrt((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y)) - d.r;
        const float cover = std::clamp(0.5f - dist / 3.f, 0.f, 1.f);
        const float shade = 1.f - 0.3f * std::clamp((y - d.y) / d.r, -1.f, 1.f);
        const float disc[3] = {d.b * shade, d.g * shade, d.red * shade};
        for (int k = 0; k < 3; ++k) c[k] += (std::min(disc[k], 255.f) - c[k]) * cover;
        if (std::fabs(dist) < 2.f) c[0] = c[1] = c[2] = 30;  // outline
      }
      if (y > 480 && y < 580 && (x / 9 + y / 11) % 4 != 0 && (x % 9) < 2) c[0] = c[1] = c[2] = 250;  // text
      const std::size_t i = std::size_t(y) * kW + std::size_t(x);
      for (int k = 0; k < 3; ++k) rgb[i * 3 + std::size_t(k)] = std::uint8_t(std::clamp(c[k], 0.f, 255.f));
      const float figure = std::fabs(x - 400.f) / 150.f + std::fabs(y - 330.f) / 260.f;
      alpha[i] = std::uint8_t(std::clamp((1.3f - figure) * 800.f, 0.f, 255.f));
    }
  }
  const bool wide = (shape.format & record_format::kWideMask) != 0;
  const bool transparent = seed % 2 == 1;
  const auto scale = [&](Bytes& plane, std::uint8_t channels) {
    ResampleParams p;
    p.source = plane;
    p.channels = channels;
    p.sourceWidth = p.regionWidth = kW;
    p.sourceHeight = p.regionHeight = kH;
    p.dest = plane;
    p.scaleX = p.scaleY = wide ? 0.4f : 0.2f;
    (void)resampleArea(p);
  };
  scale(rgb, 3);
  if (transparent) scale(alpha, 1);
  PixelParams p;
  p.width = wide ? 320 : 160;
  p.height = wide ? 240 : 120;
  p.source = std::span(rgb).first(std::size_t(p.width) * std::size_t(p.height) * 3);
  p.alpha = alpha;
  p.dest = rgb;
  const std::uint8_t depth = shape.format & record_format::kDepthMask;
  p.method = depth == 0x00 ? kMethodGrey4 : depth == 0x10 ? kMethodColour8 : kMethodColour16;
  p.dither = p.method == kMethodColour16 ? 0 : 1;
  p.threshold = transparent ? 248 : 0;
  (void)convertPixels(p);
  EXPECT_EQ(p.width, shape.width) << "the converter's row length";
  return rgb;
}

struct Case {
  std::string name;
  Bytes source;  // the picture, then what follows it in its buffer
};

std::vector<Case> picturesFor(const Shape& shape, bool converted) {
  std::vector<Case> cases;
  const std::size_t bytes = shape.bytes();
  cases.push_back({"random", randomBytes(bytes, 1)});
  cases.push_back({"two values", fewValues(shape, 2, 2)});
  cases.push_back({"three values", fewValues(shape, 3, 3)});
  cases.push_back({"structured", structured(shape, 4)});
  Bytes flat(bytes, 0x33);  // long runs of one value
  for (std::size_t i = 0; i < bytes; i += 301) flat[i] = 0x34;
  cases.push_back({"flat", flat});
  if (converted) {
    for (std::uint32_t seed : {5u, 6u})
      cases.push_back({"natural " + std::to_string(seed), natural(shape, seed)});
  }
  // The same picture followed by the bytes that continue its pattern, and by nothing at all.
  Bytes followed = structured(shape, 7);
  followed.insert(followed.end(), followed.end() - std::ptrdiff_t(bytes / 2), followed.end());
  cases.push_back({"followed by its own pattern", followed});
  return cases;
}

// ---- Comparisons ----

Bytes recordOf(const Shape& shape, const Bytes& source, const MatchSearch& search) {
  Bytes dest(compressBound(shape.width, shape.height, shape.format));
  CompressParams p;
  p.source = source;
  p.dest = dest;
  p.width = shape.width;
  p.height = shape.height;
  p.format = shape.format;
  dest.resize(VGLPalmImageCompress(p, nullptr, search));
  return dest;
}

OffsetList offsetsFor(const Shape& shape) {
  if ((shape.format & record_format::kMethodMask) == record_format::kType2)
    return record_format::type2Dictionary(record_format::type2RowBytes(shape.format));
  return record_format::buildOffsetList(shape.width, std::int32_t(shape.unit()));
}

constexpr VectorLevel kLevels[] = {VectorLevel::sse2, VectorLevel::avx2, VectorLevel::avx512};

std::string levelName(const testing::TestParamInfo<VectorLevel>& info) {
  return std::string(vectorLevelName(info.param));
}

// The search of a level, or the test skipped, naming the level, when this build or processor does
// not run it (or VUROVAZ_VECTOR_LEVEL holds the run below it): so the log says which ran.
#define SEARCH_AT_OR_SKIP(level)                                                                \
  const std::optional<MatchSearch> found = fastSearchAt(level);                                 \
  if (!found) GTEST_SKIP() << vectorLevelName(level) << ": not run by this build or processor"; \
  const MatchSearch& search = *found

enum class Method { type2, type3 };

MatchFinder finder(const MatchSearch& search, Method method) {
  return method == Method::type2 ? search.type2 : search.type3;
}

// Every position of the picture; returns the first where the answers differ, or SIZE_MAX. A
// match shorter than three units is never coded, so there any answer that short will do.
std::size_t firstDifference(const Shape& shape, const Bytes& source, MatchFinder reference,
                            MatchFinder fast) {
  const OffsetList offsets = offsetsFor(shape);
  const SearchPicture picture{source, shape.units(), shape.unit(), &offsets};
  for (std::size_t p = 0; p <= shape.units(); ++p) {
    const Match a = reference(picture, p);
    const Match b = fast(picture, p);
    const bool coded = a.length >= std::int32_t(record_format::kMinMatch);
    if (coded ? a.entry != b.entry || a.length != b.length
              : b.length >= std::int32_t(record_format::kMinMatch)) {
      ADD_FAILURE() << "position " << p << ": reference entry " << a.entry << " length " << a.length
                    << ", fast entry " << b.entry << " length " << b.length;
      return p;
    }
  }
  return SIZE_MAX;
}

// The next coded match from the positions a writer asks from (the first, and each one after a
// match) and from positions spread over the literal runs; returns the first that differs from the
// reference, or SIZE_MAX.
std::size_t firstNextDifference(const Shape& shape, const Bytes& source, NextMatchFinder next) {
  const OffsetList offsets = offsetsFor(shape);
  const SearchPicture picture{source, shape.units(), shape.unit(), &offsets};
  const auto coded = [](const Match& m) { return m.length >= std::int32_t(record_format::kMinMatch); };
  std::vector<Match> reference(shape.units() + 1);
  for (std::size_t p = 0; p < shape.units(); ++p) reference[p] = findMatchType3(picture, p);
  std::vector<std::size_t> nextCoded(shape.units() + 1, shape.units());
  for (std::size_t p = shape.units(); p-- > 0;) nextCoded[p] = coded(reference[p]) ? p : nextCoded[p + 1];
  SearchState state;                       // one for the picture, as the writer keeps it
  constexpr std::size_t kSpread = 61;      // not a multiple of anything the search steps by
  constexpr std::size_t kFarthest = 2048;  // bounds the test's time on pictures of few matches
  for (std::size_t p = 1; p < shape.units(); ++p) {
    const bool asked = p == 1 || coded(reference[p - 1]) || p % kSpread == 0;
    if (!asked || nextCoded[p] - p > kFarthest) continue;
    const NextMatch b = next(picture, p, state);
    const Match& a = reference[nextCoded[p]];
    const bool same =
        b.position == nextCoded[p] &&
        (b.position == shape.units() || (a.entry == b.match.entry && a.length == b.match.length));
    if (!same) {
      ADD_FAILURE() << "from " << p << ": reference at " << nextCoded[p] << " entry " << a.entry << " length "
                    << a.length << ", fast at " << b.position << " entry " << b.match.entry << " length "
                    << b.match.length;
      return p;
    }
  }
  return SIZE_MAX;
}

void expectSameAnswers(const MatchSearch& search, VectorLevel level, const Shape& shape, Method method,
                       bool converted = false) {
  for (const Case& c : picturesFor(shape, converted)) {
    SCOPED_TRACE(describe(shape) + ", " + c.name + ", " + std::string(vectorLevelName(level)));
    const Bytes expected = recordOf(shape, c.source, kReferenceSearch);
    Bytes exact(c.source.begin(), c.source.begin() + std::ptrdiff_t(shape.bytes()));
    const Bytes expectedExact = recordOf(shape, exact, kReferenceSearch);
    if ((shape.format & record_format::kMethodMask) == record_format::kType3) {
      // Type3 never counts past the picture: a buffer that ends with it gives the same record.
      EXPECT_EQ(expectedExact, expected);
    }
    EXPECT_EQ(firstDifference(shape, c.source, finder(kReferenceSearch, method), finder(search, method)),
              SIZE_MAX);
    if (method == Method::type3) {
      ASSERT_NE(search.type3Next, nullptr) << "every level steps over literals itself";
      EXPECT_EQ(firstNextDifference(shape, c.source, search.type3Next), SIZE_MAX);
    }
    EXPECT_EQ(recordOf(shape, c.source, search), expected);
    EXPECT_EQ(recordOf(shape, exact, search), expectedExact);
  }
}

class FastType3ConverterShape : public testing::TestWithParam<std::tuple<VectorLevel, Shape>> {};

TEST_P(FastType3ConverterShape, AnswersAsTheReference) {
  const auto [level, shape] = GetParam();
  SEARCH_AT_OR_SKIP(level);
  expectSameAnswers(search, level, shape, Method::type3, true);
}

INSTANTIATE_TEST_SUITE_P(Modes, FastType3ConverterShape,
                         testing::Combine(testing::ValuesIn(kLevels), testing::ValuesIn(kConverterShapes)),
                         [](const testing::TestParamInfo<std::tuple<VectorLevel, Shape>>& info) {
                           const Shape& shape = std::get<1>(info.param);
                           return std::string(vectorLevelName(std::get<0>(info.param))) + "_format" +
                                  std::to_string(shape.format) + "_" + std::to_string(shape.width) + "x" +
                                  std::to_string(shape.height);
                         });

class FastSearchAtLevel : public testing::TestWithParam<VectorLevel> {};

TEST_P(FastSearchAtLevel, Type3AnswersAsTheReferenceAroundItsOwnLimits) {
  SEARCH_AT_OR_SKIP(GetParam());
  // 48 units is the narrowest row the windows take; narrower rows go to the reference. One row,
  // and pictures shorter than the ten rows the windows look up, start every window outside.
  const Shape shapes[] = {{0x13, 48, 30}, {0x23, 48, 12}, {0x13, 47, 20}, {0x13, 24, 20},
                          {0x13, 100, 1}, {0x23, 64, 3},  {0x03, 200, 11}};
  for (const Shape& shape : shapes) expectSameAnswers(search, GetParam(), shape, Method::type3);
}

TEST_P(FastSearchAtLevel, Type2AnswersAsTheReferenceForBothRowLengths) {
  SEARCH_AT_OR_SKIP(GetParam());
  const Shape shapes[] = {{0x02, 160, 40}, {0x82, 320, 24}, {0x02, 7, 3}, {0x82, 100, 2}};
  for (const Shape& shape : shapes) expectSameAnswers(search, GetParam(), shape, Method::type2);
}

TEST_P(FastSearchAtLevel, FallsBackToTheReferenceForOtherOffsetLists) {
  SEARCH_AT_OR_SKIP(GetParam());
  const Shape shape{0x13, 160, 20};
  const Bytes source = fewValues(shape, 11, 3);
  OffsetList offsets{};
  for (std::size_t i = 0; i < offsets.size(); ++i) offsets[i] = -std::int32_t(i + 1);  // 256 in-row offsets
  const SearchPicture picture{source, shape.units(), 1, &offsets};
  for (std::size_t p = 0; p < shape.units(); p += 7) {
    const Match a = findMatchType3(picture, p);
    const Match b = search.type3(picture, p);
    ASSERT_EQ(a.entry, b.entry) << "position " << p;
    ASSERT_EQ(a.length, b.length) << "position " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FastSearchAtLevel, testing::ValuesIn(kLevels), levelName);

TEST(FastSearch, IsWhatTheCompressorUsesByDefault) {
  const Shape shape = kConverterShapes[4];
  const Bytes source = natural(shape, 9);
  Bytes dest(compressBound(shape.width, shape.height, shape.format));
  CompressParams p;
  p.source = source;
  p.dest = dest;
  p.width = shape.width;
  p.height = shape.height;
  p.format = shape.format;
  dest.resize(VGLPalmImageCompress(p, nullptr));
  EXPECT_EQ(dest, recordOf(shape, source, kReferenceSearch));
  // The widest level this processor runs.
  const std::optional<MatchSearch> found = fastSearchAt(vectorLevel());
  ASSERT_TRUE(found.has_value()) << "every level the processor runs has its search";
  const MatchSearch& widest = *found;
  EXPECT_EQ(fastSearch().type3, widest.type3);
  EXPECT_EQ(fastSearch().type2, widest.type2);
  EXPECT_EQ(fastSearch().type3Next, widest.type3Next);
}

}  // namespace
}  // namespace vurovaz

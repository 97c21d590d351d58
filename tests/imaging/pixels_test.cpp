/*
 * Checks the conversion of blue, green, red pixels to 4-bit grey, one-byte colour cube indices and
 * 16-bit RGB565, with optional dithering and an alpha threshold. The checks build on one another:
 * tables of fixed bytes come first, then convertPixels is held to a per-pixel restatement of its
 * formulas, and convertBgraRow is held to convertPixels at every vector level the processor runs.
 * Most tests go through convert(), which sizes the destination and returns both the bytes and the
 * width that convertPixels leaves behind. The last tests cover an unknown method and a destination
 * that is too small.
 */
#include "imaging/pixels.h"

#include "support/generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Members stand in the byte order of the colour plane, so a brace list such as {0, 0, 0xFF} is
// pure red.
struct Bgr {
  std::uint8_t blue, green, red;
};

Bytes planeOf(const std::vector<Bgr>& pixels) {
  Bytes out;
  for (const auto& px : pixels) out.insert(out.end(), {px.blue, px.green, px.red});
  return out;
}

// The width is the one convertPixels leaves in its parameters: for 4-bit grey it becomes the row
// length in bytes, otherwise it stays the pixel count.
struct Converted {
  Bytes bytes;
  std::int32_t width;
};

// Converts into a separate buffer of exactly the size needed. The alpha plane may be empty when
// the threshold is 0, which turns masking off.
Converted convert(const Bytes& source, const Bytes& alpha, std::int32_t width, std::int32_t height,
                  std::uint8_t method, std::uint8_t dither, std::uint8_t threshold) {
  // Grey packs two pixels to a byte and starts each row on a new byte, so a 3 x 2 picture takes 4
  // bytes, against 6 for the cube and 12 for RGB565.
  const std::size_t outSize = method == kMethodGrey4     ? (width + 1) / 2 * height
                              : method == kMethodColour8 ? std::size_t(width) * height
                                                         : 2 * std::size_t(width) * height;
  // The filler makes a byte that the conversion fails to write stand out in the comparison.
  Bytes dest(outSize, 0xEE);
  PixelParams p;
  p.source = source;
  p.alpha = alpha;
  p.dest = dest;
  p.width = width;
  p.height = height;
  p.method = method;
  p.dither = dither;
  p.threshold = threshold;
  EXPECT_EQ(convertPixels(p), 0);
  return {dest, p.width};
}

constexpr Bgr kWhite = {255, 255, 255};
constexpr Bgr kBlack = {0, 0, 0};
constexpr Bgr kMixed = {0x10, 0x20, 0x30};

TEST(ConvertPixels, WorkedExamples) {
  struct Case {
    const char* what;
    std::uint8_t method, dither, threshold;
    std::int32_t width, height;
    std::vector<Bgr> pixels;
    Bytes alpha;
    Bytes expected;
  };
  // The grey weights add up to 65536, so a grey of 120 becomes 0x780000. Adding the rounding
  // 0x80000 gives 0x800000, level 8, stored inverted as 15 - 8 = 7.
  const Bgr grey120 = {120, 120, 120};
  // Here lr, lg and lb come to 1, 2 and 3 under all four dither offsets, so each pixel of the
  // block gives 18 * 6 + 6 * 3 + 2 = 128.
  const Bgr pastel = {100, 150, 200};
  const std::vector<Case> cases = {
      {"grey: white then black", 1, 0, 0, 2, 1, {kWhite, kBlack}, {}, {0x0F}},
      {"grey: 128 and 120 both round to level 7", 1, 0, 0, 2, 1, {{128, 128, 128}, grey120}, {}, {0x77}},
      {"grey, opaque: fifteen levels", 1, 0, 248, 2, 1, {kWhite, kBlack}, {255, 255}, {0x1F}},
      {"grey: alpha 247 is transparent", 1, 0, 248, 2, 1, {kWhite, kBlack}, {247, 255}, {0x0F}},
      {"grey, dithered 2x2 of 120", 1, 1, 0, 2, 2, {grey120, grey120, grey120, grey120}, {}, {0x87, 0x78}},
      {"cube: white, black, mixed", 2, 0, 0, 3, 1, {kWhite, kBlack, kMixed}, {}, {0, 215, 196}},
      {"cube, opaque: complement index", 2, 0, 248, 2, 1, {kWhite, kBlack}, {255, 255}, {255, 40}},
      {"cube, dithered 2x2 block", 2, 1, 0, 2, 2, {pastel, pastel, pastel, pastel}, {}, {128, 128, 128, 128}},
      {"rgb565: white and mixed, high byte first",
       3,
       0,
       0,
       2,
       1,
       {kWhite, kMixed},
       {},
       {0xFF, 0xFF, 0x31, 0x02}},
      {"rgb565: opaque black becomes 1, transparent 0",
       3,
       0,
       248,
       2,
       1,
       {kBlack, kWhite},
       {255, 247},
       {0x00, 0x01, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    const auto out = convert(planeOf(c.pixels), c.alpha, c.width, c.height, c.method, c.dither, c.threshold);
    EXPECT_EQ(out.bytes, c.expected) << c.what;
  }
}

// Distinct channel values and alpha bytes in an asymmetric 3 x 2 picture: a swapped channel,
// nibble, byte, row or alpha order changes the output. Odd width: the grey rows end in a high
// nibble of their own.
TEST(ConvertPixels, AsymmetricFixtureExposesSwaps) {
  const Bytes source =
      planeOf({kMixed, {0xF0, 0x80, 0x08}, {0, 0, 0xFF}, {0xFF, 0, 0}, {0, 0xFF, 0}, {0x40, 0x90, 0xE0}});
  // With threshold 248 the second pixel (247) is transparent and the third (248) is opaque, which
  // fixes the comparison as strictly below.
  const Bytes alpha = {255, 247, 248, 0, 255, 100};
  struct Case {
    std::uint8_t method, dither, threshold;
    Bytes expected;
  };
  // The first pixel shows how the grey settings differ under the mask. Its weighted sum is
  // 0x22F5C0: with rounding added it holds 0x120000 twice and gives 15 - 2 = 13 (0xD0), while its
  // dither offset of 0 leaves it at once and gives 14 (0xE0).
  const std::vector<Case> cases = {
      {1, 0, 0, {0xD8, 0xA0, 0xD6, 0x50}},
      {1, 0, 248, {0xD0, 0xB0, 0x07, 0x00}},
      {1, 1, 0, {0xD8, 0xB0, 0xD6, 0x50}},
      {1, 1, 248, {0xE0, 0xB0, 0x07, 0x00}},
      {2, 0, 0, {0xC4, 0x5C, 0x7D, 0x5F, 0xD2, 0x86}},
      {2, 0, 248, {0x3B, 0x00, 0x82, 0x00, 0x2D, 0x00}},
      {2, 1, 0, {0xBE, 0x5D, 0x7D, 0x5F, 0xD2, 0x86}},
      {2, 1, 248, {0x41, 0x00, 0x82, 0x00, 0x2D, 0x00}},
      {3, 0, 0, {0x31, 0x02, 0x0C, 0x1E, 0xF8, 0x00, 0x00, 0x1F, 0x07, 0xE0, 0xE4, 0x88}},
      {3, 0, 248, {0x31, 0x02, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x07, 0xE0, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    const auto out = convert(source, alpha, 3, 2, c.method, c.dither, c.threshold);
    EXPECT_EQ(out.bytes, c.expected) << "method " << int{c.method} << " dither " << int{c.dither}
                                     << " threshold " << int{c.threshold};
    // Three grey pixels fill two bytes. RGB565 keeps the pixel count of 3 although its rows are 6
    // bytes long.
    EXPECT_EQ(out.width, c.method == kMethodGrey4 ? 2 : 3);
  }
}

// Source and destination are the same plane here. This can work because no method writes more than
// two bytes for the three it reads, so a forward pass never overtakes its own input.
TEST(ConvertPixels, InPlaceEqualsSeparateBuffers) {
  constexpr std::int32_t kWidth = 160, kHeight = 120;
  Bytes source(3 * kWidth * kHeight), alpha(kWidth * kHeight);
  test::Lcg lcg(7);
  for (auto* plane : {&source, &alpha})
    for (auto& b : *plane) b = static_cast<std::uint8_t>(lcg.next() >> 24);
  for (std::uint8_t method : {kMethodGrey4, kMethodColour8, kMethodColour16}) {
    for (std::uint8_t dither : {0, 1}) {
      for (std::uint8_t threshold : {0, 248}) {
        const auto separate = convert(source, alpha, kWidth, kHeight, method, dither, threshold);
        Bytes plane = source;
        PixelParams p;
        p.source = plane;
        p.alpha = alpha;
        p.dest = plane;
        p.width = kWidth;
        p.height = kHeight;
        p.method = method;
        p.dither = dither;
        p.threshold = threshold;
        ASSERT_EQ(convertPixels(p), 0);
        EXPECT_EQ(p.width, separate.width);
        EXPECT_EQ(p.width, method == kMethodGrey4 ? 80 : kWidth);
        // Only the converted bytes at the front are compared; the rest of the plane is longer than
        // the output.
        EXPECT_TRUE(std::equal(separate.bytes.begin(), separate.bytes.end(), plane.begin()))
            << "method " << int{method} << " dither " << int{dither} << " threshold " << int{threshold};
      }
    }
  }
}

// The conversion one pixel at a time, straight from the formulas: the oracle of the row loops.
std::uint16_t referencePixel(std::uint8_t method, const std::uint8_t* bgr, bool masking, bool transparent,
                             std::int32_t offset) {
  const std::int32_t b = bgr[0], g = bgr[1], r = bgr[2];
  if (method == kMethodGrey4) {
    // The cap matters for white: 0xFF0000 plus the rounding 0x80000 would shift down to 16, and 15
    // - 16 is no level.
    const std::int32_t d = std::min(19595 * r + 38470 * g + 7471 * b + offset, 0xFF0000);
    if (!masking) return std::uint16_t(15 - (d >> 20));
    // Dividing by 0x120000 gives at most 14, so opaque pixels take 15 down to 1 and 0 is left to
    // mean transparent.
    return transparent ? 0 : std::uint16_t(15 - d / 0x120000);
  }
  if (method == kMethodColour8) {
    // Levels run from 0 for full intensity to 5 for none. Even the largest offset, 38, gives (38 +
    // 255) / 51 = 5, so no cap is needed.
    const std::int32_t lr = (offset + 255 - r) / 51, lg = (offset + 255 - g) / 51,
                       lb = (offset + 255 - b) / 51;
    // The indices fill 0 to 215 without gaps: lb below 3 lands in 0 to 107, and the extra 5 on lr
    // moves the others to 108 to 215. Black is 18 * 10 + 6 * 5 + 5 = 215.
    const auto index = std::uint8_t(18 * (lb >= 3 ? lr + 5 : lr) + 6 * lb + lg);
    if (!masking) return index;
    // The complement maps 0 to 215 onto 255 down to 40, so an opaque pixel never takes the
    // transparent value 0.
    return transparent ? 0 : std::uint8_t(~index);
  }
  // Red and blue lose three bits and green two, so their steps are 8 and 4 and they need twice
  // green's offset. The caps catch white, where 255 + 4 would shift down to 32.
  const auto value =
      std::uint16_t(std::min((r + 2 * offset) >> 3, 31) << 11 | std::min((g + offset) >> 2, 63) << 5 |
                    std::min((b + 2 * offset) >> 3, 31));
  if (!masking) return value;
  // Opaque black would collide with the transparent value 0, so it takes 1, the faintest blue.
  return transparent ? 0 : (value == 0 ? 1 : value);
}

Bytes referenceConversion(const Bytes& source, const Bytes& alpha, std::int32_t width, std::int32_t height,
                          std::uint8_t method, std::uint8_t dither, std::uint8_t threshold) {
  // Indexed by method - 1, then by the parity of row and column, so the method must be 1 to 3.
  // Each table is in the units of its own formula.
  static constexpr std::int32_t kOrdered[3][2][2] = {
      {{0, 0x80000}, {0xC0000, 0x40000}}, {{0, 26}, {38, 13}}, {{0, 1}, {3, 2}}};
  // Without dithering the offset is about half a step: 0x80000 of 0x100000, 25 of 51, and 2 of
  // green's 4.
  static constexpr std::int32_t kRounding[3] = {0x80000, 25, 2};
  Bytes out;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
      const std::int32_t offset = dither != 0 ? kOrdered[method - 1][y & 1][x & 1] : kRounding[method - 1];
      // The threshold is tested first, so alpha is not read when masking is off and may then be
      // empty.
      const std::uint16_t v = referencePixel(method, source.data() + 3 * i, threshold != 0,
                                             threshold != 0 && alpha[i] < threshold, offset);
      if (method == kMethodGrey4) {
        // An even column opens a byte with its high nibble and the odd one after it fills the low
        // nibble. As x restarts at 0 on each row, a row of 515 pixels ends with a half-filled
        // 258th byte.
        if ((x & 1) == 0)
          out.push_back(std::uint8_t(v << 4));
        else
          out.back() = std::uint8_t(out.back() | v);
      } else if (method == kMethodColour8) {
        out.push_back(std::uint8_t(v));
      } else {
        // RGB565 values are stored high byte first, whatever the byte order of the processor.
        out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
      }
    }
  }
  return out;
}

TEST(ConvertPixels, EveryValueAtEveryDitherPositionAsTheFormulasGive) {
  // Odd sizes: the half byte at the end of 4-bit rows. Row y, column x holds channel values
  // x + y, x + 2y + 85 and x + 3y + 170, so every value meets every dither position; alpha runs
  // through every value too.
  constexpr std::int32_t kWidth = 515, kHeight = 5;
  Bytes source, alpha;
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      source.insert(source.end(),
                    {std::uint8_t(x + y), std::uint8_t(x + 2 * y + 85), std::uint8_t(x + 3 * y + 170)});
      alpha.push_back(std::uint8_t(x * 3 + y));
    }
  }
  for (std::uint8_t method : {kMethodGrey4, kMethodColour8, kMethodColour16}) {
    for (std::uint8_t dither : {0, 1}) {
      // 0 turns masking off, 1 makes only alpha 0 transparent, and 255 leaves only alpha 255
      // opaque.
      for (std::uint8_t threshold : {0, 1, 248, 255}) {
        const auto out = convert(source, alpha, kWidth, kHeight, method, dither, threshold);
        EXPECT_TRUE(out.bytes ==
                    referenceConversion(source, alpha, kWidth, kHeight, method, dither, threshold))
            << "method " << int{method} << " dither " << int{dither} << " threshold " << int{threshold};
      }
    }
  }
}

// The vector levels this processor runs, narrowest first.
std::vector<VectorLevel> levelsHere() {
  std::vector<VectorLevel> levels;
  // The comparison relies on the VectorLevel values rising with vector width.
  for (const VectorLevel level : {VectorLevel::sse2, VectorLevel::avx2, VectorLevel::avx512})
    if (level <= vectorLevel()) levels.push_back(level);
  return levels;
}

// Rows of four-byte pixels convert, at every vector level, to what the colour and alpha planes of
// the same pixels convert to. The widths lie around the 8-, 16- and 32-pixel vectors (tails of every
// length, odd ends); the channels are noise with a quarter of the values at 0, 1, 254 and 255,
// and alpha crowds around the thresholds.
TEST(ConvertBgraRow, EveryLevelGivesThePlanesBytes) {
  test::Lcg lcg(11);
  const auto sample = [&lcg] {
    // The two lowest bits pick an edge value one time in four, the next two choose which, and
    // otherwise a separate byte higher up becomes the sample.
    const std::uint32_t r = lcg.next() >> 8;
    static constexpr std::uint8_t kEdges[] = {0, 1, 254, 255};
    return (r & 3) == 0 ? kEdges[(r >> 2) & 3] : std::uint8_t(r >> 16);
  };
  for (const std::int32_t width : {1, 2, 7, 8, 9, 15, 16, 17, 23, 31, 33, 50, 63, 160, 515}) {
    constexpr std::int32_t kRows = 2;  // both dither rows
    const auto pixels = std::size_t(width) * kRows;
    Bytes bgr, alpha, bgra;
    for (std::size_t i = 0; i < pixels; ++i) {
      // Values from 240 up fall on both sides of the thresholds 248 and 255. They go to the odd
      // pixels, while even pixels get any alpha.
      const std::uint8_t nearThresholds = std::uint8_t(240 + (lcg.next() >> 28));
      const std::uint8_t px[4] = {sample(), sample(), sample(), i % 2 == 0 ? sample() : nearThresholds};
      bgr.insert(bgr.end(), px, px + 3);
      alpha.push_back(px[3]);
      bgra.insert(bgra.end(), px, px + 4);
    }
    for (const std::uint8_t method : {kMethodGrey4, kMethodColour8, kMethodColour16}) {
      for (const std::uint8_t dither : {0, 1}) {
        for (const std::uint8_t threshold : {0, 1, 248, 255}) {
          // The planar conversion is the yardstick here; the test above holds it to the formulas.
          const Bytes expected = convert(bgr, alpha, width, kRows, method, dither, threshold).bytes;
          const std::size_t rowBytes = convertedRowBytes(method, std::size_t(width));
          for (const VectorLevel level : levelsHere()) {
            Bytes out(rowBytes * kRows, 0xEE);
            // Rows are converted one at a time, and the row number is passed along because the
            // dither offsets depend on its parity.
            for (std::size_t row = 0; row < kRows; ++row) {
              convertBgraRow({method, dither, threshold},
                             std::span(bgra).subspan(row * 4 * std::size_t(width), 4 * std::size_t(width)),
                             row, std::span(out).subspan(row * rowBytes, rowBytes), level);
            }
            EXPECT_TRUE(out == expected)
                << "width " << width << " method " << int{method} << " dither " << int{dither}
                << " threshold " << int{threshold} << " level " << vectorLevelName(level);
          }
        }
      }
    }
  }
}

// An unknown method also returns 0, just as a conversion does, so only the unchanged width and the
// untouched filler show that nothing happened.
TEST(ConvertPixels, UnknownMethodConvertsNothing) {
  const Bytes source = planeOf({kWhite, kBlack});
  for (std::uint8_t method : {0, 4, 255}) {
    Bytes dest(6, 0xEE);
    PixelParams p;
    p.source = source;
    p.dest = dest;
    p.width = 2;
    p.height = 1;
    p.method = method;
    EXPECT_EQ(convertPixels(p), 0);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(dest, Bytes(6, 0xEE));
  }
}

TEST(ConvertPixels, TooSmallDestinationIsRefusedWithoutWriting) {
  const Bytes source = planeOf({kWhite, kBlack, kMixed});
  // Five filler bytes lie beyond the span handed over, so a write past its end would show as well.
  Bytes buffer(6 + 4, 0xEE);
  auto call = [&] {
    PixelParams p;
    p.source = source;
    p.dest = std::span(buffer).first(5);  // three RGB565 pixels need 6
    p.width = 3;
    p.height = 1;
    p.method = kMethodColour16;
    (void)convertPixels(p);
  };
  // With assertions on, the call must die with this message, and it does so in a child process.
  // With NDEBUG it simply runs here, which is why the buffer is inspected only in that build.
  EXPECT_DEBUG_DEATH(call(), "caller contract");
#ifdef NDEBUG
  EXPECT_EQ(buffer, Bytes(10, 0xEE));
#endif
}

}  // namespace
}  // namespace vurovaz

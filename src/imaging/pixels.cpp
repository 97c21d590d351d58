// Each pixel's three bytes (and its alpha byte) are read before its output is written, and the
// output never overtakes the input (half a byte, one or two bytes written per three read), so dest
// may be the same buffer as source. The loops run a row at a time with the row's two dither
// offsets fixed, and the colour cube's levels come from tables, as the conversion of every
// picture spends its time here.
#include "imaging/pixels.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <functional>

namespace vurovaz {
namespace {

// Offsets added before quantising: [row parity][column parity] when dithering, else a rounding.
struct DitherTable {
  std::int32_t ordered[2][2];
  std::int32_t rounding;
};
constexpr DitherTable kGreyDither = {{{0, 0x80000}, {0xC0000, 0x40000}}, 0x80000};  // luminance x 65536
constexpr DitherTable kCubeDither = {{{0, 26}, {38, 13}}, 25};                      // 8-bit levels
constexpr DitherTable kRgb565Dither = {{{0, 1}, {3, 2}}, 2};                        // 8-bit levels

constexpr std::int32_t kFullLuminance = 0xFF0000;   // 255 x 65536
constexpr std::int32_t kOpaqueGreyStep = 0x120000;  // 18 luminance units: fifteen opaque levels
constexpr std::int32_t kCubeStep = 51;              // 255 / 5

// Luminance weights of 65536 (0.299, 0.587, 0.114).
struct LumaWeights {
  std::int32_t red, green, blue;
};
constexpr LumaWeights kLuma = {19595, 38470, 7471};
static_assert(kLuma.red + kLuma.green + kLuma.blue == 65536);

// The colour cube's index from the channel levels 0 to 5: red steps by 18, blue by 6, green by
// 1, and blue levels from 3 lie 90 entries further on (past all 18 x 5 lower entries).
struct CubeLayout {
  std::int32_t redStride, greenStride, blueStride;
  std::int32_t upperBlueLevel, upperBlueBase;
};
constexpr CubeLayout kCube = {18, 1, 6, 3, 90};

// The offsets of one row: for even and odd columns.
struct RowOffsets {
  std::int32_t even, odd;
};

[[nodiscard]] RowOffsets rowOffsets(const DitherTable& table, std::uint8_t dither, std::size_t row) {
  if (dither == 0) return {table.rounding, table.rounding};
  return {table.ordered[row & 1][0], table.ordered[row & 1][1]};
}

// What a row's conversion reads: its BGR bytes and, when masking, its alpha bytes.
struct RowIn {
  const std::uint8_t* bgr;
  const std::uint8_t* alpha;  // nullptr without masking
  std::uint8_t threshold;

  [[nodiscard]] bool transparent(std::size_t col) const { return alpha != nullptr && alpha[col] < threshold; }
};

[[nodiscard]] std::uint8_t greyLevel(const std::uint8_t* bgr, std::int32_t offset, bool masking,
                                     bool transparent) {
  std::int32_t d = kLuma.red * bgr[2] + kLuma.green * bgr[1] + kLuma.blue * bgr[0] + offset;
  if (d > kFullLuminance) d = kFullLuminance;
  if (!masking) return static_cast<std::uint8_t>(15 - (d >> 20));
  if (transparent) return 0;
  return static_cast<std::uint8_t>(15 - d / kOpaqueGreyStep);
}

void greyRow(const RowIn& in, RowOffsets offsets, std::size_t width, std::uint8_t* out) {
  const bool masking = in.alpha != nullptr;
  std::size_t col = 0;
  for (; col + 2 <= width; col += 2) {
    const std::uint8_t high = greyLevel(in.bgr + 3 * col, offsets.even, masking, in.transparent(col));
    const std::uint8_t low = greyLevel(in.bgr + 3 * col + 3, offsets.odd, masking, in.transparent(col + 1));
    *out++ = static_cast<std::uint8_t>(high << 4 | low);
  }
  // An odd final pixel fills the high nibble of one more byte.
  if (col < width)
    *out = static_cast<std::uint8_t>(greyLevel(in.bgr + 3 * col, offsets.even, masking, in.transparent(col))
                                     << 4);
}

// The colour cube's index (kCube) of the levels (offset + 255 - value) / 51, split into one
// term per channel for each offset.
struct CubeTerms {
  std::array<std::uint8_t, 256> red, green, blue;
};

constexpr CubeTerms cubeTerms(std::int32_t offset) {
  CubeTerms t{};
  for (std::int32_t v = 0; v < 256; ++v) {
    const std::int32_t level = (offset + 255 - v) / kCubeStep;
    t.red[std::size_t(v)] = static_cast<std::uint8_t>(kCube.redStride * level);
    t.green[std::size_t(v)] = static_cast<std::uint8_t>(kCube.greenStride * level);
    t.blue[std::size_t(v)] = static_cast<std::uint8_t>(
        kCube.blueStride * level + (level >= kCube.upperBlueLevel ? kCube.upperBlueBase : 0));
  }
  return t;
}

// Terms for the offsets of kCubeDither in order 0, 26, 38, 13, then the rounding 25.
constexpr std::array<CubeTerms, 5> kCubeTerms = {cubeTerms(0), cubeTerms(26), cubeTerms(38), cubeTerms(13),
                                                 cubeTerms(25)};

[[nodiscard]] const CubeTerms& termsFor(std::int32_t offset) {
  switch (offset) {
    case 0:
      return kCubeTerms[0];
    case 26:
      return kCubeTerms[1];
    case 38:
      return kCubeTerms[2];
    case 13:
      return kCubeTerms[3];
    default:
      assert(offset == kCubeDither.rounding);
      return kCubeTerms[4];
  }
}

[[nodiscard]] std::uint8_t cubeIndex(const CubeTerms& t, const std::uint8_t* bgr) {
  return static_cast<std::uint8_t>(t.red[bgr[2]] + t.green[bgr[1]] + t.blue[bgr[0]]);
}

// Pixels in pairs, even column then odd, each with its own terms.
template <bool Masking>
void cubePairs(const RowIn& in, const CubeTerms& even, const CubeTerms& odd, std::size_t width,
               std::uint8_t* out) {
  const auto finish = [&](std::uint8_t index, std::size_t col) -> std::uint8_t {
    if constexpr (Masking) return in.alpha[col] < in.threshold ? 0 : static_cast<std::uint8_t>(~index);
    return index;
  };
  std::size_t col = 0;
  for (; col + 2 <= width; col += 2) {
    const std::uint8_t first = cubeIndex(even, in.bgr + 3 * col);
    const std::uint8_t second = cubeIndex(odd, in.bgr + 3 * col + 3);
    out[col] = finish(first, col);
    out[col + 1] = finish(second, col + 1);
  }
  if (col < width) out[col] = finish(cubeIndex(even, in.bgr + 3 * col), col);
}

void cubeRow(const RowIn& in, RowOffsets offsets, std::size_t width, std::uint8_t* out) {
  const CubeTerms& even = termsFor(offsets.even);
  const CubeTerms& odd = termsFor(offsets.odd);
  if (in.alpha == nullptr) {
    cubePairs<false>(in, even, odd, width, out);
  } else {
    cubePairs<true>(in, even, odd, width, out);
  }
}

[[nodiscard]] std::uint16_t rgb565(const std::uint8_t* bgr, std::int32_t offset) {
  const std::int32_t red = std::min((bgr[2] + 2 * offset) >> 3, 31);
  const std::int32_t green = std::min((bgr[1] + offset) >> 2, 63);
  const std::int32_t blue = std::min((bgr[0] + 2 * offset) >> 3, 31);
  return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

void rgb565Row(const RowIn& in, RowOffsets offsets, std::size_t width, std::uint8_t* out) {
  for (std::size_t col = 0; col < width; ++col) {
    std::uint16_t value = rgb565(in.bgr + 3 * col, (col & 1) == 0 ? offsets.even : offsets.odd);
    if (in.alpha != nullptr) {
      if (in.transparent(col)) {
        value = 0;
      } else if (value == 0) {
        value = 1;  // 0 is reserved for transparency
      }
    }
    out[2 * col] = static_cast<std::uint8_t>(value >> 8);
    out[2 * col + 1] = static_cast<std::uint8_t>(value);
  }
}

[[nodiscard]] std::size_t outputRowBytes(std::uint8_t method, std::size_t width) {
  if (method == kMethodGrey4) return (width + 1) / 2;
  return (method == kMethodColour8 ? 1 : 2) * width;
}

[[nodiscard]] bool validRequest(const PixelParams& p) {
  bool holds = p.width >= 0 && p.height >= 0;
  if (holds) {
    const auto pixels = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    const std::size_t out =
        outputRowBytes(p.method, static_cast<std::size_t>(p.width)) * static_cast<std::size_t>(p.height);
    const std::less<const std::uint8_t*> before;
    const bool overlapping = before(p.source.data(), p.dest.data() + p.dest.size()) &&
                             before(p.dest.data(), p.source.data() + p.source.size());
    holds = p.source.size() >= 3 * pixels && (p.threshold == 0 || p.alpha.size() >= pixels) &&
            p.dest.size() >= out && (!overlapping || !before(p.source.data(), p.dest.data()));
  }
  assert(holds && "convertPixels: caller contract broken");
  return holds;
}

}  // namespace

int convertPixels(PixelParams& params) {
  if (params.method < kMethodGrey4 || params.method > kMethodColour16) return 0;
  if (!validRequest(params)) return 0;
  const auto width = static_cast<std::size_t>(params.width);
  const auto height = static_cast<std::size_t>(params.height);
  const std::size_t outRow = outputRowBytes(params.method, width);
  const bool masking = params.threshold != 0;
  const DitherTable& table = params.method == kMethodGrey4     ? kGreyDither
                             : params.method == kMethodColour8 ? kCubeDither
                                                               : kRgb565Dither;
  const auto convertRow = params.method == kMethodGrey4     ? greyRow
                          : params.method == kMethodColour8 ? cubeRow
                                                            : rgb565Row;
  for (std::size_t row = 0; row < height; ++row) {
    const RowIn in{params.source.data() + 3 * width * row,
                   masking ? params.alpha.data() + width * row : nullptr, params.threshold};
    convertRow(in, rowOffsets(table, params.dither, row), width, params.dest.data() + outRow * row);
  }
  if (params.method == kMethodGrey4) params.width = static_cast<std::int32_t>(outRow);
  return 0;
}

}  // namespace vurovaz

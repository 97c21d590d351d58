// Each pixel's three bytes (and its alpha byte) are read before its output is written, and the
// output never overtakes the input (half a byte, one or two bytes written per three read), so dest
// may be the same buffer as source. The loops run a row at a time with the row's two dither
// offsets fixed, and the colour cube's levels come from tables. Rows of four-byte pixels, as the
// image conversion gives them, also have vector loops: the channels of 8 or 16 pixels in 16- or
// 32-bit lanes take the same integer steps as one pixel does, so they give the same bytes.
#include "imaging/pixels.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace vurovaz {
namespace {

// Offsets added before quantising: [row parity][column parity] when dithering, else a rounding.
struct DitherTable {
  // Indexed by the low bit of the row, then the low bit of the column, so the 2 x 2 pattern
  // repeats over the picture.
  std::int32_t ordered[2][2];
  std::int32_t rounding;
};
// Without masking one grey step is 0x100000, so the four offsets are 0, 1/2, 3/4 and 1/4 of a
// step, and the rounding is exactly half a step.
constexpr DitherTable kGreyDither = {{{0, 0x80000}, {0xC0000, 0x40000}}, 0x80000};  // luminance x 65536
// These are about 0, 1/2, 3/4 and 1/4 of the cube step 51. They are added to 255 - value, so a
// larger offset pushes towards a higher, darker level. termsFor and kCubeTerms list the same
// numbers, and the check of kReciprocalOfCubeStep uses the largest, 38: change them together.
constexpr DitherTable kCubeDither = {{{0, 26}, {38, 13}}, 25};                      // 8-bit levels
// Sized for green, which drops two bits (a step of 4). Red and blue drop three bits, so rgb565
// doubles the offset for them.
constexpr DitherTable kRgb565Dither = {{{0, 1}, {3, 2}}, 2};                        // 8-bit levels

// greyLevel clamps to this before quantising. White plus the largest offset is 0x10B0000, and
// shifted by 20 that gives 16, which would make the level 15 - 16 = -1.
constexpr std::int32_t kFullLuminance = 0xFF0000;   // 255 x 65536
// The largest quotient is 255 / 18 = 14, so opaque pixels get levels 15 down to 1 and level 0 is
// left for transparent ones.
constexpr std::int32_t kOpaqueGreyStep = 0x120000;  // 18 luminance units: fifteen opaque levels
constexpr std::int32_t kCubeStep = 51;              // 255 / 5

// Luminance weights of 65536 (0.299, 0.587, 0.114).
struct LumaWeights {
  std::int32_t red, green, blue;
};
constexpr LumaWeights kLuma = {19595, 38470, 7471};
// With weights that sum to exactly 65536, a grey pixel of value v has luminance v x 65536, so
// white meets kFullLuminance exactly.
static_assert(kLuma.red + kLuma.green + kLuma.blue == 65536);

// The colour cube's index from the channel levels 0 to 5: red steps by 18, blue by 6, green by
// 1, and blue levels from 3 lie 90 entries further on (past all 18 x 5 lower entries).
struct CubeLayout {
  std::int32_t redStride, greenStride, blueStride;
  std::int32_t upperBlueLevel, upperBlueBase;
};
// Levels (red 5, green 5, blue 5) give 90 + 5 + 30 + 90 = 215, the highest index; the 216
// combinations fill 0 to 215 without gaps or duplicates.
constexpr CubeLayout kCube = {18, 1, 6, 3, 90};

// The offsets of one row: for even and odd columns.
struct RowOffsets {
  std::int32_t even, odd;
};

// Any nonzero dither selects the ordered pattern. With 0 both columns get the same rounding, so
// the row number no longer matters.
[[nodiscard]] RowOffsets rowOffsets(const DitherTable& table, std::uint8_t dither, std::size_t row) {
  if (dither == 0) return {table.rounding, table.rounding};
  return {table.ordered[row & 1][0], table.ordered[row & 1][1]};
}

// What a row's conversion reads: pixels of Stride bytes starting blue, green, red and, when
// masking, alpha bytes: a plane of their own for three-byte pixels, the fourth byte of four.
template <std::size_t Stride>
struct RowIn {
  // The pixel type also decides where alpha lies, so another stride would need its own rule in
  // transparent().
  static_assert(Stride == 3 || Stride == 4);
  const std::uint8_t* bgr;
  const std::uint8_t* alpha;  // nullptr without masking; bgr + 3 for four-byte pixels
  std::uint8_t threshold;

  [[nodiscard]] const std::uint8_t* pixel(std::size_t col) const { return bgr + Stride * col; }
  // The comparison is strict: a pixel whose alpha equals the threshold is opaque. The index steps
  // by 4 when alpha is the fourth byte of each pixel and by 1 when it is a separate plane.
  [[nodiscard]] bool transparent(std::size_t col) const {
    return alpha != nullptr && alpha[(Stride == 4 ? 4 : 1) * col] < threshold;
  }
};

// Returns a level from 0 (lightest) to 15 (darkest). Grey 128 with the rounding offset makes d =
// 0x880000: without masking that is 15 - 8 = 7, and for an opaque pixel with masking 15 - 7 = 8,
// because the masked steps are wider.
[[nodiscard]] std::uint8_t greyLevel(const std::uint8_t* bgr, std::int32_t offset, bool masking,
                                     bool transparent) {
  // The largest sum is 0x10B0000, far inside 32 bits, so the clamp can follow the addition.
  std::int32_t d = kLuma.red * bgr[2] + kLuma.green * bgr[1] + kLuma.blue * bgr[0] + offset;
  if (d > kFullLuminance) d = kFullLuminance;
  if (!masking) return static_cast<std::uint8_t>(15 - (d >> 20));
  // Tested ahead of the opaque formula, whose results start at 1, so a masked 0 can only mean
  // transparent.
  if (transparent) return 0;
  return static_cast<std::uint8_t>(15 - d / kOpaqueGreyStep);
}

// Packs two pixels into a byte, the even column in the high nibble. A width of 5 writes 3 bytes,
// the last with a zero low nibble; a width of 0 writes nothing.
template <std::size_t Stride>
void greyRow(const RowIn<Stride>& in, RowOffsets offsets, std::size_t width, std::uint8_t* out) {
  const bool masking = in.alpha != nullptr;
  std::size_t col = 0;
  // Written as col + 2 <= width because width - 2 would wrap round for widths 0 and 1.
  for (; col + 2 <= width; col += 2) {
    const std::uint8_t high = greyLevel(in.pixel(col), offsets.even, masking, in.transparent(col));
    const std::uint8_t low = greyLevel(in.pixel(col + 1), offsets.odd, masking, in.transparent(col + 1));
    *out++ = static_cast<std::uint8_t>(high << 4 | low);
  }
  // An odd final pixel fills the high nibble of one more byte.
  if (col < width)
    *out =
        static_cast<std::uint8_t>(greyLevel(in.pixel(col), offsets.even, masking, in.transparent(col)) << 4);
}

// The colour cube's index (kCube) of the levels (offset + 255 - value) / 51, split into one
// term per channel for each offset.
struct CubeTerms {
  // Each entry already includes its channel's stride, so three lookups and two additions give the
  // index. The largest terms are 90, 5 and 120, which fit a byte, as does their sum.
  std::array<std::uint8_t, 256> red, green, blue;
};

// Evaluated at compile time for kCubeTerms. With offset 25 and value 128 the level is 152 / 51 =
// 2, so the terms are red 36, green 2 and blue 12, and a grey pixel of 128 gets index 50. Blue
// value 100 gives level 3 and so the term 18 + 90 = 108.
constexpr CubeTerms cubeTerms(std::int32_t offset) {
  CubeTerms t{};
  for (std::int32_t v = 0; v < 256; ++v) {
    // Subtracting from 255 makes level 0 the full channel and 5 the dark end. The largest
    // numerator, 38 + 255 = 293, still divides to 5, so no clamp is needed.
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

// Maps an offset to its table by the order in which kCubeTerms was built; reordering one without
// the other would silently swap dither patterns.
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
      // Where assertions are compiled out, any offset not listed above takes the rounding table.
      assert(offset == kCubeDither.rounding);
      return kCubeTerms[4];
  }
}

[[nodiscard]] std::uint8_t cubeIndex(const CubeTerms& t, const std::uint8_t* bgr) {
  return static_cast<std::uint8_t>(t.red[bgr[2]] + t.green[bgr[1]] + t.blue[bgr[0]]);
}

// Pixels in pairs, even column then odd, each with its own terms.
template <bool Masking, std::size_t Stride>
void cubePairs(const RowIn<Stride>& in, const CubeTerms& even, const CubeTerms& odd, std::size_t width,
               std::uint8_t* out) {
  // With masking an opaque index is complemented: 0 to 215 become 255 down to 40, so no opaque
  // pixel can produce the 0 that marks transparency. Without masking the index is stored as it is.
  const auto finish = [&](std::uint8_t index, std::size_t col) -> std::uint8_t {
    if constexpr (Masking) return in.transparent(col) ? 0 : static_cast<std::uint8_t>(~index);
    return index;
  };
  std::size_t col = 0;
  for (; col + 2 <= width; col += 2) {
    const std::uint8_t first = cubeIndex(even, in.pixel(col));
    const std::uint8_t second = cubeIndex(odd, in.pixel(col + 1));
    out[col] = finish(first, col);
    out[col + 1] = finish(second, col + 1);
  }
  // A last pixel without a partner has an even column, hence the even terms.
  if (col < width) out[col] = finish(cubeIndex(even, in.pixel(col)), col);
}

template <std::size_t Stride>
void cubeRow(const RowIn<Stride>& in, RowOffsets offsets, std::size_t width, std::uint8_t* out) {
  // Both tables are looked up once per row, as the offsets change only with the row.
  const CubeTerms& even = termsFor(offsets.even);
  const CubeTerms& odd = termsFor(offsets.odd);
  // The masking choice is made here, as a template argument, so the pixel loop of an unmasked row
  // contains no transparency test.
  if (in.alpha == nullptr) {
    cubePairs<false>(in, even, odd, width, out);
  } else {
    cubePairs<true>(in, even, odd, width, out);
  }
}

// Adds the offset and drops the low bits of each channel. The limits 31 and 63 are needed near
// white: with offset 2, red 255 gives (255 + 4) >> 3 = 32 and green 255 gives (255 + 2) >> 2 = 64,
// which would spill into the neighbouring field or out of the value.
[[nodiscard]] std::uint16_t rgb565(const std::uint8_t* bgr, std::int32_t offset) {
  const std::int32_t red = std::min((bgr[2] + 2 * offset) >> 3, 31);
  const std::int32_t green = std::min((bgr[1] + offset) >> 2, 63);
  const std::int32_t blue = std::min((bgr[0] + 2 * offset) >> 3, 31);
  return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

template <std::size_t Stride>
void rgb565Row(const RowIn<Stride>& in, RowOffsets offsets, std::size_t width, std::uint8_t* out) {
  for (std::size_t col = 0; col < width; ++col) {
    std::uint16_t value = rgb565(in.pixel(col), (col & 1) == 0 ? offsets.even : offsets.odd);
    if (in.alpha != nullptr) {
      // An opaque pixel that quantises to 0 becomes 1, the lowest blue bit, while a transparent
      // one keeps 0. Without masking black stays 0.
      if (in.transparent(col)) {
        value = 0;
      } else if (value == 0) {
        value = 1;  // 0 is reserved for transparency
      }
    }
    // The high byte goes first whatever the byte order of the machine; the vector loops swap bytes
    // to match.
    out[2 * col] = static_cast<std::uint8_t>(value >> 8);
    out[2 * col + 1] = static_cast<std::uint8_t>(value);
  }
}

// A method that is neither of the two named gets the 16-bit table, so callers must have rejected
// unknown methods first.
[[nodiscard]] const DitherTable& ditherTable(std::uint8_t method) {
  return method == kMethodGrey4 ? kGreyDither : method == kMethodColour8 ? kCubeDither : kRgb565Dither;
}

// The vector loops below take the same steps in lanes; two of them stand for divisions.
// (x x 1286) >> 16 is x / 51 for every x the cube levels meet (offset + 255 - value), and
// (x x 3641) >> 16 is x / 18 for every luminance x 65536 / 65536 that is not clamped away.
constexpr std::uint16_t kReciprocalOfCubeStep = 1286;
constexpr std::uint16_t kReciprocalOfGreyStep = 3641;

// Tries every x up to largest at compile time, so a reciprocal that is wrong for even one value
// stops the build instead of changing a few pixels.
constexpr bool reciprocalDivides(std::uint32_t reciprocal, std::uint32_t divisor, std::uint32_t largest) {
  for (std::uint32_t x = 0; x <= largest; ++x)
    if (((x * reciprocal) >> 16) != x / divisor) return false;
  return true;
}
// 38 is the largest offset in kCubeDither. At the edge of a step, 255 x 1286 >> 16 is 5 and 254 x
// 1286 >> 16 is 4, the same as dividing by 51.
static_assert(reciprocalDivides(kReciprocalOfCubeStep, kCubeStep, 38 + 255));
// Only the upper 16 bits of the luminance need testing: the step is 18 x 65536, so dividing the
// whole value by it equals dividing its upper part by 18. For example 252 x 3641 >> 16 is 14.
static_assert(reciprocalDivides(kReciprocalOfGreyStep, kOpaqueGreyStep >> 16, kFullLuminance >> 16));
// G x 38470 does not fit a signed 16-bit multiplier: G x (38470 - 65536) + (G << 16) does.
constexpr std::int16_t kGreenLessOne = kLuma.green - 65536;
// Red and blue weights go into the signed 16-bit multiply-add unchanged, so they must stay below
// 32768.
static_assert(kLuma.red < 32768 && kLuma.blue < 32768);

// The loops' view of one row of four-byte pixels. Each converts the longest start of the row
// that fills whole vectors and returns how many pixels that was: an even number, so the
// pixel-by-pixel loop finishes the row with the same column parity and on a whole byte.
struct BgraRow {
  const std::uint8_t* bgra;
  std::size_t width;
  // Valid only when bgra points at an even column, since the lanes start with the even offset.
  RowOffsets offsets;
  std::uint8_t threshold;  // 0: no transparency
  // Where the output of the first pixel goes. The loops store only bytes of pixels they have
  // converted, never past the row's output.
  std::uint8_t* out;
};

using BgraRowLoop = std::size_t (*)(const BgraRow&);

#if defined(__SSE2__)

// Unaligned load of four pixels; rows may start at any address.
[[nodiscard]] __m128i load128(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Eight pixels' channels, one 16-bit lane each, in column order.
struct Lanes128 {
  __m128i blue, green, red, alpha;
};

// Reads 32 bytes. In a 32-bit lane blue is the lowest byte and alpha the highest, so shifts of 0,
// 8, 16 and 24 isolate the channels. Each value is at most 255, so the signed saturation of the
// packing never changes one.
[[nodiscard]] Lanes128 lanesOf(const std::uint8_t* bgra) {
  const __m128i a = load128(bgra), b = load128(bgra + 16);
  const __m128i byte = _mm_set1_epi32(0xFF);
  return {
      _mm_packs_epi32(_mm_and_si128(a, byte), _mm_and_si128(b, byte)),
      _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 8), byte), _mm_and_si128(_mm_srli_epi32(b, 8), byte)),
      _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 16), byte), _mm_and_si128(_mm_srli_epi32(b, 16), byte)),
      _mm_packs_epi32(_mm_srli_epi32(a, 24), _mm_srli_epi32(b, 24))};
}

// Two 16-bit values, even column's low, as the 32 bits that repeat across the lanes.
[[nodiscard]] std::int32_t pairOf16(std::int32_t even, std::int32_t odd) {
  // The mask on even matters when it is negative, as kGreenLessOne is: its sign bits would
  // otherwise overwrite the odd half. pairOf16(-27066, 0) is 0x00009646.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(even & 0xFFFF) | static_cast<std::uint32_t>(odd)
                                                                                   << 16);
}

[[nodiscard]] __m128i alternating16(std::int32_t even, std::int32_t odd) {
  return _mm_set1_epi32(pairOf16(even, odd));
}

// Vector form of cubePairs without tables: it computes the levels and strides in the lanes.
// Returns the largest multiple of 8 that fits the width.
std::size_t cubeRowSse2(const BgraRow& row) {
  // Holds offset + 255 for each column parity. Subtracting a channel value leaves 0 to 293, never
  // negative, which the unsigned multiply below relies on.
  const __m128i top = alternating16(row.offsets.even + 255, row.offsets.odd + 255);
  const __m128i reciprocal = _mm_set1_epi16(static_cast<std::int16_t>(kReciprocalOfCubeStep));
  const __m128i threshold = _mm_set1_epi16(row.threshold);
  std::size_t col = 0;
  for (; col + 8 <= row.width; col += 8) {
    const Lanes128 px = lanesOf(row.bgra + 4 * col);
    // The high half of the 32-bit product is the shift by 16, so each lane now holds a level from
    // 0 to 5.
    const __m128i red = _mm_mulhi_epu16(_mm_sub_epi16(top, px.red), reciprocal);
    const __m128i green = _mm_mulhi_epu16(_mm_sub_epi16(top, px.green), reciprocal);
    const __m128i blue = _mm_mulhi_epu16(_mm_sub_epi16(top, px.blue), reciprocal);
    // The comparison gives all ones where the blue level is 3 or more, and the AND turns that into
    // 90 or 0.
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(blue, _mm_set1_epi16(kCube.upperBlueLevel - 1)),
                                        _mm_set1_epi16(kCube.upperBlueBase));
    __m128i index =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(red, _mm_set1_epi16(kCube.redStride)), green),
                      _mm_add_epi16(_mm_mullo_epi16(blue, _mm_set1_epi16(kCube.blueStride)), upper));
    // XOR with 0xFF is the 8-bit complement; a full 16-bit one would set the upper byte and be
    // saturated wrongly by the packing. The AND-NOT then clears lanes whose alpha is below the
    // threshold. Signed comparison is enough, as both sides are at most 255.
    if (row.threshold != 0)
      index =
          _mm_andnot_si128(_mm_cmpgt_epi16(threshold, px.alpha), _mm_xor_si128(index, _mm_set1_epi16(0xFF)));
    // Packing leaves the eight results in the low half, and only those 8 bytes are stored.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row.out + col), _mm_packus_epi16(index, index));
  }
  return col;
}

// Vector form of rgb565Row, eight pixels to 16 output bytes.
std::size_t rgb565RowSse2(const BgraRow& row) {
  const __m128i once = alternating16(row.offsets.even, row.offsets.odd);
  // Red and blue take the offset twice, green once, as in rgb565.
  const __m128i twice = _mm_add_epi16(once, once);
  const __m128i threshold = _mm_set1_epi16(row.threshold);
  std::size_t col = 0;
  for (; col + 8 <= row.width; col += 8) {
    const Lanes128 px = lanesOf(row.bgra + 4 * col);
    const __m128i red = _mm_min_epi16(_mm_srli_epi16(_mm_add_epi16(px.red, twice), 3), _mm_set1_epi16(31));
    const __m128i green = _mm_min_epi16(_mm_srli_epi16(_mm_add_epi16(px.green, once), 2), _mm_set1_epi16(63));
    const __m128i blue = _mm_min_epi16(_mm_srli_epi16(_mm_add_epi16(px.blue, twice), 3), _mm_set1_epi16(31));
    // Red shifted by 11 can set the lane's sign bit; from here on only bit operations and an
    // equality test touch the value, so the sign does not matter.
    __m128i value = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 11), _mm_slli_epi16(green, 5)), blue);
    if (row.threshold != 0) {
      // The order matters: zeros become 1 first and transparent lanes are cleared afterwards. The
      // other way round, transparent pixels would come out as 1.
      value =
          _mm_or_si128(value, _mm_and_si128(_mm_cmpeq_epi16(value, _mm_setzero_si128()), _mm_set1_epi16(1)));
      value = _mm_andnot_si128(_mm_cmpgt_epi16(threshold, px.alpha), value);
    }
    // Lanes are stored low byte first, so the two bytes are swapped to put the high byte first.
    const __m128i highFirst = _mm_or_si128(_mm_slli_epi16(value, 8), _mm_srli_epi16(value, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row.out + 2 * col), highFirst);
  }
  return col;
}

// The grey levels of four pixels, one 32-bit lane each.
[[nodiscard]] __m128i greyLevels4(__m128i px, __m128i offsets, __m128i threshold, bool masking) {
  // Leaves blue in the low and red in the high 16 bits of each pixel, so one multiply-add yields
  // blue x 7471 + red x 19595 as a 32-bit sum.
  const __m128i blueRed = _mm_and_si128(px, _mm_set1_epi16(0xFF));
  // Green lands in the low 16 bits and alpha in the high ones; alpha's weight is 0, so it adds
  // nothing to the luminance.
  const __m128i greenAlpha = _mm_srli_epi16(px, 8);
  __m128i d = _mm_add_epi32(_mm_madd_epi16(blueRed, alternating16(kLuma.blue, kLuma.red)),
                            _mm_madd_epi16(greenAlpha, alternating16(kGreenLessOne, 0)));
  // Green sits at bits 8 to 15, so a shift by 8 makes it G x 65536 and makes good the reduced
  // weight. For G = 255: -6901830 + 16711680 = 9809850, which is 255 x 38470.
  d = _mm_add_epi32(_mm_add_epi32(d, _mm_slli_epi32(_mm_and_si128(px, _mm_set1_epi32(0xFF00)), 8)), offsets);
  const __m128i full = _mm_set1_epi32(kFullLuminance);
  // SSE2 has no 32-bit minimum, so the clamp is a comparison followed by a selection.
  const __m128i over = _mm_cmpgt_epi32(d, full);
  d = _mm_or_si128(_mm_and_si128(over, full), _mm_andnot_si128(over, d));
  const __m128i fifteen = _mm_set1_epi32(15);
  if (!masking) return _mm_sub_epi32(fifteen, _mm_srli_epi32(d, 20));
  // After the shift the luminance is 0 to 255 in the low 16 bits with zeros above, so the 16-bit
  // multiply gives the quotient in the low half and 0 in the high half.
  const __m128i steps = _mm_mulhi_epu16(_mm_srli_epi32(d, 16), _mm_set1_epi32(kReciprocalOfGreyStep));
  return _mm_andnot_si128(_mm_cmpgt_epi32(threshold, _mm_srli_epi32(px, 24)), _mm_sub_epi32(fifteen, steps));
}

// Two pixels' levels (even column in the low lane) as one byte in the low lane of each 64 bits.
[[nodiscard]] __m128i greyPairs(__m128i levels) {
  // Within 64 bits the even level moves up four bits and the odd level comes down from the upper
  // lane; levels 7 and 12 make 0x7C. The mask below removes what is left of the odd level higher
  // up.
  const __m128i pairs = _mm_or_si128(_mm_slli_epi64(levels, 4), _mm_srli_epi64(levels, 32));
  return _mm_and_si128(pairs, _mm_set1_epi64x(0xFF));
}

// Vector form of greyRow: two groups of four pixels make four output bytes.
std::size_t greyRowSse2(const BgraRow& row) {
  const __m128i offsets =
      _mm_setr_epi32(row.offsets.even, row.offsets.odd, row.offsets.even, row.offsets.odd);
  const __m128i threshold = _mm_set1_epi32(row.threshold);
  const bool masking = row.threshold != 0;
  std::size_t col = 0;
  for (; col + 8 <= row.width; col += 8) {
    const __m128i low = greyPairs(greyLevels4(load128(row.bgra + 4 * col), offsets, threshold, masking));
    const __m128i high =
        greyPairs(greyLevels4(load128(row.bgra + 4 * col + 16), offsets, threshold, masking));
    const __m128i words = _mm_packs_epi32(low, high);  // the four bytes in 32-bit lanes
    // Two more narrowings bring the four bytes together in the lowest 32 bits. The values are at
    // most 255, so neither saturates.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
    const auto four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    // Copies exactly four bytes and needs no alignment of the output.
    std::memcpy(row.out + col / 2, &four, 4);
  }
  return col;
}

// The target attribute lets this function use AVX2 whatever the rest is compiled for. The
// processor must support it, which rests on the VectorLevel given to convertBgraRow.
[[nodiscard, gnu::target(VUROVAZ_TARGET_AVX2)]] __m256i load256(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Sixteen pixels' channels, one 16-bit lane each, in the order packing gives: columns 0-3 and
// 8-11 in the low half, 4-7 and 12-15 in the high half. Every lane keeps its column's parity;
// inOrder puts the columns back in order.
struct Lanes256 {
  __m256i blue, green, red, alpha;
};

// The 256-bit packing works on each 128-bit half separately, which is why the columns come out
// interleaved in groups of four.
[[nodiscard, gnu::target(VUROVAZ_TARGET_AVX2)]] Lanes256 lanesOf256(const std::uint8_t* bgra) {
  const __m256i a = load256(bgra), b = load256(bgra + 32);
  const __m256i byte = _mm256_set1_epi32(0xFF);
  return {_mm256_packs_epi32(_mm256_and_si256(a, byte), _mm256_and_si256(b, byte)),
          _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(a, 8), byte),
                             _mm256_and_si256(_mm256_srli_epi32(b, 8), byte)),
          _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(a, 16), byte),
                             _mm256_and_si256(_mm256_srli_epi32(b, 16), byte)),
          _mm256_packs_epi32(_mm256_srli_epi32(a, 24), _mm256_srli_epi32(b, 24))};
}

[[nodiscard, gnu::target(VUROVAZ_TARGET_AVX2)]] __m256i inOrder(__m256i lanes) {
  // 0xD8 picks the 64-bit blocks 0, 2, 1, 3: it swaps the middle two, undoing the interleaving.
  return _mm256_permute4x64_epi64(lanes, 0xD8);
}

// The steps of cubeRowSse2 on sixteen pixels. Offsets can be applied before reordering because
// only column parity matters to them.
[[gnu::target(VUROVAZ_TARGET_AVX2)]] std::size_t cubeRowAvx2(const BgraRow& row) {
  const __m256i top =
      _mm256_broadcastsi128_si256(alternating16(row.offsets.even + 255, row.offsets.odd + 255));
  const __m256i reciprocal = _mm256_set1_epi16(static_cast<std::int16_t>(kReciprocalOfCubeStep));
  const __m256i threshold = _mm256_set1_epi16(row.threshold);
  std::size_t col = 0;
  for (; col + 16 <= row.width; col += 16) {
    const Lanes256 px = lanesOf256(row.bgra + 4 * col);
    const __m256i red = _mm256_mulhi_epu16(_mm256_sub_epi16(top, px.red), reciprocal);
    const __m256i green = _mm256_mulhi_epu16(_mm256_sub_epi16(top, px.green), reciprocal);
    const __m256i blue = _mm256_mulhi_epu16(_mm256_sub_epi16(top, px.blue), reciprocal);
    const __m256i upper =
        _mm256_and_si256(_mm256_cmpgt_epi16(blue, _mm256_set1_epi16(kCube.upperBlueLevel - 1)),
                         _mm256_set1_epi16(kCube.upperBlueBase));
    __m256i index = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(red, _mm256_set1_epi16(kCube.redStride)), green),
        _mm256_add_epi16(_mm256_mullo_epi16(blue, _mm256_set1_epi16(kCube.blueStride)), upper));
    if (row.threshold != 0)
      index = _mm256_andnot_si256(_mm256_cmpgt_epi16(threshold, px.alpha),
                                  _mm256_xor_si256(index, _mm256_set1_epi16(0xFF)));
    // Reordering once, on the finished indices, saves doing it for each channel.
    index = inOrder(index);
    // Packs the two halves as 128-bit vectors, which keeps column order; a 256-bit pack would
    // interleave them again.
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row.out + col), bytes);
  }
  return col;
}

// The steps of rgb565RowSse2 on sixteen pixels. The columns are put back in order only at the
// store.
[[gnu::target(VUROVAZ_TARGET_AVX2)]] std::size_t rgb565RowAvx2(const BgraRow& row) {
  const __m256i once = _mm256_broadcastsi128_si256(alternating16(row.offsets.even, row.offsets.odd));
  const __m256i twice = _mm256_add_epi16(once, once);
  const __m256i threshold = _mm256_set1_epi16(row.threshold);
  std::size_t col = 0;
  for (; col + 16 <= row.width; col += 16) {
    const Lanes256 px = lanesOf256(row.bgra + 4 * col);
    const __m256i red =
        _mm256_min_epi16(_mm256_srli_epi16(_mm256_add_epi16(px.red, twice), 3), _mm256_set1_epi16(31));
    const __m256i green =
        _mm256_min_epi16(_mm256_srli_epi16(_mm256_add_epi16(px.green, once), 2), _mm256_set1_epi16(63));
    const __m256i blue =
        _mm256_min_epi16(_mm256_srli_epi16(_mm256_add_epi16(px.blue, twice), 3), _mm256_set1_epi16(31));
    __m256i value =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(red, 11), _mm256_slli_epi16(green, 5)), blue);
    if (row.threshold != 0) {
      // As in the narrower loop, the replacement of 0 by 1 must come before the clearing of
      // transparent lanes.
      value = _mm256_or_si256(
          value, _mm256_and_si256(_mm256_cmpeq_epi16(value, _mm256_setzero_si256()), _mm256_set1_epi16(1)));
      value = _mm256_andnot_si256(_mm256_cmpgt_epi16(threshold, px.alpha), value);
    }
    const __m256i highFirst = _mm256_or_si256(_mm256_slli_epi16(value, 8), _mm256_srli_epi16(value, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.out + 2 * col), inOrder(highFirst));
  }
  return col;
}

// The steps of greyLevels4 on eight pixels, and the lanes stay in column order since nothing is
// packed here.
[[nodiscard, gnu::target(VUROVAZ_TARGET_AVX2)]] __m256i greyLevels8(__m256i px, __m256i offsets,
                                                                    __m256i threshold, bool masking) {
  const __m256i blueRed = _mm256_and_si256(px, _mm256_set1_epi16(0xFF));
  const __m256i greenAlpha = _mm256_srli_epi16(px, 8);
  const __m256i blueRedWeights = _mm256_broadcastsi128_si256(alternating16(kLuma.blue, kLuma.red));
  const __m256i greenWeights = _mm256_broadcastsi128_si256(alternating16(kGreenLessOne, 0));
  __m256i d = _mm256_add_epi32(_mm256_madd_epi16(blueRed, blueRedWeights),
                               _mm256_madd_epi16(greenAlpha, greenWeights));
  d = _mm256_add_epi32(
      _mm256_add_epi32(d, _mm256_slli_epi32(_mm256_and_si256(px, _mm256_set1_epi32(0xFF00)), 8)), offsets);
  // AVX2 has a signed 32-bit minimum, so no selection is needed.
  d = _mm256_min_epi32(d, _mm256_set1_epi32(kFullLuminance));
  const __m256i fifteen = _mm256_set1_epi32(15);
  if (!masking) return _mm256_sub_epi32(fifteen, _mm256_srli_epi32(d, 20));
  const __m256i steps =
      _mm256_mulhi_epu16(_mm256_srli_epi32(d, 16), _mm256_set1_epi32(kReciprocalOfGreyStep));
  return _mm256_andnot_si256(_mm256_cmpgt_epi32(threshold, _mm256_srli_epi32(px, 24)),
                             _mm256_sub_epi32(fifteen, steps));
}

[[gnu::target(VUROVAZ_TARGET_AVX2)]] std::size_t greyRowAvx2(const BgraRow& row) {
  const __m256i offsets =
      _mm256_setr_epi32(row.offsets.even, row.offsets.odd, row.offsets.even, row.offsets.odd,
                        row.offsets.even, row.offsets.odd, row.offsets.even, row.offsets.odd);
  const __m256i threshold = _mm256_set1_epi32(row.threshold);
  const bool masking = row.threshold != 0;
  // The pair bytes sit in 32-bit lanes 0, 2, 4 and 6.
  const __m256i evenLanes = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  std::size_t col = 0;
  for (; col + 16 <= row.width; col += 16) {
    __m256i pairs[2];
    // Each pass turns eight pixels into four pair bytes and gathers them in the low 128 bits,
    // first half first.
    for (int half = 0; half < 2; ++half) {
      const __m256i levels =
          greyLevels8(load256(row.bgra + 4 * col + 32 * half), offsets, threshold, masking);
      const __m256i bytes =
          _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi64(levels, 4), _mm256_srli_epi64(levels, 32)),
                           _mm256_set1_epi64x(0xFF));
      pairs[half] = _mm256_permutevar8x32_epi32(bytes, evenLanes);
    }
    // Only the low halves carry data, so 128-bit packing is enough and leaves the eight bytes in
    // column order.
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(pairs[0]), _mm256_castsi256_si128(pairs[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row.out + col / 2), _mm_packus_epi16(words, words));
  }
  return col;
}

// GCC 12 warns that the 512-bit shift intrinsics read their own undefined placeholder vector.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Thirty-two pixels' channels in 16-bit lanes, each 128-bit quarter holding four columns of the
// first 16 and four of the next 16, as packing leaves them; inOrder512 puts them in column order.
struct Lanes512 {
  __m512i blue, green, red, alpha;
};

// Reads 128 bytes, the first sixteen pixels into a and the next sixteen into b.
[[nodiscard, gnu::target(VUROVAZ_TARGET_AVX512)]] Lanes512 lanesOf512(const std::uint8_t* bgra) {
  const __m512i a = _mm512_loadu_si512(bgra), b = _mm512_loadu_si512(bgra + 64);
  const __m512i byte = _mm512_set1_epi32(0xFF);
  return {_mm512_packs_epi32(_mm512_and_si512(a, byte), _mm512_and_si512(b, byte)),
          _mm512_packs_epi32(_mm512_and_si512(_mm512_srli_epi32(a, 8), byte),
                             _mm512_and_si512(_mm512_srli_epi32(b, 8), byte)),
          _mm512_packs_epi32(_mm512_and_si512(_mm512_srli_epi32(a, 16), byte),
                             _mm512_and_si512(_mm512_srli_epi32(b, 16), byte)),
          _mm512_packs_epi32(_mm512_srli_epi32(a, 24), _mm512_srli_epi32(b, 24))};
}

[[nodiscard, gnu::target(VUROVAZ_TARGET_AVX512)]] __m512i inOrder512(__m512i lanes) {
  // In each quarter the even-numbered 64-bit block comes from the first sixteen pixels and the
  // odd-numbered one from the next, so all even blocks go first.
  return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), lanes);
}

// The rest of a row from column col on (even), whose output starts outOffset bytes in, for the
// next narrower loop.
[[nodiscard]] BgraRow restOf(const BgraRow& row, std::size_t col, std::size_t outOffset) {
  // The offsets are passed on unchanged, which is right only because col is even. outOffset is
  // separate as the output is col / 2, col or 2 x col bytes in, depending on the method.
  return {row.bgra + 4 * col, row.width - col, row.offsets, row.threshold, row.out + outOffset};
}

// Converts 32 pixels at a time and hands the remainder to the AVX2 loop. A width of 50 gives 32
// here and 16 there, so 48 is returned and two pixels are left to the caller.
[[gnu::target(VUROVAZ_TARGET_AVX512)]] std::size_t cubeRowAvx512(const BgraRow& row) {
  const __m512i top = _mm512_broadcast_i32x4(alternating16(row.offsets.even + 255, row.offsets.odd + 255));
  const __m512i reciprocal = _mm512_set1_epi16(static_cast<std::int16_t>(kReciprocalOfCubeStep));
  const __m512i threshold = _mm512_set1_epi16(row.threshold);
  std::size_t col = 0;
  for (; col + 32 <= row.width; col += 32) {
    const Lanes512 px = lanesOf512(row.bgra + 4 * col);
    const __m512i red = _mm512_mulhi_epu16(_mm512_sub_epi16(top, px.red), reciprocal);
    const __m512i green = _mm512_mulhi_epu16(_mm512_sub_epi16(top, px.green), reciprocal);
    const __m512i blue = _mm512_mulhi_epu16(_mm512_sub_epi16(top, px.blue), reciprocal);
    const __m512i upper =
        _mm512_maskz_mov_epi16(_mm512_cmpgt_epi16_mask(blue, _mm512_set1_epi16(kCube.upperBlueLevel - 1)),
                               _mm512_set1_epi16(kCube.upperBlueBase));
    __m512i index = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(red, _mm512_set1_epi16(kCube.redStride)), green),
        _mm512_add_epi16(_mm512_mullo_epi16(blue, _mm512_set1_epi16(kCube.blueStride)), upper));
    if (row.threshold != 0) {
      // The mask selects opaque lanes, alpha at or above the threshold; the zeroing move below
      // sets the others to 0.
      const __mmask32 opaque = _mm512_cmpge_epu16_mask(px.alpha, threshold);
      index = _mm512_maskz_mov_epi16(opaque, _mm512_xor_si512(index, _mm512_set1_epi16(0xFF)));
    }
    // The narrowing store keeps each lane's low byte, and the indices fit in it.
    _mm512_mask_cvtepi16_storeu_epi8(row.out + col, 0xFFFFFFFF, inOrder512(index));
  }
  return col + cubeRowAvx2(restOf(row, col, col));
}

[[gnu::target(VUROVAZ_TARGET_AVX512)]] std::size_t rgb565RowAvx512(const BgraRow& row) {
  const __m512i once = _mm512_set1_epi32(pairOf16(row.offsets.even, row.offsets.odd));
  const __m512i twice = _mm512_add_epi16(once, once);
  const __m512i threshold = _mm512_set1_epi16(row.threshold);
  std::size_t col = 0;
  for (; col + 32 <= row.width; col += 32) {
    const Lanes512 px = lanesOf512(row.bgra + 4 * col);
    const __m512i red =
        _mm512_min_epi16(_mm512_srli_epi16(_mm512_add_epi16(px.red, twice), 3), _mm512_set1_epi16(31));
    const __m512i green =
        _mm512_min_epi16(_mm512_srli_epi16(_mm512_add_epi16(px.green, once), 2), _mm512_set1_epi16(63));
    const __m512i blue =
        _mm512_min_epi16(_mm512_srli_epi16(_mm512_add_epi16(px.blue, twice), 3), _mm512_set1_epi16(31));
    __m512i value =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(red, 11), _mm512_slli_epi16(green, 5)), blue);
    if (row.threshold != 0) {
      // Zero lanes become 1 before the next step clears the transparent ones, the same order as in
      // rgb565Row.
      value = _mm512_mask_mov_epi16(value, _mm512_cmpeq_epi16_mask(value, _mm512_setzero_si512()),
                                    _mm512_set1_epi16(1));
      value = _mm512_maskz_mov_epi16(_mm512_cmpge_epu16_mask(px.alpha, threshold), value);
    }
    const __m512i highFirst = _mm512_or_si512(_mm512_slli_epi16(value, 8), _mm512_srli_epi16(value, 8));
    _mm512_storeu_si512(row.out + 2 * col, inOrder512(highFirst));
  }
  return col + rgb565RowAvx2(restOf(row, col, 2 * col));
}

// The steps of greyLevels4 on sixteen pixels, with a mask register in place of the AND-NOT for
// transparency.
[[nodiscard, gnu::target(VUROVAZ_TARGET_AVX512)]] __m512i greyLevels16(__m512i px, __m512i offsets,
                                                                       __m512i threshold, bool masking) {
  const __m512i blueRed = _mm512_and_si512(px, _mm512_set1_epi16(0xFF));
  const __m512i greenAlpha = _mm512_srli_epi16(px, 8);
  __m512i d = _mm512_add_epi32(_mm512_madd_epi16(blueRed, _mm512_set1_epi32(pairOf16(kLuma.blue, kLuma.red))),
                               _mm512_madd_epi16(greenAlpha, _mm512_set1_epi32(pairOf16(kGreenLessOne, 0))));
  d = _mm512_add_epi32(
      _mm512_add_epi32(d, _mm512_slli_epi32(_mm512_and_si512(px, _mm512_set1_epi32(0xFF00)), 8)), offsets);
  d = _mm512_min_epi32(d, _mm512_set1_epi32(kFullLuminance));
  const __m512i fifteen = _mm512_set1_epi32(15);
  if (!masking) return _mm512_sub_epi32(fifteen, _mm512_srli_epi32(d, 20));
  const __m512i steps =
      _mm512_mulhi_epu16(_mm512_srli_epi32(d, 16), _mm512_set1_epi32(kReciprocalOfGreyStep));
  return _mm512_maskz_mov_epi32(_mm512_cmpge_epu32_mask(_mm512_srli_epi32(px, 24), threshold),
                                _mm512_sub_epi32(fifteen, steps));
}

[[gnu::target(VUROVAZ_TARGET_AVX512)]] std::size_t greyRowAvx512(const BgraRow& row) {
  // Each 64 bits hold the even column's offset in the low half and the odd one's in the high half.
  // The casts through unsigned keep the parts from overlapping.
  const __m512i offsets = _mm512_set1_epi64(
      static_cast<long long>(std::uint64_t{static_cast<std::uint32_t>(row.offsets.odd)} << 32 |
                             static_cast<std::uint32_t>(row.offsets.even)));
  const __m512i threshold = _mm512_set1_epi32(row.threshold);
  const bool masking = row.threshold != 0;
  std::size_t col = 0;
  for (; col + 16 <= row.width; col += 16) {
    const __m512i levels = greyLevels16(_mm512_loadu_si512(row.bgra + 4 * col), offsets, threshold, masking);
    // Each 64 bits end in the byte of its two pixels, which the narrowing store keeps.
    const __m512i pairs = _mm512_or_si512(_mm512_slli_epi64(levels, 4), _mm512_srli_epi64(levels, 32));
    // Sixteen pixels become eight bytes. The bits above each low byte are dropped by the store, so
    // no masking step is needed first.
    _mm512_mask_cvtepi64_storeu_epi8(row.out + col / 2, 0xFF, pairs);
  }
  return col + greyRowAvx2(restOf(row, col, col / 2));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif  // __SSE2__

// The vector loop of a method at a level; nullptr where there is none.
[[nodiscard]] BgraRowLoop vectorLoop(std::uint8_t method, VectorLevel level) {
#if defined(__SSE2__)
  // Any level other than sse2 gets at least the AVX2 loop, so a level must not be passed on a
  // processor that cannot run it.
  const bool wide = level != VectorLevel::sse2;
  const bool widest = level == VectorLevel::avx512;
  switch (method) {
    case kMethodGrey4:
      return widest ? greyRowAvx512 : wide ? greyRowAvx2 : greyRowSse2;
    case kMethodColour8:
      return widest ? cubeRowAvx512 : wide ? cubeRowAvx2 : cubeRowSse2;
    case kMethodColour16:
      return widest ? rgb565RowAvx512 : wide ? rgb565RowAvx2 : rgb565RowSse2;
    default:
      return nullptr;
  }
#else
  (void)method;
  (void)level;
  // Without SSE2 the level is ignored and convertBgraRow converts the whole row pixel by pixel.
  return nullptr;
#endif
}

// Checks sizes and overlap before anything is written. A violation stops at the assertion where
// those are enabled; otherwise false makes convertPixels leave the buffers untouched.
[[nodiscard]] bool validRequest(const PixelParams& p) {
  // Signs are tested before the casts below, which would turn a negative size into a huge one.
  bool holds = p.width >= 0 && p.height >= 0;
  if (holds) {
    const auto pixels = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    const std::size_t out =
        convertedRowBytes(p.method, static_cast<std::size_t>(p.width)) * static_cast<std::size_t>(p.height);
    // std::less orders pointers into unrelated buffers consistently, which the built-in < does not
    // promise.
    const std::less<const std::uint8_t*> before;
    const bool overlapping = before(p.source.data(), p.dest.data() + p.dest.size()) &&
                             before(p.dest.data(), p.source.data() + p.source.size());
    // The alpha plane is required only when a threshold is set. Overlapping buffers are accepted
    // only if dest starts at or before source; a later start would let an output byte overwrite
    // pixels not yet read.
    holds = p.source.size() >= 3 * pixels && (p.threshold == 0 || p.alpha.size() >= pixels) &&
            p.dest.size() >= out && (!overlapping || !before(p.source.data(), p.dest.data()));
  }
  assert(holds && "convertPixels: caller contract broken");
  return holds;
}

}  // namespace

// Converts a whole picture of three-byte pixels row by row. The result is 0 whether the picture
// was converted or the request refused; an unknown method or a failed check leaves params
// unchanged.
int convertPixels(PixelParams& params) {
  if (params.method < kMethodGrey4 || params.method > kMethodColour16) return 0;
  if (!validRequest(params)) return 0;
  const auto width = static_cast<std::size_t>(params.width);
  const auto height = static_cast<std::size_t>(params.height);
  const std::size_t outRow = convertedRowBytes(params.method, width);
  const bool masking = params.threshold != 0;
  const DitherTable& table = ditherTable(params.method);
  // The row function is chosen once, as the method is the same for the whole picture.
  const auto convertRow = params.method == kMethodGrey4     ? greyRow<3>
                          : params.method == kMethodColour8 ? cubeRow<3>
                                                            : rgb565Row<3>;
  // Rows must run from first to last: when dest shares the source buffer, a later row's output may
  // land on source bytes of rows already read.
  for (std::size_t row = 0; row < height; ++row) {
    // Rows are packed without padding, 3 x width bytes of colour and width bytes of alpha. A null
    // alpha pointer is what tells the row functions not to mask.
    const RowIn<3> in{params.source.data() + 3 * width * row,
                      masking ? params.alpha.data() + width * row : nullptr, params.threshold};
    convertRow(in, rowOffsets(table, params.dither, row), width, params.dest.data() + outRow * row);
  }
  // For this method width changes from pixels to output bytes per row, for example from 5 to 3.
  // Reusing the same params for another conversion requires setting it again.
  if (params.method == kMethodGrey4) params.width = static_cast<std::int32_t>(outRow);
  return 0;
}

// The one place that fixes output row sizes; validRequest, convertPixels and the assertion in
// convertBgraRow all use it. An unknown method gives 0.
std::size_t convertedRowBytes(std::uint8_t method, std::size_t width) {
  switch (method) {
    case kMethodGrey4:
      // Rounded up, so an odd last pixel still gets its byte.
      return (width + 1) / 2;
    case kMethodColour8:
      return width;
    case kMethodColour16:
      return 2 * width;
    default:
      return 0;
  }
}

// Converts one row of four-byte pixels: the vector loop takes as much as it can and the pixel loop
// finishes. The row number serves only to choose the dither offsets, so rows can be converted in
// any order if their buffers are separate.
void convertBgraRow(const PixelFormat& format, std::span<const std::uint8_t> bgra, std::size_t row,
                    std::span<std::uint8_t> out, VectorLevel level) {
  if (format.method < kMethodGrey4 || format.method > kMethodColour16) return;
  // The width comes from the span's size; a remainder of fewer than four bytes is ignored.
  const std::size_t width = bgra.size() / 4;
  assert(out.size() >= convertedRowBytes(format.method, width));
  const RowOffsets offsets = rowOffsets(ditherTable(format.method), format.dither, row);
  // Stays 0 when there is no vector loop, and the code below then handles the full row.
  std::size_t done = 0;
  if (const BgraRowLoop loop = vectorLoop(format.method, level))
    done = loop({bgra.data(), width, offsets, format.threshold, out.data()});
  const std::uint8_t* rest = bgra.data() + 4 * done;
  // rest + 3 is the alpha byte of the first remaining pixel. Threshold 0 turns masking off, as it
  // does in the vector loops.
  const RowIn<4> in{rest, format.threshold != 0 ? rest + 3 : nullptr, format.threshold};
  const std::size_t left = width - done;
  switch (format.method) {
    case kMethodGrey4:
      // An even done ends on a whole byte. A width of 21 with the SSE2 loop has 16 pixels done in
      // 8 bytes, and the 5 left fill 3 more, 11 in all.
      greyRow(in, offsets, left, out.data() + done / 2);
      break;
    case kMethodColour8:
      cubeRow(in, offsets, left, out.data() + done);
      break;
    default:
      rgb565Row(in, offsets, left, out.data() + 2 * done);
      break;
  }
}

}  // namespace vurovaz

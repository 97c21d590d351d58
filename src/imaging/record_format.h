// Layout of the handheld's image records: the format byte, the two headers, the token ranges of
// the three coding methods and the tables from which writer and reader build the same 256 back
// offsets. The handheld reads these records, so every value here is fixed to the byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vurovaz::record_format {

// The format byte: method in the low nibble, pixel depth above it, wide screen in bit 7.
inline constexpr std::uint8_t kMethodMask = 0x0F;
inline constexpr std::uint8_t kDepthMask = 0x70;
inline constexpr std::uint8_t kDepth16 = 0x20;   // 16-bit colour: two-byte units in Type3
inline constexpr std::uint8_t kWideMask = 0x80;  // Type2 rows of 320 bytes instead of 160
inline constexpr std::uint8_t kType0 = 0;        // stored
inline constexpr std::uint8_t kType1 = 1;        // run-length
inline constexpr std::uint8_t kType2 = 2;        // byte LZ over a fixed dictionary
inline constexpr std::uint8_t kType3 = 3;        // unit LZ over offsets built from the width

// The format byte of the records a screen mode writes: Type3 over the mode code, whose depth and
// wide-screen bits are the format byte's.
[[nodiscard]] constexpr std::uint8_t recordFormatFor(std::uint32_t modeCode) noexcept {
  return static_cast<std::uint8_t>(modeCode + kType3);
}

// Header of Type0, Type1 and Type2: format, width / 2, height (each its low 8 bits).
inline constexpr std::size_t kShortHeaderSize = 3;  // bytes
inline constexpr std::size_t kShortWidthByte = 1;
inline constexpr std::size_t kShortHeightByte = 2;
// Header of Type3: format, data offset, width / 2, height, extraValue / 2, extraByte.
inline constexpr std::size_t kType3HeaderSize = 6;  // bytes, also the value of the data offset
inline constexpr std::size_t kType3DataOffsetByte = 1;
inline constexpr std::size_t kType3WidthByte = 2;
inline constexpr std::size_t kType3HeightByte = 3;
inline constexpr std::size_t kType3ExtraValueByte = 4;
inline constexpr std::size_t kType3ExtraByte = 5;

// Type1 tokens (bytes).
inline constexpr std::uint8_t kType1LiteralLast = 0x7F;  // 0x00-0x7F: (byte + 1) literal bytes
inline constexpr std::uint8_t kType1RunFirst = 0x80;     // 0x80-0xFD: (byte - 125) copies of one value
inline constexpr std::uint8_t kType1RunLast = 0xFD;
inline constexpr std::uint8_t kType1Reserved = 0xFE;
inline constexpr std::uint8_t kType1End = 0xFF;
inline constexpr std::uint8_t kType1RunBias = 125;
inline constexpr std::size_t kType1MaxLiteral = 128;  // bytes
inline constexpr std::size_t kType1MinRun = 3;        // bytes
inline constexpr std::size_t kType1MaxRun = 128;      // bytes

// Type2 and Type3 tokens (bytes for Type2, units for Type3).
inline constexpr std::uint8_t kType2LiteralLast = 0x1F;   // 0x00-0x1F: (byte + 1) literals, 1 to 32
inline constexpr std::uint8_t kType3LiteralLast = 0x0F;   // 0x00-0x0F: (byte + 1) literals, 1 to 16
inline constexpr std::uint8_t kType3Repeat = 0x10;        // next byte + 3 copies of the previous unit
inline constexpr std::uint8_t kType3ReservedLast = 0x1F;  // 0x11-0x1F are never written
inline constexpr std::uint8_t kShortMatchFirst = 0x20;    // 0x20-0x7F: (byte >> 4) + 1 from entry byte & 15
inline constexpr std::uint8_t kLongMatch = 0x80;     // 0x80-0xFF: (byte & 15) + 3 from the next byte's entry,
                                                     // then (byte >> 4) & 7 literals
inline constexpr std::uint8_t kLongMatchBias = 125;  // first byte = length + 125 with no literals
inline constexpr std::size_t kType2MaxLiteral = 32;
inline constexpr std::size_t kType3MaxLiteral = 16;
inline constexpr std::size_t kMinMatch = 3;
inline constexpr std::size_t kMaxShortMatch = 8;
inline constexpr std::size_t kShortMatchEntries = 16;  // entries a short match can name
inline constexpr std::size_t kMaxLongMatch = 18;
inline constexpr std::size_t kMaxFoldedLiterals = 7;  // literals a long match can carry
inline constexpr std::size_t kRepeatCountBias = 3;
inline constexpr std::size_t kMaxRepeat = 258;  // units of one repeat token

inline constexpr std::int32_t kType2NarrowRow = 160;  // bytes
inline constexpr std::int32_t kType2WideRow = 320;    // bytes

inline constexpr std::size_t kEntries = 256;
using OffsetList = std::array<std::int32_t, kEntries>;  // back offsets in bytes

inline constexpr std::array<std::int32_t, 32> inRowOffsets = {
    -1,  -2,  -3,  -4,  -5,  -6,  -7,  -8,  -9,  -10, -11, -12, -13, -14, -15, -16,
    -18, -20, -22, -24, -26, -28, -30, -32, -34, -36, -38, -40, -42, -44, -46, -48};
inline constexpr std::array<std::int32_t, 32> columnOffsets = {
    22, 20, 18, 16, 14, 12, 10, 8,  7,   6,   5,   4,   3,   2,   1,   0,
    -1, -2, -3, -4, -5, -6, -7, -8, -10, -12, -14, -16, -18, -20, -22, -24};
inline constexpr std::array<std::int32_t, 8> rowSteps = {0, -1, -2, -3, -4, -6, -8, -10};
// Type3 moves the offsets worth a one-byte token into entries 2 to 15 by exchanging entry k with
// entry promotedEntries[k]; positions 0 and 1 are unused.
inline constexpr std::array<std::uint8_t, 16> promotedEntries = {0,  1,  47,  79,  46, 48, 77,  81,
                                                                 44, 50, 110, 112, 83, 75, 143, 141};

[[nodiscard]] constexpr std::int32_t dictionaryEntry(std::size_t entry, std::int32_t rowLength) {
  if (entry < inRowOffsets.size()) return inRowOffsets[entry];
  return rowSteps[entry / 32] * rowLength + columnOffsets[entry % 32];
}

// The Type2 dictionary: the same for every picture with rows of rowBytes (160 or 320).
[[nodiscard]] constexpr OffsetList type2Dictionary(std::int32_t rowBytes) {
  OffsetList list{};
  for (std::size_t i = 0; i < kEntries; ++i) list[i] = dictionaryEntry(i, rowBytes);
  return list;
}

[[nodiscard]] constexpr std::int32_t type2RowBytes(std::uint8_t format) {
  return (format & kWideMask) != 0 ? kType2WideRow : kType2NarrowRow;
}

[[nodiscard]] constexpr std::uint8_t type3Unit(std::uint8_t format) {
  return (format & kDepthMask) == kDepth16 ? 2 : 1;
}

// Type3 offsets in bytes for rows of width units of unit bytes. The entries point backwards only
// for widths of 23 units or more (entry 32 is -width + 22). width * 10 must fit 31 bits.
[[nodiscard]] constexpr OffsetList buildOffsetList(std::int32_t width, std::int32_t unit) {
  OffsetList list{};
  for (std::size_t i = 0; i < kEntries; ++i) list[i] = unit * dictionaryEntry(i, width);
  for (std::size_t k = 2; k < promotedEntries.size(); ++k) {
    const auto other = list[promotedEntries[k]];
    list[promotedEntries[k]] = list[k];
    list[k] = other;
  }
  return list;
}

// Widest row whose offsets fit 32 bits.
inline constexpr std::int32_t kMaxType3Width = 1 << 26;  // units

}  // namespace vurovaz::record_format

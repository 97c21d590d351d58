// Internal to the fast match searches (match_fast.h): where the 256 entries lie in the eight
// windows, and the checks that tell a writer's offset list from any other. Every vector level's
// search reads the same layout.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "imaging/match_reference.h"
#include "imaging/record_format.h"

namespace vurovaz::match_layout {

using namespace record_format;

inline constexpr std::size_t kWindows = 8;       // the position's row and rows 1, 2, 3, 4, 6, 8, 10 above
inline constexpr std::size_t kLanes = 48;        // units per window
inline constexpr std::size_t kFirstEntries = 4;  // tried one by one, before the windows
inline constexpr std::int64_t kInRowBias = 48;   // lane = column + 48 in the position's row
inline constexpr std::int64_t kRowBias = 24;     // lane = column + 24 in the rows above
// With rows this long the windows above end more than 19 units before the position, so no step
// reads a unit the search has not yet passed, and every entry points backwards.
inline constexpr std::int64_t kMinRowUnits = 48;
inline constexpr std::size_t kLocalUnits =
    kLanes + kType2CompareLimit;                                  // a window and the units its steps read
inline constexpr std::size_t kLocalBytes = kLocalUnits * 2 + 48;  // and what a 16-byte step reads past them
inline constexpr std::size_t kFirstSteps = 3;  // units a window lane must agree to be a match at all
inline constexpr std::uint64_t kLaneMask = (std::uint64_t{1} << kLanes) - 1;

struct LaneMap {
  std::array<std::array<std::uint8_t, kLanes>, kWindows> entry{};  // entry of each lane, 0xFF if none
  std::array<std::uint64_t, kWindows> usedBits{};                  // lanes holding an entry, lane j at bit j
  std::array<std::uint16_t, kEntries> place{};                     // window x kLanes + lane of each entry
};

// The entry of the unexchanged list whose offset entry i holds.
constexpr std::size_t unexchanged(std::size_t i, bool exchanged) {
  if (!exchanged) return i;
  if (i >= 2 && i < promotedEntries.size()) return promotedEntries[i];
  for (std::size_t k = 2; k < promotedEntries.size(); ++k) {
    if (promotedEntries[k] == i) return k;
  }
  return i;
}

// Where entries 4 to 255 lie in the windows: entry i of the unexchanged list is column
// dictionaryEntry's column in row step i / 32.
constexpr LaneMap makeLaneMap(bool exchanged) {
  LaneMap map{};
  for (auto& window : map.entry) window.fill(0xFF);
  for (std::size_t i = kFirstEntries; i < kEntries; ++i) {
    const std::size_t s = unexchanged(i, exchanged);
    const std::size_t window = s / 32;
    const std::int64_t column = window == 0 ? inRowOffsets[s] : columnOffsets[s % 32];
    const auto lane = static_cast<std::size_t>(column + (window == 0 ? kInRowBias : kRowBias));
    map.entry[window][lane] = static_cast<std::uint8_t>(i);
    map.usedBits[window] |= std::uint64_t{1} << lane;
    map.place[i] = static_cast<std::uint16_t>(window * kLanes + lane);
  }
  return map;
}

inline constexpr LaneMap kType2Lanes = makeLaneMap(false);
inline constexpr LaneMap kType3Lanes = makeLaneMap(true);

constexpr std::size_t usedLanes(const LaneMap& map) {
  std::size_t n = 0;
  for (const std::uint64_t bits : map.usedBits) n += static_cast<std::size_t>(std::popcount(bits));
  return n;
}
static_assert(usedLanes(kType2Lanes) == kEntries - kFirstEntries, "every window entry in one lane");
static_assert(usedLanes(kType3Lanes) == kEntries - kFirstEntries, "every window entry in one lane");

// One search: the picture, the position and what may agree there.
struct Search {
  std::span<const std::uint8_t> source;
  std::size_t unit = 1;       // bytes per unit
  std::size_t position = 0;   // units
  std::size_t cap = 0;        // most units an entry may agree (entry 0 of Type3 aside)
  std::int64_t rowUnits = 0;  // the rows the offsets were built for
  const LaneMap* lanes = nullptr;
  [[nodiscard]] const std::uint8_t* here() const { return source.data() + position * unit; }
};

// The unit at unit as one number (both bytes, in memory order, for two-byte units), as a vector
// compare of its lanes reads it.
template <std::size_t Unit>
[[nodiscard]] inline std::uint16_t unitValue(const std::uint8_t* unit) {
  if constexpr (Unit == 1) {
    return *unit;
  } else {
    std::uint16_t value;
    std::memcpy(&value, unit, sizeof value);
    return value;
  }
}

// Unit of lane 0 of window w, which may lie before the picture (negative).
[[nodiscard]] constexpr std::int64_t windowBase(std::size_t w, std::int64_t position, std::int64_t rowUnits) {
  return position + (w == 0 ? -kInRowBias : rowSteps[w] * rowUnits - kRowBias);
}

// True when every window starts inside the picture: the common case, read in place.
[[nodiscard]] constexpr bool windowsInside(std::int64_t position, std::int64_t rowUnits) {
  return position >= kInRowBias && position >= -rowSteps[kWindows - 1] * rowUnits + kRowBias;
}

// The windows of one search, by number, and those with a lane still alive, in `order`.
struct Windows {
  const std::uint8_t* units[kWindows];  // lane 0; lane j at units + j x unit
  std::uint64_t alive[kWindows];        // lanes whose entry agrees so far, lane j at bit j
  std::uint8_t order[kWindows];         // the open windows: those with lanes alive
  std::size_t open;                     // (the steps keep them only when the level compacts)
  unsigned withLanes;                   // bit w: window w has lanes alive (the steps keep it
                                        // when the level does not compact), so that nothing reads
                                        // the alive words back as a vector just after they were
                                        // stored one by one
};

// What a window wholly before the picture reads, when every window is compared.
inline constexpr std::array<std::uint8_t, kLocalBytes> kNoUnits{};

// Copies of the windows that start before the picture.
struct LocalWindows {
  alignas(64) std::uint8_t units[kWindows][kLocalBytes];
};

// Agreement maps of one picture, in its search state: for entries 0 to 3, bit q says that unit q
// agrees with the unit the entry names (never for an entry reaching before the picture), so an
// entry's agreement at a position is a shift and a count of ones; a fifth map says where any of
// them agrees three units. Each word of a map is one compare of 64 units.
inline constexpr std::size_t kMaps = kFirstEntries + 1;
inline constexpr std::size_t kAnyMap = kFirstEntries;

struct Agreement {
  const std::uint64_t* words;
  std::size_t stride;  // words per map, one more than the picture needs
  [[nodiscard]] const std::uint64_t* map(std::size_t m) const { return words + m * stride; }
  [[nodiscard]] bool any(std::size_t q) const { return ((map(kAnyMap)[q / 64] >> (q % 64)) & 1) != 0; }
};

[[nodiscard]] constexpr std::size_t agreementStride(std::size_t units) { return units / 64 + 2; }

// The 64 bits of a map from bit q on.
[[nodiscard]] inline std::uint64_t bitsFrom(const std::uint64_t* map, std::size_t q) {
  const std::size_t k = q / 64;
  const unsigned r = q % 64;
  return (map[k] >> r) | ((map[k + 1] << 1) << (63 - r));
}

// Copies a window that starts before the picture, zero where the picture is not.
void copyWindow(const Search& s, std::int64_t base, std::span<std::uint8_t, kLocalBytes> local);

// Where entry e (below 4) starts, or nullptr when it reaches before the picture.
[[nodiscard]] inline const std::uint8_t* firstEntryUnits(const Search& s, const OffsetList& offsets,
                                                         std::size_t e) {
  const std::size_t at = s.position * s.unit;
  const std::int64_t offset = offsets[e];
  // Past the first rows none of them reaches before the picture (the farthest is 2 rows up).
  const bool allInside = at >= static_cast<std::size_t>(2 * s.rowUnits + 4) * s.unit;
  if (!allInside && (offset >= 0 || static_cast<std::size_t>(-offset) > at)) return nullptr;
  return s.here() - static_cast<std::size_t>(-offset);
}

// Rows of the list when it is one buildOffsetList makes for rows of at least 48 units, else 0.
// The writer passes no other list; a few entries that pin the layout tell it from one that is
// not the writer's, without building the whole list at every position.
[[nodiscard]] inline std::int64_t type3RowUnits(const OffsetList& offsets, std::size_t unit) {
  if ((unit != 1 && unit != 2) || offsets[2] >= 0) return 0;
  const std::int64_t u = static_cast<std::int64_t>(unit);
  const std::int64_t w = unit == 1 ? -std::int64_t{offsets[2]} : -std::int64_t{offsets[2]} / 2;
  const bool matches = w >= kMinRowUnits && w <= kMaxType3Width && offsets[2] == -u * w && offsets[0] == -u &&
                       offsets[1] == -2 * u && offsets[16] == -18 * u && offsets[44] == -9 * u &&
                       offsets[32] == u * (22 - w) && offsets[255] == u * (-10 * w - 24);
  return matches ? w : 0;
}

// The same for the Type2 dictionary: its row length in bytes, else 0.
[[nodiscard]] inline std::int64_t type2RowBytes(const OffsetList& offsets) {
  const std::int64_t r = 22 - std::int64_t{offsets[32]};
  const bool matches = r >= kMinRowUnits && r <= kMaxType3Width && offsets[0] == -1 && offsets[15] == -16 &&
                       offsets[16] == -18 && offsets[255] == -10 * r - 24;
  return matches ? r : 0;
}

// The search at position when the list is the writer's for rows the windows take; false when the
// reference search must answer. cap is 0 when nothing is left to agree.
[[nodiscard]] inline bool prepareType2(const SearchPicture& picture, std::size_t position, Search& s) {
  assert(picture.offsets != nullptr && picture.unit == 1);
  const std::int64_t rowBytes = type2RowBytes(*picture.offsets);
  if (rowBytes == 0) return false;
  const std::size_t available = position < picture.source.size() ? picture.source.size() - position : 0;
  s = {picture.source, 1, position, std::min(available, kType2CompareLimit), rowBytes, &kType2Lanes};
  return true;
}

[[nodiscard]] inline bool prepareType3(const SearchPicture& picture, std::size_t position, Search& s) {
  assert(picture.offsets != nullptr && position <= picture.units);
  const std::int64_t rowUnits = type3RowUnits(*picture.offsets, picture.unit);
  if (rowUnits == 0) return false;
  s = {picture.source, picture.unit, position, std::min(picture.units - position, kMaxLongMatch),
       rowUnits,       &kType3Lanes};
  return true;
}

}  // namespace vurovaz::match_layout

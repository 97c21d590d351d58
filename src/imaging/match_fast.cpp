// Why it gives the reference's answers: the reference takes, among the entries that do not
// reach before the picture, the lowest entry of those that agree longest, every entry capped
// (Type2: 19 bytes within the buffer; Type3: entry 0 up to the picture's end, the others 18
// units). Entries 0 to 3 are tried here in the same order with the same caps, so an entry that
// reaches the cap is the answer. The windows then hold entries 4 to 255, each in one lane; a
// lane stays alive while its units agree, so the lanes alive after the last step that kept any
// are those that agree longest among them, and their lowest entry wins unless an entry below 4
// already agreed as far. Only lanes that agree three units, the shortest match a writer codes,
// are followed at all.
#include "imaging/match_fast.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>

#include "imaging/match_fast_layout.h"
#include "imaging/match_fast_levels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vurovaz {

namespace match_layout {

void copyWindow(const Search& s, std::int64_t base, std::span<std::uint8_t, kLocalBytes> local) {
  std::fill(local.begin(), local.end(), std::uint8_t{0});
  const auto sourceUnits = static_cast<std::int64_t>(s.source.size() / s.unit);
  const std::int64_t end = std::min(base + static_cast<std::int64_t>(kLocalUnits), sourceUnits);
  if (end > 0) {
    std::memcpy(local.data() + static_cast<std::size_t>(-base) * s.unit, s.source.data(),
                static_cast<std::size_t>(end) * s.unit);
  }
}

}  // namespace match_layout

#if defined(__SSE2__)

namespace match_sse2 {
namespace {

using namespace match_layout;

constexpr std::size_t kVectors = kLanes / 16;  // 16-lane masks per window

[[nodiscard]] __m128i load(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Leading units that agree, comparing 16 bytes at a time; both ranges lie inside the buffer.
template <std::size_t Unit>
[[nodiscard]] std::size_t agreeing(const std::uint8_t* earlier, const std::uint8_t* here, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const auto equal =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(earlier + i), load(here + i))));
    if (equal != 0xFFFF) return (i + static_cast<std::size_t>(std::countr_one(equal))) / Unit;
  }
  while (i < bytes && earlier[i] == here[i]) ++i;
  return i / Unit;
}

// The same for the caps (19 one-byte or 18 two-byte units), reading 32 or 48 bytes from both
// when the buffer holds them.
template <std::size_t Unit>
[[nodiscard]] std::size_t agreeingShort(const Search& s, const std::uint8_t* earlier,
                                        const std::uint8_t* here, std::size_t bytes) {
  constexpr std::size_t kRead = Unit == 1 ? 32 : 48;
  if (bytes > kRead || here + kRead > s.source.data() + s.source.size())
    return agreeing<Unit>(earlier, here, bytes);
  std::uint64_t equal = 0;
  for (std::size_t v = 0; v < kRead / 16; ++v) {
    const auto bits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(earlier + 16 * v), load(here + 16 * v))));
    equal |= std::uint64_t{bits} << (16 * v);
  }
  return std::min(static_cast<std::size_t>(std::countr_one(equal)), bytes) / Unit;
}

// Entries first to 3 in order. True when one agreed as far as any entry may, so best is final.
template <std::size_t Unit>
[[nodiscard]] bool tryFirstEntries(const Search& s, const OffsetList& offsets, std::size_t first,
                                   Match& best) {
  for (std::size_t e = first; e < kFirstEntries; ++e) {
    const std::uint8_t* earlier = firstEntryUnits(s, offsets, e);
    if (earlier == nullptr) continue;
    const std::size_t count = agreeingShort<Unit>(s, earlier, s.here(), s.cap * Unit);
    if (count > static_cast<std::size_t>(best.length)) {
      best = {static_cast<std::int32_t>(e), static_cast<std::int32_t>(count)};
      if (count == s.cap) return true;
    }
  }
  return false;
}

// The open windows: those with a lane still in play, moved to the front as others drop out.
struct Windows {
  std::size_t open = 0;
  const std::uint8_t* units[kWindows];    // lane 0; lane j at units + j x unit
  std::size_t index[kWindows];            // which of the eight
  __m128i alive[kWindows][kVectors];      // lanes whose entry agrees so far
  std::uint64_t lanes[kWindows];          // the same as bits
  const std::uint8_t* unitsOf[kWindows];  // lane 0 of each of the eight, by index
  const std::uint8_t* start[kWindows];    // 48 bytes: 0xFF for the lanes the search starts with
};

// Copies of the windows that start before the picture, and their starting lanes.
struct LocalWindows {
  alignas(16) std::uint8_t units[kWindows][kLocalBytes];
  alignas(16) std::uint8_t start[kWindows][kLanes];
};

template <std::size_t Unit>
[[nodiscard]] __m128i equalLanes(const std::uint8_t* units, std::size_t v, __m128i value) {
  if constexpr (Unit == 1) {
    return _mm_cmpeq_epi8(load(units + 16 * v), value);
  } else {
    const __m128i low = _mm_cmpeq_epi16(load(units + 32 * v), value);
    const __m128i high = _mm_cmpeq_epi16(load(units + 32 * v + 16), value);
    return _mm_packs_epi16(low, high);
  }
}

template <std::size_t Unit>
[[nodiscard]] __m128i broadcast(const std::uint8_t* unit) {
  const std::uint16_t value = unitValue<Unit>(unit);
  return Unit == 1 ? _mm_set1_epi8(static_cast<char>(value)) : _mm_set1_epi16(static_cast<short>(value));
}

[[nodiscard]] std::uint64_t laneBits(__m128i a0, __m128i a1, __m128i a2) {
  return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(a0))) |
         std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(a1))) << 16 |
         std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(a2))) << 32;
}

// Opens the windows that hold an entry not reaching before the picture. A window that starts
// before the picture is read from a copy, with its lanes before the picture switched off.
template <std::size_t Unit>
void openWindows(const Search& s, Windows& windows, LocalWindows& local) {
  const auto position = static_cast<std::int64_t>(s.position);
  if (windowsInside(position, s.rowUnits)) {
    for (std::size_t w = 0; w < kWindows; ++w) {
      const std::int64_t base = windowBase(w, position, s.rowUnits);
      windows.units[w] = windows.unitsOf[w] = s.source.data() + static_cast<std::size_t>(base) * Unit;
      windows.index[w] = w;
      windows.start[w] = s.lanes->used[w].data();
    }
    windows.open = kWindows;
    return;
  }
  for (std::size_t w = 0; w < kWindows; ++w) {
    const std::int64_t base = windowBase(w, position, s.rowUnits);
    if (base + static_cast<std::int64_t>(kLanes) <= 0) continue;
    const std::size_t o = windows.open++;
    windows.index[o] = w;
    windows.start[o] = s.lanes->used[w].data();
    if (base >= 0) {
      windows.units[o] = windows.unitsOf[w] = s.source.data() + static_cast<std::size_t>(base) * Unit;
      continue;
    }
    copyWindow(s, base, local.units[w]);
    windows.units[o] = windows.unitsOf[w] = local.units[w];
    for (std::size_t lane = 0; lane < kLanes; ++lane) {  // lanes from -base on are inside
      local.start[w][lane] = static_cast<std::int64_t>(lane) >= -base ? s.lanes->used[w][lane] : 0;
    }
    windows.start[o] = local.start[w];
  }
}

// Keeps the lanes whose units from `from` to to - 1 agree too and drops the windows left without
// lanes; false when none is left.
template <std::size_t Unit>
[[nodiscard]] bool advance(const Search& s, Windows& windows, std::size_t from, std::size_t to) {
  static_assert(kVectors == 3);
  __m128i values[kLocalUnits];
  for (std::size_t k = from; k < to; ++k) values[k] = broadcast<Unit>(s.here() + k * Unit);
  std::size_t kept = 0;
  for (std::size_t w = 0; w < windows.open; ++w) {
    __m128i a0 = windows.alive[w][0], a1 = windows.alive[w][1], a2 = windows.alive[w][2];
    for (std::size_t k = from; k < to; ++k) {
      const std::uint8_t* units = windows.units[w] + k * Unit;
      a0 = _mm_and_si128(a0, equalLanes<Unit>(units, 0, values[k]));
      a1 = _mm_and_si128(a1, equalLanes<Unit>(units, 1, values[k]));
      a2 = _mm_and_si128(a2, equalLanes<Unit>(units, 2, values[k]));
    }
    const std::uint64_t lanes = laneBits(a0, a1, a2);
    if (lanes == 0) continue;
    windows.units[kept] = windows.units[w];
    windows.index[kept] = windows.index[w];
    windows.start[kept] = windows.start[w];
    windows.alive[kept][0] = a0;
    windows.alive[kept][1] = a1;
    windows.alive[kept][2] = a2;
    windows.lanes[kept] = lanes;
    ++kept;
  }
  windows.open = kept;
  return kept > 0;
}

[[nodiscard]] std::uint8_t smallestByte(__m128i v) {
  v = _mm_min_epu8(v, _mm_srli_si128(v, 8));
  v = _mm_min_epu8(v, _mm_srli_si128(v, 4));
  v = _mm_min_epu8(v, _mm_srli_si128(v, 2));
  v = _mm_min_epu8(v, _mm_srli_si128(v, 1));
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(v));
}

// The lowest entry of the alive lanes.
[[nodiscard]] std::int32_t lowestEntry(const Search& s, const Windows& windows) {
  __m128i lowest = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
  for (std::size_t w = 0; w < windows.open; ++w) {
    for (std::size_t v = 0; v < kVectors; ++v) {
      const __m128i entries = load(s.lanes->entry[windows.index[w]].data() + 16 * v);
      lowest = _mm_min_epu8(lowest, _mm_or_si128(entries, _mm_xor_si128(windows.alive[w][v], ones)));
    }
  }
  return smallestByte(lowest);
}

// Units that the lane of entry agrees, knowing that the first done agree.
template <std::size_t Unit>
[[nodiscard]] std::size_t laneCount(const Search& s, const Windows& windows, std::size_t entry,
                                    std::size_t done) {
  const std::size_t place = s.lanes->place[entry];
  const std::uint8_t* earlier = windows.unitsOf[place / kLanes] + (place % kLanes + done) * Unit;
  return done + agreeingShort<Unit>(s, earlier, s.here() + done * Unit, (s.cap - done) * Unit);
}

constexpr std::size_t kFewLanes = 4;  // lanes that are compared one by one

[[nodiscard]] bool fewLanes(const Windows& windows) {
  std::size_t count = 0;
  for (std::size_t w = 0; w < windows.open; ++w) {
    for (std::uint64_t lanes = windows.lanes[w]; lanes != 0; lanes &= lanes - 1) {
      if (++count > kFewLanes) return false;
    }
  }
  return true;
}

// The longest of the alive lanes, each compared on by itself from done units on.
template <std::size_t Unit>
[[nodiscard]] Match finishLanes(const Search& s, const Windows& windows, std::size_t done) {
  Match best;
  for (std::size_t w = 0; w < windows.open; ++w) {
    for (std::uint64_t lanes = windows.lanes[w]; lanes != 0; lanes &= lanes - 1) {
      const std::int32_t entry = s.lanes->entry[windows.index[w]][std::countr_zero(lanes)];
      const auto count = static_cast<std::int32_t>(laneCount<Unit>(s, windows, std::size_t(entry), done));
      if (count > best.length || (count == best.length && entry < best.entry)) best = {entry, count};
    }
  }
  return best;
}

[[nodiscard]] Match longer(const Match& found, const Match& best) {
  return found.length > best.length ? found : best;
}

// The first three steps at once, as a match needs three units: keeps the windows with lanes that
// agree three units.
template <std::size_t Unit>
void firstSteps(const Search& s, Windows& windows) {
  const __m128i values[3] = {broadcast<Unit>(s.here()), broadcast<Unit>(s.here() + Unit),
                             broadcast<Unit>(s.here() + 2 * Unit)};
  static_assert(kVectors == 3);
  const std::size_t open = windows.open;
  std::size_t kept = 0;
  for (std::size_t w = 0; w < open; ++w) {
    std::uint64_t lanes = 0;
    const std::uint8_t* units = windows.units[w];
    for (std::size_t v = 0; v < kVectors; ++v) {
      const __m128i a1 =
          _mm_and_si128(load(windows.start[w] + 16 * v), equalLanes<Unit>(units, v, values[0]));
      const __m128i a2 = _mm_and_si128(a1, equalLanes<Unit>(units + Unit, v, values[1]));
      const __m128i a3 = _mm_and_si128(a2, equalLanes<Unit>(units + 2 * Unit, v, values[2]));
      windows.alive[kept][v] = a3;  // kept <= w: overwrites only what has been read
      lanes |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(a3))) << (16 * v);
    }
    if (lanes == 0) continue;
    windows.units[kept] = windows.units[w];
    windows.index[kept] = windows.index[w];
    windows.start[kept] = windows.start[w];
    windows.lanes[kept] = lanes;
    ++kept;
  }
  windows.open = kept;
}

// Entries 4 to 255. They win only with more agreeing units than best, since every entry below
// 4 that best may name comes first. Among many alive lanes, the lowest entry is compared on by
// itself first: when it reaches the cap it wins, else only lanes that agree one unit more than
// it can, and the windows go on with those.
template <std::size_t Unit>
[[nodiscard]] Match searchWindows(const Search& s, Match best) {
  if (static_cast<std::size_t>(best.length) >= s.cap || s.cap < kFirstSteps) return best;
  Windows windows;
  LocalWindows local;
  openWindows<Unit>(s, windows, local);
  firstSteps<Unit>(s, windows);
  if (windows.open == 0) return best;
  std::size_t steps = kFirstSteps;  // units that every alive lane agrees
  for (;;) {
    if (fewLanes(windows)) return longer(finishLanes<Unit>(s, windows, steps), best);
    const std::int32_t entry = lowestEntry(s, windows);
    const std::size_t count = laneCount<Unit>(s, windows, std::size_t(entry), steps);
    const Match found{entry, static_cast<std::int32_t>(count)};
    if (count == s.cap || !advance<Unit>(s, windows, steps, count + 1)) return longer(found, best);
    steps = count + 1;
  }
}

template <std::size_t Unit>
[[nodiscard]] Match searchType3(const Search& s, const SearchPicture& picture) {
  if (s.cap == 0) return {};
  const std::size_t limit = picture.units - s.position;
  const OffsetList& offsets = *picture.offsets;
  Match best;
  if (s.position > 0) {
    // Entry 0, the previous unit, may agree up to the picture's end.
    const std::size_t first =
        agreeingShort<Unit>(s, s.here() - Unit, s.here(), std::min<std::size_t>(limit * Unit, 32));
    const std::size_t run =
        first * Unit < 32 ? first : agreeing<Unit>(s.here() - Unit, s.here(), limit * Unit);
    if (run > 0) best = {0, static_cast<std::int32_t>(run)};
    if (run >= s.cap) return best;
  }
  if (tryFirstEntries<Unit>(s, offsets, 1, best)) return best;
  return searchWindows<Unit>(s, best);
}

}  // namespace

Match findMatchType2(const SearchPicture& picture, std::size_t position) {
  Search s;
  if (!prepareType2(picture, position, s)) return vurovaz::findMatchType2(picture, position);
  Match best;
  if (s.cap == 0 || tryFirstEntries<1>(s, *picture.offsets, 0, best)) return best;
  return searchWindows<1>(s, best);
}

Match findMatchType3(const SearchPicture& picture, std::size_t position) {
  Search s;
  if (!prepareType3(picture, position, s)) return vurovaz::findMatchType3(picture, position);
  return s.unit == 1 ? searchType3<1>(s, picture) : searchType3<2>(s, picture);
}

}  // namespace match_sse2

#else  // no SSE2: the reference answers

namespace match_sse2 {
Match findMatchType2(const SearchPicture& picture, std::size_t position) {
  return vurovaz::findMatchType2(picture, position);
}
Match findMatchType3(const SearchPicture& picture, std::size_t position) {
  return vurovaz::findMatchType3(picture, position);
}
}  // namespace match_sse2

#endif

std::optional<MatchSearch> fastSearchAt(VectorLevel level) {
  if (level > vectorLevel()) return std::nullopt;
  switch (level) {
    case VectorLevel::sse2:
      return MatchSearch{&match_sse2::findMatchType2, &match_sse2::findMatchType3};
    case VectorLevel::avx2:
      return std::nullopt;
    case VectorLevel::avx512:
#if defined(VUROVAZ_MATCH_AVX512)
      return MatchSearch{&match_avx512::findMatchType2, &match_avx512::findMatchType3,
                         &match_avx512::findNextMatchType3};
#else
      return std::nullopt;
#endif
  }
  return std::nullopt;
}

const MatchSearch& fastSearch() {
  static const MatchSearch search = [] {
    for (const VectorLevel level : {VectorLevel::avx512, VectorLevel::avx2}) {
      if (const auto found = fastSearchAt(level)) return *found;
    }
    return *fastSearchAt(VectorLevel::sse2);
  }();
  return search;
}

}  // namespace vurovaz

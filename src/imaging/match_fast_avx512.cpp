// The fast searches with AVX-512 (byte and word forms): a window of 48 lanes is one 64-lane
// compare, whose mask is the window's alive lanes, so every step of the search is one masked
// compare per open window, and short agreements read exactly their bytes through masked loads,
// never past the buffer. Same layout and same steps as the SSE2 search (match_fast.cpp).
#include "imaging/match_fast_levels.h"

#if defined(VUROVAZ_MATCH_AVX512)

// GCC 12's AVX-512 intrinsics fill unused operands with a self-initialised variable, which its
// -Wmaybe-uninitialized reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "imaging/match_fast_layout.h"

#define VUROVAZ_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2,bmi,bmi2,popcnt,lzcnt")))

namespace vurovaz::match_avx512 {
namespace {

using namespace match_layout;

constexpr std::uint64_t kLaneMask = (std::uint64_t{1} << kLanes) - 1;

// Leading units that agree, at most bytes / Unit, reading only those bytes.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline std::size_t agreeingShort(const std::uint8_t* earlier,
                                                              const std::uint8_t* here, std::size_t bytes) {
  const __mmask64 read = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(bytes));
  const __mmask64 differ = _mm512_mask_cmpneq_epi8_mask(read, _mm512_maskz_loadu_epi8(read, earlier),
                                                        _mm512_maskz_loadu_epi8(read, here));
  return (differ == 0 ? bytes : static_cast<std::size_t>(_tzcnt_u64(differ))) / Unit;
}

// The same for any length (entry 0 of Type3, which may agree to the picture's end).
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline std::size_t agreeing(const std::uint8_t* earlier,
                                                         const std::uint8_t* here, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    const __mmask64 differ =
        _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(earlier + i), _mm512_loadu_si512(here + i));
    if (differ != 0) return (i + static_cast<std::size_t>(_tzcnt_u64(differ))) / Unit;
  }
  return (i + agreeingShort<1>(earlier + i, here + i, bytes - i)) / Unit;
}

// One unit of the position, in every lane.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline __m512i broadcast(const std::uint8_t* unit) {
  const std::uint16_t value = unitValue<Unit>(unit);
  return Unit == 1 ? _mm512_set1_epi8(static_cast<char>(value))
                   : _mm512_set1_epi16(static_cast<short>(value));
}

// The lanes among read whose unit at units (lane 0) equals value, reading those lanes only.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline std::uint64_t equalLanes(const std::uint8_t* units, __m512i value,
                                                             std::uint64_t read) {
  if constexpr (Unit == 1) {
    return _mm512_cmpeq_epi8_mask(_mm512_maskz_loadu_epi8(read, units), value);
  } else {
    const std::uint64_t low =
        _mm512_cmpeq_epi16_mask(_mm512_maskz_loadu_epi16(static_cast<__mmask32>(read), units), value);
    const std::uint64_t high = _mm512_cmpeq_epi16_mask(
        _mm512_maskz_loadu_epi16(static_cast<__mmask32>(read >> 32), units + 64), value);
    return low | high << 32;
  }
}

// The eight windows of one search. In the first rows a window may start before the picture: its
// first lanes are then dead, and it is read from the picture's first unit on, its lanes shifted.
struct Windows {
  const std::uint8_t* units[kWindows];  // the unit of lane `shift`
  std::uint64_t alive[kWindows];        // lanes whose entry agrees so far
  unsigned shift[kWindows];             // lanes before the picture (set in the first rows only)
};

// The lanes of window w whose unit k steps on equals value (only Early windows may be shifted).
template <std::size_t Unit, bool Early>
[[nodiscard]] VUROVAZ_AVX512 inline std::uint64_t stepLanes(const Windows& windows, std::size_t w,
                                                            std::size_t k, __m512i value) {
  const std::uint8_t* units = windows.units[w] + k * Unit;
  if constexpr (!Early) {
    return equalLanes<Unit>(units, value, kLaneMask);
  } else {
    const unsigned shift = windows.shift[w];
    return equalLanes<Unit>(units, value, kLaneMask >> shift) << shift;
  }
}

// Opens the windows with their starting lanes; true when they all lie inside the picture.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline bool openWindows(const Search& s, Windows& windows) {
  const auto position = static_cast<std::int64_t>(s.position);
  const std::uint8_t* here = s.source.data() + s.position * Unit;
  if (windowsInside(position, s.rowUnits)) {
    for (std::size_t w = 0; w < kWindows; ++w) {
      windows.units[w] = here + (windowBase(w, 0, s.rowUnits) * static_cast<std::int64_t>(Unit));
      windows.alive[w] = s.lanes->usedBits[w];
    }
    return true;
  }
  for (std::size_t w = 0; w < kWindows; ++w) {
    const std::int64_t base = windowBase(w, position, s.rowUnits);
    const std::int64_t shift = std::clamp<std::int64_t>(-base, 0, kLanes);
    windows.units[w] = s.source.data() + static_cast<std::size_t>(std::max<std::int64_t>(base, 0)) * Unit;
    windows.shift[w] = static_cast<unsigned>(shift);
    windows.alive[w] = s.lanes->usedBits[w] & (kLaneMask << shift);
  }
  return false;
}

// Keeps the lanes whose units from `from` to to - 1 agree too; returns how many are left.
template <std::size_t Unit, bool Early>
[[nodiscard]] VUROVAZ_AVX512 inline std::size_t advance(const std::uint8_t* here, Windows& windows,
                                                        std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    const __m512i value = broadcast<Unit>(here + k * Unit);
    for (std::size_t w = 0; w < kWindows; ++w)
      windows.alive[w] &= stepLanes<Unit, Early>(windows, w, k, value);
  }
  std::size_t count = 0;
  for (std::size_t w = 0; w < kWindows; ++w)
    count += static_cast<std::size_t>(_mm_popcnt_u64(windows.alive[w]));
  return count;
}

// The lowest entry of the alive lanes.
[[nodiscard]] VUROVAZ_AVX512 inline std::size_t lowestEntry(const Search& s, const Windows& windows) {
  __m512i lowest = _mm512_set1_epi8(static_cast<char>(0xFF));
  for (std::size_t w = 0; w < kWindows; ++w) {
    const __m512i entries = _mm512_maskz_loadu_epi8(kLaneMask, s.lanes->entry[w].data());
    lowest = _mm512_mask_min_epu8(lowest, windows.alive[w], lowest, entries);
  }
  // Folded within the register until byte 0 is the least.
  lowest = _mm512_min_epu8(lowest, _mm512_shuffle_i64x2(lowest, lowest, 0x4E));
  lowest = _mm512_min_epu8(lowest, _mm512_shuffle_i64x2(lowest, lowest, 0xB1));
  lowest = _mm512_min_epu8(lowest, _mm512_bsrli_epi128(lowest, 8));
  lowest = _mm512_min_epu8(lowest, _mm512_bsrli_epi128(lowest, 4));
  lowest = _mm512_min_epu8(lowest, _mm512_bsrli_epi128(lowest, 2));
  lowest = _mm512_min_epu8(lowest, _mm512_bsrli_epi128(lowest, 1));
  return static_cast<std::size_t>(_mm512_cvtsi512_si32(lowest) & 0xFF);
}

// Units that lane of window w agrees, knowing that the first done agree.
template <std::size_t Unit, bool Early>
[[nodiscard]] VUROVAZ_AVX512 inline std::size_t laneCount(const Search& s, const std::uint8_t* here,
                                                          const Windows& windows, std::size_t w,
                                                          std::size_t lane, std::size_t done) {
  const std::uint8_t* earlier = windows.units[w] + (lane - (Early ? windows.shift[w] : 0) + done) * Unit;
  return done + agreeingShort<Unit>(earlier, here + done * Unit, (s.cap - done) * Unit);
}

constexpr std::size_t kFewLanes = 8;  // lanes that are compared one by one

// The longest of the alive lanes, each compared on by itself from done units on; ties go to the
// lowest entry.
template <std::size_t Unit, bool Early>
[[nodiscard]] VUROVAZ_AVX512 inline Match finishLanes(const Search& s, const std::uint8_t* here,
                                                      const Windows& windows, std::size_t done) {
  Match best;
  for (std::size_t w = 0; w < kWindows; ++w) {
    for (std::uint64_t lanes = windows.alive[w]; lanes != 0; lanes &= lanes - 1) {
      const auto lane = static_cast<std::size_t>(_tzcnt_u64(lanes));
      const std::int32_t entry = s.lanes->entry[w][lane];
      const auto count = static_cast<std::int32_t>(laneCount<Unit, Early>(s, here, windows, w, lane, done));
      if (count > best.length || (count == best.length && entry < best.entry)) best = {entry, count};
    }
  }
  return best;
}

// Entries 4 to 255 from the open windows on. They win only with more agreeing units than best,
// since every entry below 4 that best may name comes first; a match shorter than three units is
// never coded, so the windows are not searched for one. Among many alive lanes, the lowest entry
// is compared on by itself first: when it reaches the cap it wins, else only lanes that agree one
// unit more than it can, and the windows go on with those.
// The windows' alive lanes may already hold the first `done` steps (at most three).
template <std::size_t Unit, bool Early>
[[nodiscard]] VUROVAZ_AVX512 Match searchOpenWindows(const Search& s, Windows& windows, Match best,
                                                     std::size_t done = 0) {
  const std::uint8_t* here = s.source.data() + s.position * Unit;
  // Lanes that cannot agree further than best are of no use: step straight past its length.
  std::size_t steps = std::max(kFirstSteps, static_cast<std::size_t>(best.length) + 1);
  std::size_t alive = advance<Unit, Early>(here, windows, done, steps);
  if (alive == 0) return best;
  for (;;) {
    if (alive <= kFewLanes) return finishLanes<Unit, Early>(s, here, windows, steps);
    const std::size_t entry = lowestEntry(s, windows);
    const std::size_t place = s.lanes->place[entry];
    const std::size_t count = laneCount<Unit, Early>(s, here, windows, place / kLanes, place % kLanes, steps);
    const Match found{static_cast<std::int32_t>(entry), static_cast<std::int32_t>(count)};
    if (count == s.cap) return found;
    alive = advance<Unit, Early>(here, windows, steps, count + 1);
    if (alive == 0) return found;
    steps = count + 1;
  }
}

template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 Match searchWindows(const Search& s, Match best) {
  if (static_cast<std::size_t>(best.length) >= s.cap || s.cap < kFirstSteps) return best;
  Windows windows;
  return openWindows<Unit>(s, windows) ? searchOpenWindows<Unit, false>(s, windows, best)
                                       : searchOpenWindows<Unit, true>(s, windows, best);
}

// Entries first to 3, all compared, the first that agrees longest kept. An entry that reaches
// the cap ends the reference's search, and no later one can agree further, so this is its answer.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline Match firstEntries(const Search& s, const OffsetList& offsets,
                                                       std::size_t first, Match best) {
  for (std::size_t e = first; e < kFirstEntries; ++e) {
    const std::uint8_t* earlier = firstEntryUnits(s, offsets, e);
    const std::size_t count = earlier == nullptr ? 0 : agreeingShort<Unit>(earlier, s.here(), s.cap * Unit);
    if (count > static_cast<std::size_t>(best.length))
      best = {static_cast<std::int32_t>(e), static_cast<std::int32_t>(count)};
  }
  return best;
}

// Entries 0 to 3; done when one reaches the cap.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline Match searchFirstEntries(const Search& s, const SearchPicture& picture,
                                                             bool& done) {
  const std::size_t limit = picture.units - s.position;
  Match best;
  done = false;
  if (s.position > 0) {
    // Entry 0, the previous unit, may agree up to the picture's end; the whole run is needed only
    // when it reaches the cap.
    std::size_t run = agreeingShort<Unit>(s.here() - Unit, s.here(), s.cap * Unit);
    if (run >= s.cap) {
      done = true;
      return {0, static_cast<std::int32_t>(agreeing<Unit>(s.here() - Unit, s.here(), limit * Unit))};
    }
    best = {run > 0 ? 0 : -1, static_cast<std::int32_t>(run)};
  }
  best = firstEntries<Unit>(s, *picture.offsets, 1, best);
  done = static_cast<std::size_t>(best.length) >= s.cap;
  return best;
}

template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 Match searchType3(const Search& s, const SearchPicture& picture) {
  if (s.cap == 0) return {};
  bool done = false;
  const Match best = searchFirstEntries<Unit>(s, picture, done);
  return done ? best : searchWindows<Unit>(s, best);
}

// Bit i: unit i at a equals unit i at b, for i below n (at most 64); reads those units only.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline std::uint64_t equalUnits(const std::uint8_t* a, const std::uint8_t* b,
                                                             std::size_t n) {
  if constexpr (Unit == 1) {
    const __mmask64 read = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n));
    return _mm512_mask_cmpeq_epi8_mask(read, _mm512_maskz_loadu_epi8(read, a),
                                       _mm512_maskz_loadu_epi8(read, b));
  } else {
    const auto low =
        static_cast<__mmask32>(_bzhi_u32(~0U, static_cast<unsigned>(std::min<std::size_t>(n, 32))));
    const auto high = static_cast<__mmask32>(_bzhi_u32(~0U, static_cast<unsigned>(n > 32 ? n - 32 : 0)));
    const std::uint64_t l =
        _mm512_mask_cmpeq_epi16_mask(low, _mm512_maskz_loadu_epi16(low, a), _mm512_maskz_loadu_epi16(low, b));
    const std::uint64_t h = _mm512_mask_cmpeq_epi16_mask(high, _mm512_maskz_loadu_epi16(high, a + 64),
                                                         _mm512_maskz_loadu_epi16(high, b + 64));
    return l | h << 32;
  }
}

// Agreement maps of one picture, in its search state: for entries 0 to 3, bit q says that unit q
// agrees with the unit the entry names (never for an entry reaching before the picture), so an
// entry's agreement at a position is a shift and a count of ones; a fifth map says where any of
// them agrees three units. Each word of a map is one compare of 64 units.
constexpr std::size_t kMaps = kFirstEntries + 1;
constexpr std::size_t kAnyMap = kFirstEntries;

struct Agreement {
  const std::uint64_t* words;
  std::size_t stride;  // words per map, one more than the picture needs
  [[nodiscard]] const std::uint64_t* map(std::size_t m) const { return words + m * stride; }
};

// The 64 bits of a map from bit q on.
[[nodiscard]] inline std::uint64_t bitsFrom(const std::uint64_t* map, std::size_t q) {
  const std::size_t k = q / 64;
  const unsigned r = q % 64;
  return (map[k] >> r) | ((map[k + 1] << 1) << (63 - r));
}

template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 Agreement buildAgreement(const SearchPicture& picture, const Search& start,
                                                      SearchState& state) {
  const std::size_t total = picture.units;
  const std::size_t stride = total / 64 + 2;
  if (!state.built) {
    state.words.assign(kMaps * stride, 0);
    const std::uint8_t* data = picture.source.data();
    for (std::size_t e = 0; e < kFirstEntries; ++e) {
      const std::size_t back = static_cast<std::size_t>(-std::int64_t{(*picture.offsets)[e]}) / Unit;
      std::uint64_t* map = state.words.data() + e * stride;
      for (std::size_t c = 0; c < total; c += 64) {
        const std::size_t n = std::min<std::size_t>(64, total - c);
        if (c >= back) {
          map[c / 64] = equalUnits<Unit>(data + (c - back) * Unit, data + c * Unit, n);
          continue;
        }
        for (std::size_t i = back - c; i < n; ++i) {  // the first rows: only units past the entry's reach
          const bool equal =
              unitValue<Unit>(data + (c + i - back) * Unit) == unitValue<Unit>(data + (c + i) * Unit);
          map[c / 64] |= std::uint64_t{equal} << i;
        }
      }
    }
    std::uint64_t* any = state.words.data() + kAnyMap * stride;
    for (std::size_t k = 0; k + 1 < stride; ++k) {
      for (std::size_t e = 0; e < kFirstEntries; ++e) {
        const std::uint64_t* map = state.words.data() + e * stride;
        const std::uint64_t next = map[k + 1];
        any[k] |= map[k] & (map[k] >> 1 | next << 63) & (map[k] >> 2 | next << 62);
      }
    }
    state.rowUnits = start.rowUnits;
    state.built = true;
  }
  return {state.words.data(), stride};
}

// Entries 0 to 3 from the maps, as searchFirstEntries gives them.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline Match mappedFirstEntries(const Search& s, const SearchPicture& picture,
                                                             const Agreement& agreement, bool& done) {
  const std::size_t p = s.position;
  const auto count = [&](std::size_t e) {
    return std::min<std::size_t>(static_cast<std::size_t>(std::countr_one(bitsFrom(agreement.map(e), p))),
                                 s.cap);
  };
  const std::size_t run = count(0);
  done = run >= s.cap;
  if (done) {
    const std::size_t limit = picture.units - p;
    return {0, static_cast<std::int32_t>(agreeing<Unit>(s.here() - Unit, s.here(), limit * Unit))};
  }
  Match best{run > 0 ? 0 : -1, static_cast<std::int32_t>(run)};
  for (std::size_t e = 1; e < kFirstEntries; ++e) {
    const std::size_t n = count(e);
    if (n > static_cast<std::size_t>(best.length))
      best = {static_cast<std::int32_t>(e), static_cast<std::int32_t>(n)};
  }
  done = static_cast<std::size_t>(best.length) >= s.cap;
  return best;
}

// The lanes of the window whose lane 0 lies lane0 bytes from here that agree k units on.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline std::uint64_t stepAt(const std::uint8_t* here, std::ptrdiff_t lane0,
                                                         std::size_t k) {
  return equalLanes<Unit>(here + lane0 + k * Unit, broadcast<Unit>(here + k * Unit), kLaneMask);
}

// From position on, where every window lies inside the picture: the next position with a match
// of three units or more. Between positions the windows move one unit on, so a lane's second and
// third units at one position are its first and second at the next: only the third is compared
// anew. Entries 0 to 3 are answered for many positions at once.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 NextMatch stepType3(const SearchPicture& picture, const Search& start,
                                                 const Agreement& agreement) {
  static_assert(kFirstSteps == kMinMatch && kMinMatch == 3);
  const std::size_t total = picture.units;
  const std::uint8_t* const data = start.source.data();
  std::ptrdiff_t lane0[kWindows];  // bytes from the position to lane 0 of each window
  for (std::size_t w = 0; w < kWindows; ++w)
    lane0[w] = windowBase(w, 0, start.rowUnits) * std::ptrdiff_t{Unit};

  std::size_t p = start.position;
  const std::uint8_t* here = data + p * Unit;
  std::uint64_t first[kWindows];   // lanes whose first unit agrees at p
  std::uint64_t second[kWindows];  // and whose second does
  bool primed = false;
  for (; p + kMinMatch <= total; ++p, here += Unit) {
    Search s = start;
    s.position = p;
    s.cap = std::min(total - p, kMaxLongMatch);
    Match best;  // of entries 0 to 3, when one agrees three units
    if (((agreement.map(kAnyMap)[p / 64] >> (p % 64)) & 1) != 0) {
      bool done = false;
      best = mappedFirstEntries<Unit>(s, picture, agreement, done);
      if (done) return {p, best};
    }
    if (!primed) {
      for (std::size_t w = 0; w < kWindows; ++w) {
        first[w] = stepAt<Unit>(here, lane0[w], 0) & start.lanes->usedBits[w];
        second[w] = stepAt<Unit>(here, lane0[w], 1);
      }
      primed = true;
    }
    Windows windows;
    std::uint64_t any = 0;
    for (std::size_t w = 0; w < kWindows; ++w) {
      const std::uint64_t third = stepAt<Unit>(here, lane0[w], 2);
      windows.alive[w] = first[w] & second[w] & third;
      any |= windows.alive[w];
      first[w] = second[w] & start.lanes->usedBits[w];
      second[w] = third;
    }
    if (any == 0) {
      if (best.length >= static_cast<std::int32_t>(kMinMatch)) return {p, best};
      continue;
    }
    for (std::size_t w = 0; w < kWindows; ++w) windows.units[w] = here + lane0[w];
    return {p, searchOpenWindows<Unit, false>(s, windows, best, kFirstSteps)};
  }
  return {total, {}};
}

template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 NextMatch nextType3(const SearchPicture& picture, Search s, SearchState& state) {
  for (; s.position < picture.units; ++s.position) {
    if (windowsInside(static_cast<std::int64_t>(s.position), s.rowUnits)) {
      s.cap = std::min(picture.units - s.position, kMaxLongMatch);
      return stepType3<Unit>(picture, s, buildAgreement<Unit>(picture, s, state));
    }
    s.cap = std::min(picture.units - s.position, kMaxLongMatch);
    const Match m = searchType3<Unit>(s, picture);
    if (m.length >= static_cast<std::int32_t>(kMinMatch)) return {s.position, m};
  }
  return {picture.units, {}};
}

}  // namespace

// After a match, the next position is often a match of entries 0 to 3 too: once the maps are
// built for the picture, that needs no more than them.
template <std::size_t Unit>
[[nodiscard]] VUROVAZ_AVX512 inline bool mappedAnswer(const SearchPicture& picture, std::size_t position,
                                                      const SearchState& state, NextMatch& answer) {
  const std::size_t total = picture.units;
  if (position + kMinMatch > total || !windowsInside(static_cast<std::int64_t>(position), state.rowUnits))
    return false;
  const Agreement agreement{state.words.data(), total / 64 + 2};
  if (((agreement.map(kAnyMap)[position / 64] >> (position % 64)) & 1) == 0) return false;
  const Search s{picture.source, Unit,        position, std::min(total - position, kMaxLongMatch),
                 state.rowUnits, &kType3Lanes};
  bool done = false;
  answer = {position, mappedFirstEntries<Unit>(s, picture, agreement, done)};
  return done;
}

VUROVAZ_AVX512 NextMatch findNextMatchType3(const SearchPicture& picture, std::size_t position,
                                            SearchState& state) {
  if (state.built) {
    NextMatch answer;
    if (picture.unit == 1 ? mappedAnswer<1>(picture, position, state, answer)
                          : mappedAnswer<2>(picture, position, state, answer))
      return answer;
  }
  Search s;
  if (!prepareType3(picture, position, s))
    return nextMatchByPosition(&vurovaz::findMatchType3, picture, position);
  return s.unit == 1 ? nextType3<1>(picture, s, state) : nextType3<2>(picture, s, state);
}

VUROVAZ_AVX512 Match findMatchType2(const SearchPicture& picture, std::size_t position) {
  Search s;
  if (!prepareType2(picture, position, s)) return vurovaz::findMatchType2(picture, position);
  if (s.cap == 0) return {};
  return searchWindows<1>(s, firstEntries<1>(s, *picture.offsets, 0, Match{}));
}

VUROVAZ_AVX512 Match findMatchType3(const SearchPicture& picture, std::size_t position) {
  Search s;
  if (!prepareType3(picture, position, s)) return vurovaz::findMatchType3(picture, position);
  return s.unit == 1 ? searchType3<1>(s, picture) : searchType3<2>(s, picture);
}

}  // namespace vurovaz::match_avx512

#endif

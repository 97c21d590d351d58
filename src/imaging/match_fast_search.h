// Internal to the fast match searches (match_fast.h): the search itself, written once for every
// vector width. An ISA policy supplies what depends on the width:
//
//   kFewLanes             alive lanes at most that are compared one by one
//   kPopcount             whether counting ones is one instruction
//   Value                 one unit of the position in every lane
//   broadcast<U>(unit)    that unit as a Value
//   equalLanes<U>(units, value)
//                         bit j: the unit of lane j (of 48, lane 0 at units) equals value
//   kSlide                whether stepping over literals keeps each window's compares of the
//                         next two units (one compare a window a position) or compares three
//                         units afresh at each position (cheaper where turning a compare into
//                         bits costs more than the compare)
//   agreeingLanes<U>(units, values, from, to)
//                         bit j: lane j's units at steps from to to - 1 (step k at units + k
//                         units) equal values[k]; where turning compares into bits costs, the
//                         compares are combined before they become bits
//   agreeingBytes(earlier, here, bytes, end)
//                         leading bytes that agree, at most bytes <= kBlock; may read a whole
//                         number of vectors from both where here's lie before end
//   kBlock                the most bytes agreeingBytes takes
//   equalUnits<U>(a, b)   bit i: unit i at a equals unit i at b, for 64 units
//   kCompact              whether the steps skip windows without alive lanes (else every step
//                         compares all eight, with no branches: for masked compares)
//   lowestEntry(map, windows)
//                         the least entry of the alive lanes
//
// A translation unit per level includes every header this one includes, then this one inside a
// target region (base/vector_level.h) for its level, and instantiates the entry points there. Every
// function here is a template over the policy, so each level's code has names of its own, and
// nothing from a library header is compiled for the wider target.
//
// Why it gives the reference's answers: the reference takes, among the entries that do not reach
// before the picture, the lowest entry of those that agree longest, every entry capped (Type2: 19
// bytes within the buffer; Type3: entry 0 up to the picture's end, the others 18 units). Entries
// 0 to 3 are tried first in the same order with the same caps, so an entry that reaches the cap
// is the answer. The windows then hold entries 4 to 255, each in one lane; a lane stays alive
// while its units agree, so the lanes alive after the last step that kept any are those that
// agree longest among them, and their lowest entry wins unless an entry below 4 already agreed as
// far. Only lanes that agree further than the entries below 4, and three units at least (the
// shortest match a writer codes), are followed at all.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/match_fast_layout.h"
#include "imaging/match_reference.h"

namespace vurovaz::match_search {

using namespace match_layout;

// ---- Agreement of two ranges ----

// Leading units that agree, at most bytes / Unit, bytes being at most Isa::kBlock.
template <class Isa, std::size_t Unit>
[[nodiscard]] inline std::size_t agreeingShort(const Search& s, const std::uint8_t* earlier,
                                               const std::uint8_t* here, std::size_t bytes) {
  return Isa::agreeingBytes(earlier, here, bytes, s.source.data() + s.source.size()) / Unit;
}

// The same for any length (entry 0 of Type3, which may agree to the picture's end).
template <class Isa, std::size_t Unit>
[[nodiscard]] inline std::size_t agreeing(const Search& s, const std::uint8_t* earlier,
                                          const std::uint8_t* here, std::size_t bytes) {
  const std::uint8_t* end = s.source.data() + s.source.size();
  std::size_t i = 0;
  while (i < bytes) {
    const std::size_t n = std::min(bytes - i, Isa::kBlock);
    const std::size_t same = Isa::agreeingBytes(earlier + i, here + i, n, end);
    i += same;
    if (same < n) break;
  }
  return i / Unit;
}

// ---- The windows ----

// The windows the steps compare: those with lanes alive, or all eight.
template <class Isa>
[[nodiscard]] constexpr std::size_t openWindowCount(const Windows& windows) {
  return Isa::kCompact ? windows.open : kWindows;
}

template <class Isa>
[[nodiscard]] constexpr std::size_t openWindow(const Windows& windows, std::size_t o) {
  return Isa::kCompact ? windows.order[o] : o;
}

// Opens the windows that hold an entry not reaching before the picture. A window that starts
// before the picture is read from a copy, with its lanes before the picture dead.
template <class Isa, std::size_t Unit>
inline void openWindows(const Search& s, Windows& windows, LocalWindows& local) {
  const auto position = static_cast<std::int64_t>(s.position);
  windows.open = 0;
  windows.withLanes = 0;
  for (std::size_t w = 0; w < kWindows; ++w) {
    const std::int64_t base = windowBase(w, position, s.rowUnits);
    if (base >= 0) {
      windows.units[w] = s.source.data() + static_cast<std::size_t>(base) * Unit;
      windows.alive[w] = s.lanes->usedBits[w];
    } else if (base + static_cast<std::int64_t>(kLanes) > 0) {
      copyWindow(s, base, local.units[w]);
      windows.units[w] = local.units[w];
      windows.alive[w] = s.lanes->usedBits[w] & (kLaneMask << -base);  // lanes from -base on are inside
    } else {
      windows.units[w] = kNoUnits.data();  // wholly before the picture
      windows.alive[w] = 0;
      continue;
    }
    windows.order[windows.open++] = static_cast<std::uint8_t>(w);
    windows.withLanes |= unsigned{windows.alive[w] != 0} << w;
  }
}

// Keeps the lanes whose units from `from` to to - 1 agree too and closes the windows left without
// lanes; false when none is left.
template <class Isa, std::size_t Unit>
[[nodiscard]] inline bool advance(const Search& s, Windows& windows, std::size_t from, std::size_t to) {
  if constexpr (Isa::kCompact) {
    typename Isa::Value values[kLocalUnits];
    for (std::size_t k = from; k < to; ++k) values[k] = Isa::template broadcast<Unit>(s.here() + k * Unit);
    std::size_t kept = 0;
    for (std::size_t o = 0; o < windows.open; ++o) {
      const std::size_t w = windows.order[o];
      const std::uint64_t alive =
          windows.alive[w] & Isa::template agreeingLanes<Unit>(windows.units[w], values, from, to);
      windows.alive[w] = alive;
      windows.order[kept] = static_cast<std::uint8_t>(w);
      kept += alive != 0;
    }
    windows.open = kept;
    return kept > 0;
  } else {
    unsigned withLanes = windows.withLanes;
    for (std::size_t k = from; k < to; ++k) {
      const typename Isa::Value value = Isa::template broadcast<Unit>(s.here() + k * Unit);
      withLanes = 0;
      for (std::size_t w = 0; w < kWindows; ++w) {
        const std::uint64_t alive =
            windows.alive[w] & Isa::template equalLanes<Unit>(windows.units[w] + k * Unit, value);
        windows.alive[w] = alive;
        withLanes |= unsigned{alive != 0} << w;
      }
    }
    windows.withLanes = withLanes;
    return withLanes != 0;
  }
}

// True when at most n lanes are alive.
template <class Isa>
[[nodiscard]] inline bool atMostLanes(const Windows& windows, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t o = 0; o < openWindowCount<Isa>(windows); ++o) {
    const std::uint64_t alive = windows.alive[openWindow<Isa>(windows, o)];
    if constexpr (Isa::kPopcount) {
      count += static_cast<std::size_t>(std::popcount(alive));
    } else {
      for (std::uint64_t lanes = alive; lanes != 0; lanes &= lanes - 1) {
        if (++count > n) return false;
      }
    }
  }
  return count <= n;
}

// Units that lane of window w agrees, knowing that the first done agree.
template <class Isa, std::size_t Unit>
[[nodiscard]] inline std::size_t laneCount(const Search& s, const Windows& windows, std::size_t w,
                                           std::size_t lane, std::size_t done) {
  const std::uint8_t* earlier = windows.units[w] + (lane + done) * Unit;
  return done + agreeingShort<Isa, Unit>(s, earlier, s.here() + done * Unit, (s.cap - done) * Unit);
}

// The longest of the alive lanes, each compared on by itself from done units on; ties go to the
// lowest entry.
template <class Isa, std::size_t Unit>
[[nodiscard]] inline Match finishLanes(const Search& s, const Windows& windows, std::size_t done) {
  // Longer wins, then the lower entry: the greatest count x 256 + 255 - entry, kept without a
  // branch.
  std::uint32_t best = 0;
  const auto finish = [&](std::size_t w) {
    for (std::uint64_t lanes = windows.alive[w]; lanes != 0; lanes &= lanes - 1) {
      const auto lane = static_cast<std::size_t>(std::countr_zero(lanes));
      const std::uint32_t entry = s.lanes->entry[w][lane];
      const auto count = static_cast<std::uint32_t>(laneCount<Isa, Unit>(s, windows, w, lane, done));
      best = std::max(best, count << 8 | (0xFF - entry));
    }
  };
  if constexpr (Isa::kCompact) {
    for (std::size_t o = 0; o < windows.open; ++o) finish(windows.order[o]);
  } else {
    // Only the windows with lanes alive, found without a branch for each window.
    for (unsigned withLanes = windows.withLanes; withLanes != 0; withLanes &= withLanes - 1)
      finish(static_cast<std::size_t>(std::countr_zero(withLanes)));
  }
  if (best == 0) return {};
  return {static_cast<std::int32_t>(0xFF - (best & 0xFF)), static_cast<std::int32_t>(best >> 8)};
}

// Entries 4 to 255 from the open windows on. They win only with more agreeing units than best,
// since every entry below 4 that best may name comes first: the windows step straight past its
// length. Among many alive lanes, the lowest entry is compared on by itself first: when it reaches
// the cap it wins, else only lanes that agree one unit more than it can, and the windows go on
// with those. The windows' alive lanes may already hold the first `done` steps; when those are
// all the steps best asks for, some lane must be alive.
template <class Isa, std::size_t Unit>
[[nodiscard, gnu::noinline]] inline Match searchOpenWindows(const Search& s, Windows& windows, Match best,
                                                            std::size_t done) {
  std::size_t steps = std::max(kFirstSteps, static_cast<std::size_t>(best.length) + 1);
  if (steps > s.cap || (steps > done && !advance<Isa, Unit>(s, windows, done, steps))) return best;
  for (;;) {
    if (atMostLanes<Isa>(windows, Isa::kFewLanes)) return finishLanes<Isa, Unit>(s, windows, steps);
    const std::size_t entry = Isa::lowestEntry(*s.lanes, windows);
    const std::size_t place = s.lanes->place[entry];
    const std::size_t count = laneCount<Isa, Unit>(s, windows, place / kLanes, place % kLanes, steps);
    const Match found{static_cast<std::int32_t>(entry), static_cast<std::int32_t>(count)};
    if (count == s.cap || !advance<Isa, Unit>(s, windows, steps, count + 1)) return found;
    steps = count + 1;
  }
}

template <class Isa, std::size_t Unit>
[[nodiscard, gnu::noinline]] inline Match searchWindows(const Search& s, Match best) {
  if (static_cast<std::size_t>(best.length) >= s.cap || s.cap < kFirstSteps) return best;
  Windows windows;
  LocalWindows local;
  openWindows<Isa, Unit>(s, windows, local);
  return searchOpenWindows<Isa, Unit>(s, windows, best, 0);
}

// ---- Entries 0 to 3 ----

// An answer of entries 0 to 3 that reached the cap ends the reference's search: it is final.
[[nodiscard]] inline bool reachesCap(const Search& s, const Match& m) {
  return static_cast<std::size_t>(m.length) >= s.cap;
}

// Entries first to 3 in order after best, the first that agrees longest kept.
template <class Isa, std::size_t Unit>
[[nodiscard]] inline Match firstEntries(const Search& s, const OffsetList& offsets, std::size_t first,
                                        Match best) {
  for (std::size_t e = first; e < kFirstEntries; ++e) {
    const std::uint8_t* earlier = firstEntryUnits(s, offsets, e);
    if (earlier == nullptr) continue;
    const std::size_t count = agreeingShort<Isa, Unit>(s, earlier, s.here(), s.cap * Unit);
    if (count > static_cast<std::size_t>(best.length)) {
      best = {static_cast<std::int32_t>(e), static_cast<std::int32_t>(count)};
      if (count == s.cap) break;
    }
  }
  return best;
}

// Type3's entries 0 to 3. Entry 0, the previous unit, may agree up to the picture's end; its
// whole run is needed only when it reaches the cap.
template <class Isa, std::size_t Unit>
[[nodiscard]] inline Match firstEntriesType3(const Search& s, const SearchPicture& picture) {
  Match best{};
  if (s.position > 0) {
    const std::size_t run = agreeingShort<Isa, Unit>(s, s.here() - Unit, s.here(), s.cap * Unit);
    if (run >= s.cap) {
      const std::size_t limit = picture.units - s.position;
      return {0, static_cast<std::int32_t>(agreeing<Isa, Unit>(s, s.here() - Unit, s.here(), limit * Unit))};
    }
    if (run > 0) best = {0, static_cast<std::int32_t>(run)};
  }
  return firstEntries<Isa, Unit>(s, *picture.offsets, 1, best);
}

template <class Isa, std::size_t Unit>
[[nodiscard]] inline Match searchType3(const Search& s, const SearchPicture& picture) {
  if (s.cap == 0) return {};
  const Match best = firstEntriesType3<Isa, Unit>(s, picture);
  return reachesCap(s, best) ? best : searchWindows<Isa, Unit>(s, best);
}

// ---- Stepping over literals (Type3) ----

// The agreement maps (match_fast_layout.h), built at the first position that takes them.
template <class Isa, std::size_t Unit>
[[nodiscard]] Agreement buildAgreement(const SearchPicture& picture, const Search& start,
                                       SearchState& state) {
  const std::size_t total = picture.units;
  const std::size_t stride = agreementStride(total);
  if (!state.built) {
    state.words.assign(kMaps * stride, 0);
    const std::uint8_t* data = picture.source.data();
    for (std::size_t e = 0; e < kFirstEntries; ++e) {
      const std::size_t back = static_cast<std::size_t>(-std::int64_t{(*picture.offsets)[e]}) / Unit;
      std::uint64_t* map = state.words.data() + e * stride;
      for (std::size_t c = 0; c < total; c += 64) {
        const std::size_t n = std::min<std::size_t>(64, total - c);
        if (c >= back && n == 64) {
          map[c / 64] = Isa::template equalUnits<Unit>(data + (c - back) * Unit, data + c * Unit);
          continue;
        }
        // The first rows (only units past the entry's reach) and the picture's last units.
        for (std::size_t i = c >= back ? 0 : back - c; i < n; ++i) {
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

// Entries 0 to 3 from the maps, as firstEntriesType3 gives them.
template <class Isa, std::size_t Unit>
[[nodiscard]] inline Match mappedFirstEntries(const Search& s, const SearchPicture& picture,
                                              const Agreement& agreement) {
  const std::size_t p = s.position;
  const std::size_t run =
      std::min<std::size_t>(static_cast<std::size_t>(std::countr_one(bitsFrom(agreement.map(0), p))), s.cap);
  if (run >= s.cap) {
    const std::size_t limit = picture.units - p;
    return {0, static_cast<std::int32_t>(agreeing<Isa, Unit>(s, s.here() - Unit, s.here(), limit * Unit))};
  }
  Match best{run > 0 ? 0 : -1, static_cast<std::int32_t>(run)};
  for (std::size_t e = 1; e < kFirstEntries; ++e) {
    const std::size_t n = std::min<std::size_t>(
        static_cast<std::size_t>(std::countr_one(bitsFrom(agreement.map(e), p))), s.cap);
    if (n > static_cast<std::size_t>(best.length))
      best = {static_cast<std::int32_t>(e), static_cast<std::int32_t>(n)};
  }
  return best;
}

// From position on, where every window lies inside the picture: the next position with a match
// of three units or more. Between positions the windows move one unit on, so a lane's second and
// third units at one position are its first and second at the next: a level that slides compares
// only the third anew. Entries 0 to 3 are answered for many positions at once.
// Its arguments come by value: a structure its caller has just stored would be read back in
// wider pieces than it was stored in, which stalls.
template <class Isa, std::size_t Unit>
[[nodiscard]] NextMatch stepType3(const SearchPicture& picture, std::size_t position, std::int64_t rowUnits,
                                  Agreement agreement) {
  static_assert(kFirstSteps == kMinMatch && kMinMatch == 3);
  const std::size_t total = picture.units;
  std::ptrdiff_t lane0[kWindows];  // bytes from the position to lane 0 of each window
  for (std::size_t w = 0; w < kWindows; ++w) lane0[w] = windowBase(w, 0, rowUnits) * std::ptrdiff_t{Unit};
  const std::uint64_t* used = kType3Lanes.usedBits.data();

  std::size_t p = position;
  const std::uint8_t* here = picture.source.data() + p * Unit;
  std::uint64_t first[kWindows];   // lanes whose first unit agrees at p
  std::uint64_t second[kWindows];  // and whose second does
  bool primed = false;
  for (; p + kMinMatch <= total; ++p, here += Unit) {
    const Search s{picture.source, Unit, p, std::min(total - p, kMaxLongMatch), rowUnits, &kType3Lanes};
    Match best{};  // of entries 0 to 3, when one agrees three units
    if (agreement.any(p)) {
      best = mappedFirstEntries<Isa, Unit>(s, picture, agreement);
      if (reachesCap(s, best)) return {p, best};
    }
    Windows windows;
    windows.open = 0;
    unsigned withLanes = 0;
    if (!Isa::kSlide || !primed) {
      // Three units compared at once: where the level does not slide, and at the first position,
      // which is most often a match.
      const typename Isa::Value at[kMinMatch] = {Isa::template broadcast<Unit>(here),
                                                 Isa::template broadcast<Unit>(here + Unit),
                                                 Isa::template broadcast<Unit>(here + 2 * Unit)};
      for (std::size_t w = 0; w < kWindows; ++w) {
        const std::uint8_t* units = here + lane0[w];
        const std::uint64_t alive = Isa::template agreeingLanes<Unit>(units, at, 0, kMinMatch) & used[w];
        windows.alive[w] = alive;
        withLanes |= unsigned{alive != 0} << w;
      }
    } else {
      const typename Isa::Value at2 = Isa::template broadcast<Unit>(here + 2 * Unit);
      for (std::size_t w = 0; w < kWindows; ++w) {
        const std::uint64_t third = Isa::template equalLanes<Unit>(here + lane0[w] + 2 * Unit, at2);
        const std::uint64_t alive = first[w] & second[w] & third;
        windows.alive[w] = alive;
        withLanes |= unsigned{alive != 0} << w;
        first[w] = second[w] & used[w];
        second[w] = third;
      }
    }
    if (withLanes == 0) {
      if (best.length >= static_cast<std::int32_t>(kMinMatch)) return {p, best};
      if constexpr (Isa::kSlide) {
        if (!primed) {  // a literal: the next positions slide
          const typename Isa::Value at1 = Isa::template broadcast<Unit>(here + Unit);
          const typename Isa::Value at2 = Isa::template broadcast<Unit>(here + 2 * Unit);
          for (std::size_t w = 0; w < kWindows; ++w) {
            first[w] = Isa::template equalLanes<Unit>(here + lane0[w] + Unit, at1) & used[w];
            second[w] = Isa::template equalLanes<Unit>(here + lane0[w] + 2 * Unit, at2);
          }
          primed = true;
        }
      }
      continue;
    }
    windows.withLanes = withLanes;
    for (std::size_t w = 0; w < kWindows; ++w) {
      windows.units[w] = here + lane0[w];
      if constexpr (Isa::kCompact) {
        windows.order[windows.open] = static_cast<std::uint8_t>(w);
        windows.open += (withLanes >> w) & 1;
      }
    }
    return {p, searchOpenWindows<Isa, Unit>(s, windows, best, kFirstSteps)};
  }
  return {total, {}};
}

template <class Isa, std::size_t Unit>
[[nodiscard]] NextMatch nextType3(const SearchPicture& picture, Search s, SearchState& state) {
  for (; s.position < picture.units; ++s.position) {
    s.cap = std::min(picture.units - s.position, kMaxLongMatch);
    if (windowsInside(static_cast<std::int64_t>(s.position), s.rowUnits))
      return stepType3<Isa, Unit>(picture, s.position, s.rowUnits,
                                  buildAgreement<Isa, Unit>(picture, s, state));
    const Match m = searchType3<Isa, Unit>(s, picture);
    if (m.length >= static_cast<std::int32_t>(kMinMatch)) return {s.position, m};
  }
  return {picture.units, {}};
}

// ---- The entry points of one level ----

template <class Isa>
[[nodiscard]] Match findMatchType2(const SearchPicture& picture, std::size_t position) {
  Search s{};
  if (!prepareType2(picture, position, s)) return vurovaz::findMatchType2(picture, position);
  if (s.cap == 0) return {};
  const Match best = firstEntries<Isa, 1>(s, *picture.offsets, 0, Match{});
  return reachesCap(s, best) ? best : searchWindows<Isa, 1>(s, best);
}

template <class Isa>
[[nodiscard]] Match findMatchType3(const SearchPicture& picture, std::size_t position) {
  Search s{};
  if (!prepareType3(picture, position, s)) return vurovaz::findMatchType3(picture, position);
  return s.unit == 1 ? searchType3<Isa, 1>(s, picture) : searchType3<Isa, 2>(s, picture);
}

template <class Isa>
[[nodiscard]] NextMatch findNextMatchType3(const SearchPicture& picture, std::size_t position,
                                           SearchState& state) {
  // Once the maps are built the list is known to be the writer's, and a position whose windows
  // lie inside the picture (all but the first rows) goes straight to the stepping.
  if (state.built && windowsInside(static_cast<std::int64_t>(position), state.rowUnits)) {
    const Agreement agreement{state.words.data(), agreementStride(picture.units)};
    return picture.unit == 1 ? stepType3<Isa, 1>(picture, position, state.rowUnits, agreement)
                             : stepType3<Isa, 2>(picture, position, state.rowUnits, agreement);
  }
  Search s{};
  if (!prepareType3(picture, position, s))
    return nextMatchByPosition(&vurovaz::findMatchType3, picture, position);
  return s.unit == 1 ? nextType3<Isa, 1>(picture, s, state) : nextType3<Isa, 2>(picture, s, state);
}

template <class Isa>
[[nodiscard]] MatchSearch searchOf() {
  return {&findMatchType2<Isa>, &findMatchType3<Isa>, &findNextMatchType3<Isa>};
}

}  // namespace vurovaz::match_search

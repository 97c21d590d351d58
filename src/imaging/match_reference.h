// The reference match searches of the LZ writers: a plain test of the 256 back offsets in their
// fixed order at every position, without hashing. They define which match every position gets, and
// so every record byte; a faster search is plugged in through MatchSearch and must return exactly
// what these return wherever they find a match the writers code (kMinMatch units or more). Where
// they do not, the writers code a literal whatever the answer, so a faster search need only return
// one shorter than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/record_format.h"

namespace vurovaz {

struct Match {
  std::int32_t entry = -1;  // dictionary entry 0 to 255, -1 when nothing matched
  std::int32_t length = 0;  // units (bytes for Type2) that agree
};

// What a search looks at. Bytes past the picture are compared only inside source; a byte outside
// source counts as a disagreement.
struct SearchPicture {
  std::span<const std::uint8_t> source;                // the picture and what follows it in its buffer
  std::size_t units = 0;                               // units in the picture
  std::size_t unit = 1;                                // bytes per unit (1 for Type2)
  const record_format::OffsetList* offsets = nullptr;  // back offsets in bytes
};

// Bytes a Type2 search compares per entry; the search ends at the first entry that agrees this far.
inline constexpr std::size_t kType2CompareLimit = 19;

using MatchFinder = Match (*)(const SearchPicture& picture, std::size_t position);

// The first position at or after a given one where the Type3 search finds a match the writers
// code (kMinMatch units or more), and that match; the picture's end and no match when none is left.
struct NextMatch {
  std::size_t position = 0;
  Match match;
};

// What a search works out once for a picture and keeps for its later calls on the same picture
// (the writer holds it for one record; a new picture takes a new state).
struct SearchState {
  std::vector<std::uint64_t> words;
  std::int64_t rowUnits = 0;  // the rows the offsets were found built for, once built
  bool built = false;
};

using NextMatchFinder = NextMatch (*)(const SearchPicture& picture, std::size_t position, SearchState& state);

// The writers call their search through this, so a faster one can replace the reference.
struct MatchSearch {
  MatchFinder type2;
  MatchFinder type3;
  // Steps over runs of literals itself, with what one position's compares share with the next;
  // must give what calling type3 at each position gives. nullptr: the writer calls type3 there.
  NextMatchFinder type3Next = nullptr;
};

// Type2: entries in order until one reaches before the picture (the dictionary only grows
// backwards); up to kType2CompareLimit agreeing bytes, which may run past the picture; stops at a
// match of that length.
// Ties go to the lowest entry.
[[nodiscard]] Match findMatchType2(const SearchPicture& picture, std::size_t position);

// Type3: every entry that points backwards into the picture; entry 0 (the previous unit) may
// agree up to the picture's end, every other entry up to 18 units. Ties go to the lowest entry.
[[nodiscard]] Match findMatchType3(const SearchPicture& picture, std::size_t position);

// The next match that type3 finds from position on, trying one position after the other.
[[nodiscard]] NextMatch nextMatchByPosition(MatchFinder type3, const SearchPicture& picture,
                                            std::size_t position);

inline constexpr MatchSearch kReferenceSearch = {&findMatchType2, &findMatchType3};

}  // namespace vurovaz

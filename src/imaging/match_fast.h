// The fast form of the match searches: at every position where the reference searches
// (match_reference.h) find a match of three units or more, the same entry and length, and a
// shorter one (never coded) elsewhere, so the writers produce the same records with either.
//
// The 256 back offsets lie in eight windows of 48 units: the 48 units before the position and,
// for each of the rows 1, 2, 3, 4, 6, 8 and 10 above, the units from 24 columns left to 23 columns
// right of it. The search first tries entries 0 to 3 (the previous units and the rows above,
// which repeat in dithered pictures), and is done when one agrees as far as any entry may.
// Otherwise it compares all 48 units of every window with the first three units at the position
// at once and follows the lanes that still agree: few of them one by one, many by comparing the
// lowest entry's lane on and keeping only the lanes that agree further. The widest vectors the
// processor runs do it (SSE2 everywhere, AVX2 and AVX-512 where present: match_fast_levels.h),
// all through the one search of match_fast_search.h.
//
// The windows assume the offset lists that the writers build (type2Dictionary, buildOffsetList)
// and rows of at least 48 units; for anything else the reference search answers.
#pragma once

#include <cstddef>

#include "imaging/match_reference.h"

namespace vurovaz {

// The search of the widest vector level this build and processor run, chosen at the first call.
[[nodiscard]] const MatchSearch& fastSearch();

}  // namespace vurovaz

// What every level's search shares outside its own instructions, and the choice among them.
#include "imaging/match_fast.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "imaging/match_fast_layout.h"
#include "imaging/match_fast_levels.h"

namespace vurovaz {

namespace match_layout {

// Needs base at or below zero, since -base is the lane where the picture's first unit lands: with
// base -10, lanes 0 to 9 stay zero and unit 0 goes to lane 10.
void copyWindow(const Search& s, std::int64_t base, std::span<std::uint8_t, kLocalBytes> local) {
  std::fill(local.begin(), local.end(), std::uint8_t{0});
  const auto sourceUnits = static_cast<std::int64_t>(s.source.size() / s.unit);
  const std::int64_t end = std::min(base + static_cast<std::int64_t>(kLocalUnits), sourceUnits);
  // Not positive when the window ends before the picture or the source is empty; the zeros then
  // stand alone.
  if (end > 0) {
    std::memcpy(local.data() + static_cast<std::size_t>(-base) * s.unit, s.source.data(),
                static_cast<std::size_t>(end) * s.unit);
  }
}

}  // namespace match_layout

std::optional<MatchSearch> fastSearchAt(VectorLevel level) {
  // Relies on VectorLevel values ascending with vector width.
  if (level > vectorLevel()) return std::nullopt;
  switch (level) {
    case VectorLevel::sse2:
      return match_sse2::search();
#if defined(VUROVAZ_MATCH_WIDE)
    case VectorLevel::avx2:
      return match_avx2::search();
    case VectorLevel::avx512:
      return match_avx512::search();
#else
    case VectorLevel::avx2:
    case VectorLevel::avx512:
      return std::nullopt;
#endif
  }
  return std::nullopt;
}

// The static is initialised once, at the first call, even when threads race for it.
const MatchSearch& fastSearch() {
  static const MatchSearch search = [] {
    for (const VectorLevel level : {VectorLevel::avx512, VectorLevel::avx2}) {
      if (const auto found = fastSearchAt(level)) return *found;
    }
    // Dereferenced unchecked, so SSE2 must be available wherever this runs.
    return *fastSearchAt(VectorLevel::sse2);
  }();
  return search;
}

}  // namespace vurovaz

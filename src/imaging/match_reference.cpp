#include "imaging/match_reference.h"

#include <algorithm>
#include <cassert>

namespace vurovaz {
namespace {

constexpr std::size_t kType3OtherLimit = record_format::kMaxLongMatch;

// Leading units that agree between from and to (from < to), at most limit. Units that would run
// past the buffer count as disagreeing.
[[nodiscard]] std::size_t agreeingUnits(std::span<const std::uint8_t> source, std::size_t from,
                                        std::size_t to, std::size_t unit, std::size_t limit) {
  const std::size_t available = to < source.size() ? (source.size() - to) / unit : 0;
  const std::size_t bytes = std::min(limit, available) * unit;
  const std::uint8_t* earlier = source.data() + from;
  const std::uint8_t* here = source.data() + to;
  std::size_t i = 0;
  while (i < bytes && earlier[i] == here[i]) ++i;
  return i / unit;  // a unit agrees when all its bytes agree
}

}  // namespace

Match findMatchType2(const SearchPicture& picture, std::size_t position) {
  assert(picture.offsets != nullptr && picture.unit == 1);
  Match best;
  for (std::size_t i = 0; i < record_format::kEntries; ++i) {
    const auto back = static_cast<std::size_t>(-static_cast<std::int64_t>((*picture.offsets)[i]));
    if (back > position) break;
    const std::size_t count = agreeingUnits(picture.source, position - back, position, 1, kType2CompareLimit);
    if (count > static_cast<std::size_t>(best.length)) {
      best = {static_cast<std::int32_t>(i), static_cast<std::int32_t>(count)};
      if (count == kType2CompareLimit) break;
    }
  }
  return best;
}

Match findMatchType3(const SearchPicture& picture, std::size_t position) {
  assert(picture.offsets != nullptr && position <= picture.units);
  const std::size_t at = position * picture.unit;
  std::size_t limit = picture.units - position;
  Match best;
  for (std::size_t i = 0; i < record_format::kEntries; ++i) {
    const std::int64_t offset = (*picture.offsets)[i];
    // Entries reaching before the picture are skipped; so are those of narrow pictures (under
    // 23 units) that do not point backwards, which a reader could not follow.
    if (offset < 0 && static_cast<std::size_t>(-offset) <= at) {
      const std::size_t from = at - static_cast<std::size_t>(-offset);
      const std::size_t count = agreeingUnits(picture.source, from, at, picture.unit, limit);
      if (count > static_cast<std::size_t>(best.length)) {
        best = {static_cast<std::int32_t>(i), static_cast<std::int32_t>(count)};
      }
    }
    limit = std::min(limit, kType3OtherLimit);
  }
  return best;
}

NextMatch nextMatchByPosition(MatchFinder type3, const SearchPicture& picture, std::size_t position) {
  for (std::size_t at = position; at < picture.units; ++at) {
    const Match m = type3(picture, at);
    if (m.length >= static_cast<std::int32_t>(record_format::kMinMatch)) return {at, m};
  }
  return {picture.units, {}};
}

}  // namespace vurovaz

#include "image/catalog_pairing.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

namespace vurovaz {
namespace {

// A sound archive, where every partner name occurs once, needs about one exchange per entry.
// Names that repeat, or that carry "１" twice, can make the exchanges undo each other without
// end; the budget stops the pass there.
constexpr std::size_t kExchangesPerEntry = 8;

constexpr std::uint8_t kWideOneLead = 0x82;  // "１" is 0x82 0x50, "２" 0x82 0x51
constexpr std::uint8_t kWideOneTrail = 0x50;
constexpr std::uint8_t kWideTwoTrail = 0x51;

// "移" names also pair by a part ending in "1".
[[nodiscard]] bool isMoveName(const PictureName& name) noexcept { return name[0] == 0x88 && name[1] == 0xDA; }

// Turns name into its partner: the first place, scanning bytes, where "１" stands, or in a "移"
// name a "1" followed by a zero byte, gets "２" or "2". False when there is no such place.
[[nodiscard]] bool makePartner(PictureName& name) noexcept {
  const bool move = isMoveName(name);
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == kWideOneLead && name[i + 1] == kWideOneTrail) {
      name[i + 1] = kWideTwoTrail;
      return true;
    }
    if (move && name[i] == '1' && name[i + 1] == 0) {
      name[i] = '2';
      return true;
    }
  }
  return false;
}

// For every entry, whether any entry of the archive carries its partner name. Exchanges only
// reorder the names, so the answer holds for the whole pass once it moves with its entry.
std::vector<std::uint8_t> partnersPresent(std::span<const CatalogEntry> entries) {
  std::vector<std::uint8_t> present(entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PictureName partner = entries[i].name;
    if (!makePartner(partner)) continue;
    present[i] =
        std::any_of(entries.begin(), entries.end(), [&](const CatalogEntry& e) { return e.name == partner; });
  }
  return present;
}

}  // namespace

void pairPictures(std::span<CatalogEntry> entries) {
  const std::size_t count = entries.size();
  std::vector<std::uint8_t> present = partnersPresent(entries);
  std::size_t exchangesLeft = kExchangesPerEntry * count;
  std::size_t p = 0;
  while (p < count && exchangesLeft > 0) {
    const std::size_t behind = p + 1;
    if (!present[p] || behind == count) {
      ++p;
      continue;
    }
    PictureName partner = entries[p].name;
    (void)makePartner(partner);
    if (entries[behind].name == partner) {
      ++p;
      continue;
    }
    // The partner is present, differs from the name at p and is not behind p: found below.
    std::size_t found = 0;
    while (found < count && (found == behind || entries[found].name != partner)) ++found;
    assert(found < count);
    if (found == count) break;
    std::swap(entries[found], entries[behind]);
    std::swap(present[found], present[behind]);
    --exchangesLeft;
    // An entry that came from behind p to an earlier place is examined again from there.
    p = found < p ? found : behind;
  }
}

}  // namespace vurovaz

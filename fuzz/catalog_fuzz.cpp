// An archive index -> catalog entries: records, the system filter, name cleaning and pairing.
// Trailing options: [archive: Back_c, Event_c, Chr_c, sys_c by value % 4] [free slots: 0 = all
// 2047, else that many, so the catalog also runs full].
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz_support.h"
#include "image/catalog.h"
#include "image/catalog_pairing.h"

namespace {

using namespace vurovaz;

// The archive is not part of the key, because checkEntry has already shown it to be the same for
// each entry compared.
auto entryKey(const CatalogEntry& e) {
  return std::tuple(e.name, e.dataOffset, e.left, e.top, e.right, e.bottom, e.hasAlpha);
}

void checkEntry(const CatalogEntry& e, const ArchiveSource& archive) {
  fuzz::check(std::string_view(e.archive) == archive.name, "entry names its archive");
  fuzz::check(e.name[0] != 0, "an entry's name cannot be taken for the terminator");
  fuzz::check(e.name[kPictureNameBytes - 1] == 0, "the last part's zero byte lies within the name");
  switch (archive.kind) {
    case ArchiveKind::plain:
      fuzz::check(e.hasAlpha == 0, "plain pictures are opaque");
      break;
    case ArchiveKind::character:
      fuzz::check(e.hasAlpha == 1, "characters are transparent");
      break;
    case ArchiveKind::system:
      fuzz::check(e.hasAlpha <= 1, "hasAlpha is 0 or 1");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzInput input(data, size, 2);
  const ArchiveSource& archive = kCatalogArchives[input.option(0) % kCatalogArchives.size()];
  // Option values 1 to 255 are taken as they are, so 3 leaves room for three entries; an input
  // shorter than two bytes reads 0 here and gets the full catalog.
  const std::size_t slots = input.option(1) == 0 ? kMaxCatalogPictures : input.option(1);

  ImageCatalog catalog;
  catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  // A view into the catalog itself: entries written through it are what findImage searches below,
  // so the vector must not be resized from here on.
  const std::span<CatalogEntry> freeSlots = std::span(catalog.entries).first(slots);
  const ArchiveIndexResult result = catalogArchiveIndex(input.body(), archive.name, archive.kind, freeSlots);
  // This also guards the first(result.added) further down, which needs a count within freeSlots.
  fuzz::check(result.added <= slots, "no entry beyond the free slots");
  fuzz::check(result.leftOut == 0 || result.added == slots, "pictures are left out only when full");
  // The loop runs to the end of the whole catalog, past the free slots too, so a write beyond
  // slots is noticed.
  for (std::size_t i = result.added; i < catalog.entries.size(); ++i)
    fuzz::check(catalog.entries[i].name[0] == 0, "slots behind the added entries stay untouched");

  const std::span<CatalogEntry> added = freeSlots.first(result.added);
  for (std::size_t i = 0; i < added.size(); ++i) {
    checkEntry(added[i], archive);
    // findImage counts from 1 and may return an earlier entry of the same name: with equal names
    // at indexes 0 and 4, the lookup for index 4 may give 1, which is entry 0.
    const int found = findImage(catalog, added[i].name);
    fuzz::check(found >= 1 && std::size_t(found) <= i + 1 && catalog.entries[found - 1].name == added[i].name,
                "findImage finds every entry at or before its place");
  }

  // Pairing from another order must end and keep every entry.
  std::vector<CatalogEntry> reordered(added.rbegin(), added.rend());
  pairPictures(reordered);
  std::vector<decltype(entryKey(CatalogEntry{}))> before, after;
  for (const auto& e : added) before.push_back(entryKey(e));
  for (const auto& e : reordered) after.push_back(entryKey(e));
  // Sorting both lists takes the order out of the comparison, while a lost, doubled or altered
  // entry still makes them differ.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  fuzz::check(before == after, "pairing only reorders entries");
  return 0;
}

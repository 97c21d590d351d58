// An index of the catalog's names for the many lookups of a scenario.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "image/catalog.h"

namespace vurovaz {

// findImage's answers in constant time, for the many lookups of a scenario: a scan per lookup
// would cost a full catalog's 2047 comparisons for every name a script asks for and misses.
class CatalogNames {
 public:
  explicit CatalogNames(const ImageCatalog& catalog);
  [[nodiscard]] int find(const PictureName& name) const noexcept;

 private:
  struct Hash {
    [[nodiscard]] std::size_t operator()(const PictureName& name) const noexcept;
  };
  std::unordered_map<PictureName, int, Hash> first_;  // each name's first entry, from 1
};

}  // namespace vurovaz

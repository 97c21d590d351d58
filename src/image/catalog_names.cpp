/*
 * Maps each picture name to its catalog position once, so lookups need no scan.
 */
#include "image/catalog_names.h"

#include <functional>
#include <string_view>

namespace vurovaz {

CatalogNames::CatalogNames(const ImageCatalog& catalog) {
  const std::size_t count = catalogCount(catalog);
  first_.reserve(count);
  // emplace leaves an existing key alone, so a repeated name keeps its lowest number; counting
  // from 1 frees 0 for a miss.
  for (std::size_t i = 0; i < count; ++i) first_.emplace(catalog.entries[i].name, static_cast<int>(i + 1));
}

int CatalogNames::find(const PictureName& name) const noexcept {
  const auto found = first_.find(name);
  return found == first_.end() ? 0 : found->second;
}

std::size_t CatalogNames::Hash::operator()(const PictureName& name) const noexcept {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

}  // namespace vurovaz

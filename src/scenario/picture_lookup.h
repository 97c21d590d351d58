// Finding the picture a script names: its number in the catalog, or in a fallback form of the
// name, or a message naming it when there is none.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "image/catalog.h"

namespace vurovaz {

class CatalogNames;

// Shows a message to the user and returns once it has been dismissed.
using ShowMessage = std::function<void(std::string_view)>;

// The picture's 1-based catalog number; the number + 8192 when only a fallback form of the name
// was found ("１" after every 制服, or "１" at the end of part 2); 0 after showing
// "part1/part2" when neither was found.
[[nodiscard]] std::uint16_t lookupPicture(const ImageCatalog& catalog, const PictureName& name,
                                          const ShowMessage& showMessage);
// The same answer through the catalog's name index, for a whole scenario's lookups.
[[nodiscard]] std::uint16_t lookupPicture(const CatalogNames& names, const PictureName& name,
                                          const ShowMessage& showMessage);

}  // namespace vurovaz

// The pairing pass over the entries one archive added: the picture whose name carries "２" (or,
// in a "移" name, a part ending in "2") is moved directly behind the one with "１" (or "1").
#pragma once

#include <span>

#include "image/catalog.h"

namespace vurovaz {

// Reorders entries in place by exchanges only, so no entry is lost; always ends.
void pairPictures(std::span<CatalogEntry> entries);

}  // namespace vurovaz

// The catalog of a game folder as a conversion would build it, for the commands that only read
// the game (catalog, preview).
#pragma once

#include <string>

#include "image/catalog.h"
#include "jobapi/panel.h"

namespace vurovaz::cli {

// Builds the catalog of gameFolder (the trailing separator added); messages go to panel. The
// caller frees it with freeCatalog.
[[nodiscard]] ImageCatalog buildGameCatalog(std::string gameFolder, ConverterPanel& panel);

}  // namespace vurovaz::cli

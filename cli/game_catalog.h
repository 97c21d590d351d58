// The catalog of a game folder as a conversion would build it, for the commands that only read
// the game (catalog, preview).
#pragma once

#include <string>
#include <vector>

#include "image/catalog.h"
#include "jobapi/panel.h"

namespace vurovaz::cli {

// Builds the catalog of gameFolder (the trailing separator added); messages go to panel. The
// caller frees it with freeCatalog.
[[nodiscard]] ImageCatalog buildGameCatalog(std::string gameFolder, ConverterPanel& panel);

// The name of a catalog entry, its parts joined by "/" (CP932).
[[nodiscard]] std::string joinedPictureName(const CatalogEntry& entry);

struct GamePictures {
  bool complete = false;           // every archive was read
  std::vector<std::string> names;  // by picture number - 1, as joinedPictureName gives them
  std::vector<std::uint8_t> hasAlpha;
};
// The pictures of gameFolder's catalog in record order; messages about archives go to stderr.
[[nodiscard]] GamePictures gamePictures(const std::string& gameFolder);

}  // namespace vurovaz::cli

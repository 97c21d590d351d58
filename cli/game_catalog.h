// The catalog of a game folder as a conversion would build it, for the commands that only read
// the game (catalog, preview).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostic_text.h"
#include "image/catalog.h"
#include "jobapi/panel.h"

namespace vurovaz::cli {

// Looks up the game's files in gameFolder (ending with a separator) whatever their letter case:
// a note names each file found under a name of another case (when notes), an error each that
// has two names differing only in case. False after such an error: the file cannot be told.
[[nodiscard]] bool checkGameFileNames(const std::string& gameFolder, Language language, bool notes);

// Builds the catalog of gameFolder (the trailing separator added); messages go to panel. The
// caller frees it with freeCatalog.
[[nodiscard]] ImageCatalog buildGameCatalog(std::string gameFolder, ConverterPanel& panel);

// The name of a catalog entry, its parts joined by "/" (CP932).
[[nodiscard]] std::string joinedPictureName(const CatalogEntry& entry);

struct GamePictures {
  bool complete = false;           // every archive was read (pictures past the catalog's room aside)
  std::uint64_t leftOut = 0;       // pictures past the 2047 the catalog holds
  std::vector<std::string> names;  // by picture number - 1, as joinedPictureName gives them
  std::vector<std::uint8_t> hasAlpha;
};
// The pictures of gameFolder's catalog in record order; messages about archives go to stderr.
// A game of more than 2047 pictures gives its first 2047, as a conversion does.
[[nodiscard]] GamePictures gamePictures(const std::string& gameFolder);
// The same with the messages in language.
[[nodiscard]] GamePictures gamePictures(const std::string& gameFolder, Language language);

// The script ids of gameFolder's scenario archive by row (row 1 first), as the scenario
// database's records hold the scripts; nothing when the archive cannot be read (the message
// goes to stderr).
[[nodiscard]] std::optional<std::vector<std::int32_t>> gameScriptIds(const std::string& gameFolder);

}  // namespace vurovaz::cli

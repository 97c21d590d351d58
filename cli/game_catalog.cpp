/*
 * Builds a game folder's picture catalog through a throwaway job context and flattens it into
 * parallel lists of names and alpha flags. gamePictures drives the rest: build, copy, free, then
 * judge completeness from the panel.
 */
#include "game_catalog.h"

#include <atomic>

#include "base/paths.h"
#include "jobapi/job_context.h"
#include "jobapi/settings.h"
#include "path_text.h"
#include "terminal_panel.h"

namespace vurovaz::cli {

ImageCatalog buildGameCatalog(std::string gameFolder, ConverterPanel& panel) {
  JobSettings settings;
  settings.gameFolder = std::move(gameFolder);
  addTrailingSeparator(settings.gameFolder, kPathEncoding);
  const std::atomic<int> noCancel{0};
  JobContext context(settings, panel, noCancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  return catalog;
}

std::string joinedPictureName(const CatalogEntry& entry) {
  std::string name;
  for (const auto part : pictureNameParts(entry.name)) {
    if (!name.empty()) name += '/';
    name += part;
  }
  return name;
}

GamePictures gamePictures(const std::string& gameFolder) {
  MessageOnlyPanel panel;
  ImageCatalog catalog = buildGameCatalog(gameFolder, panel);
  GamePictures pictures;
  for (std::size_t i = 0; i < catalogCount(catalog); ++i) {
    pictures.names.push_back(joinedPictureName(catalog.entries[i]));
    pictures.hasAlpha.push_back(catalog.entries[i].hasAlpha);
  }
  (void)freeCatalog(catalog);
  // buildCatalog's result is dropped, so the panel's count decides: one message makes the list
  // incomplete, while notes are not counted.
  pictures.complete = panel.messages() == 0;
  return pictures;
}

}  // namespace vurovaz::cli

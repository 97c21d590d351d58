#include "game_catalog.h"

#include <atomic>

#include "base/paths.h"
#include "jobapi/job_context.h"
#include "jobapi/settings.h"

namespace vurovaz::cli {

ImageCatalog buildGameCatalog(std::string gameFolder, ConverterPanel& panel) {
  JobSettings settings;
  settings.gameFolder = std::move(gameFolder);
  addTrailingSeparator(settings.gameFolder);
  const std::atomic<int> noCancel{0};
  JobContext context(settings, panel, noCancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  return catalog;
}

}  // namespace vurovaz::cli

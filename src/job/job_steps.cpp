/*
 * Binds the steps of a run to the real catalog, scenario and image conversions; one archive table
 * drives both the game-data check and the list of the file names it looks for.
 */
#include "job/job_steps.h"

#include <memory>

#include "base/paths.h"
#include "image/catalog.h"
#include "image/convert_images.h"
#include "pdb/game_files.h"
#include "pdb/native_path.h"
#include "scenario/convert_scenario.h"

namespace vurovaz {

bool gameDataPresent(const std::string& gameFolder) {
  const auto isFile = [&gameFolder](const std::string& path) {
    return isRegularFile(gameFileOnDisk(gameFolder, path));
  };
  for (const ArchiveSource& source : kCatalogArchives)
    if (isFile(imageArchivePath(gameFolder, source.name))) return true;
  return isFile(scenarioArchivePath(gameFolder));
}

// Each image path brings its own separator, so the scenario path must come last to end the list
// without a stray one.
std::string gameDataFiles() {
  std::string files;
  for (const ArchiveSource& source : kCatalogArchives) files += imageArchivePath("", source.name) + ", ";
  return files + scenarioArchivePath("");
}

JobSteps productionSteps() {
  JobSteps steps;
  steps.hasGameData = gameDataPresent;
  steps.buildCatalog = buildCatalog;
  steps.freeCatalog = freeCatalog;
  steps.convertScenario = convertScenario;
  steps.convertImages = convertImages;
  steps.beginImages = [](const JobSettings& settings, const ImageCatalog& catalog) -> ImageStepAhead {
    if (!imagesMayBeginAhead()) return {};
    // shared: a std::function is copyable, the step and its workers are not
    auto step = std::make_shared<ImageStep>(settings, catalog);
    // The captured pointer keeps the begun step alive until the last copy of this function is
    // gone, whether or not it was ever called.
    return [step](JobContext& context, int span, int base) { return step->finish(context, span, base); };
  };
  return steps;
}

}  // namespace vurovaz

#include "job/job_steps.h"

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
  return steps;
}

}  // namespace vurovaz

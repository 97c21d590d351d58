#include "job/job_steps.h"

#include <sys/stat.h>

#include "base/paths.h"
#include "image/catalog.h"
#include "image/convert_images.h"
#include "pdb/game_files.h"
#include "scenario/convert_scenario.h"

namespace vurovaz {

bool gameDataPresent(const std::string& gameFolder) {
  // The C library takes the path's bytes as they are (CP932 on Windows); std::filesystem would
  // convert them.
  const auto isFile = [&gameFolder](const std::string& given) {
    const std::string path = gameFileOnDisk(gameFolder, given);
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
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

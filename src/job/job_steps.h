// The steps a conversion run calls, injectable so that tests drive the job with fakes.
#pragma once

#include <functional>
#include <string>

namespace vurovaz {

class JobContext;
struct ImageCatalog;
struct JobSettings;

using ImageStepAhead = std::function<int(JobContext&, int, int)>;

struct JobSteps {
  // Whether the game folder holds any of the game's archives; the start command refuses it if not.
  std::function<bool(const std::string& gameFolder)> hasGameData;
  // Fills the catalog from the game folder; reports its own failures. 1: the catalog is not
  // whole (an archive the system could not open), and no database is made from it.
  std::function<int(JobContext&, ImageCatalog&)> buildCatalog;
  std::function<int(ImageCatalog&)> freeCatalog;
  // (context, catalog, span, base): 1 when a reported failure ended the conversion early.
  std::function<int(JobContext&, const ImageCatalog&, int, int)> convertScenario;
  std::function<int(JobContext&, const ImageCatalog&, int, int)> convertImages;
  // Optional: in a run of both databases, begins the image step before the scenario step, so
  // that pictures are converted while the scenario is, and returns the image step (context,
  // span, base), run then in place of convertImages, or none: the image step begins in its turn.
  // Nothing reaches the panel before the image step.
  std::function<ImageStepAhead(const JobSettings&, const ImageCatalog&)> beginImages;
};

// The steps of the real program.
[[nodiscard]] JobSteps productionSteps();

// True when gameFolder holds one of the four image archives or the scenario archive.
[[nodiscard]] bool gameDataPresent(const std::string& gameFolder);
// Those files, relative to the game folder: "Image/Back_c.pcd, ..., system/text_data.wbc".
[[nodiscard]] std::string gameDataFiles();

}  // namespace vurovaz

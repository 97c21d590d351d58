#include "job/job_steps.h"

#include "image/catalog.h"
#include "image/convert_images.h"
#include "job/job_context.h"
#include "job/messages.h"
#include "scenario/convert_scenario.h"

namespace vurovaz {
namespace {

// Stand-ins until the conversions exist: a catalog of only the terminator, and conversions that
// say plainly that they cannot run yet and report a failure. Wiring a real step replaces its
// line in productionSteps; the stand-in may then stay unused.
[[maybe_unused]] int emptyCatalog(JobContext&, ImageCatalog& catalog) {
  catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  return 0;
}

[[maybe_unused]] int dropCatalog(ImageCatalog& catalog) {
  catalog.entries.clear();
  catalog.entries.shrink_to_fit();
  return 0;
}

[[maybe_unused]] int scenarioUnavailable(JobContext& context, const ImageCatalog&, int, int) {
  context.showMessage(messages::kScenarioUnavailable);
  return 1;
}

[[maybe_unused]] int imagesUnavailable(JobContext& context, const ImageCatalog&, int, int) {
  context.showMessage(messages::kImagesUnavailable);
  return 1;
}

}  // namespace

JobSteps productionSteps() {
  JobSteps steps;
  steps.buildCatalog = buildCatalog;
  steps.freeCatalog = freeCatalog;
  steps.convertScenario = convertScenario;
  steps.convertImages = convertImages;
  return steps;
}

}  // namespace vurovaz

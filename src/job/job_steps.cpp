#include "job/job_steps.h"

#include "image/catalog.h"
#include "image/convert_images.h"
#include "scenario/convert_scenario.h"

namespace vurovaz {

JobSteps productionSteps() {
  JobSteps steps;
  steps.buildCatalog = buildCatalog;
  steps.freeCatalog = freeCatalog;
  steps.convertScenario = convertScenario;
  steps.convertImages = convertImages;
  return steps;
}

}  // namespace vurovaz

#include "image/convert_images.h"

#include <cstdint>
#include <string>

#include "image/catalog.h"
#include "image/output_database.h"
#include "image/picture_data.h"
#include "image/picture_pool.h"
#include "jobapi/job_context.h"

namespace vurovaz {

namespace {

// Converts every picture into a record of database, on the job's thread or ahead of it on the
// pool's workers; either way the panel sees every picture in catalog order from this thread.
// Returns false after a reported failure.
[[nodiscard]] bool convertPictures(JobContext& context, const ImageCatalog& catalog, int span, int base,
                                   OutputDatabase& database) {
  const std::size_t count = catalogCount(catalog);
  PicturePool pool(context.settings(), catalog, count, pictureWorkers(context.settings().workers, count));
  for (std::size_t i = 0; i < count; ++i) {
    context.reportProgress(base + int((std::int64_t(i) * span) / std::int64_t(count)));
    if (context.isCancelled()) break;
    const CatalogEntry& entry = catalog.entries[i];
    const std::string label = pictureLabel(entry);
    context.showStatus({.stage = Stage::picture, .index = i, .count = count, .picture = label});

    const PictureOutcome& outcome = pool.take(i);
    if (outcome.step == PictureStep::cannotOpen) {
      context.report({.code = DiagCode::pictureArchiveUnreadable,
                      .archive = std::string(entry.archive),
                      .picture = label,
                      .path = outcome.path,
                      .systemError = outcome.systemError});
      return false;
    }
    if (outcome.step == PictureStep::failed) {
      context.report(pictureDiagnostic(outcome.failure, entry));
      return false;
    }
    // The compressor has one warning: the record was cut to 65,534 bytes.
    for (std::size_t w = 0; w < outcome.warnings.size(); ++w) {
      context.report(
          {.code = DiagCode::recordOver64K, .archive = std::string(entry.archive), .picture = label});
    }
    if (!database.append(context, outcome.record)) return false;
  }
  return true;
}

}  // namespace

int convertImages(JobContext& context, const ImageCatalog& catalog, int span, int base) {
  OutputDatabase database(kImageDatabase);

  // No picture at all means the archives were not found or not readable (each reported while
  // the catalog was built): an existing database is never replaced by an empty one.
  if (catalogCount(catalog) == 0) {
    context.report({.code = DiagCode::noPictures, .path = context.settings().gameFolder + "Image"});
    return 1;
  }
  if (!convertPictures(context, catalog, span, base, database)) return 1;
  database.writeOut(context, base + span, database.recordCount());
  return 0;
}

}  // namespace vurovaz

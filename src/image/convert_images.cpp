#include "image/convert_images.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "base/paths.h"
#include "image/catalog.h"
#include "image/picture_data.h"
#include "image/picture_pool.h"
#include "jobapi/job_context.h"
#include "pdb/palm_database.h"

namespace vurovaz {

namespace {

constexpr const char* kDatabaseName = "PalmQuillmer2 image file";
constexpr const char* kDatabaseType = "aIMG";
constexpr const char* kCreator = "pQLR";
constexpr std::uint32_t kFirstUniqueId = 0x34F300;
constexpr int kReservedRecords = 1024;
constexpr std::uint32_t kReservedHeapBytes = 0x800000;  // 8 MiB

// Converts every picture into a record of database, on the job's thread or ahead of it on the
// pool's workers; either way the panel sees every picture in catalog order from this thread.
// Returns false after a reported failure; workers receives the pool's size once it has one.
[[nodiscard]] bool convertPictures(JobContext& context, const ImageCatalog& catalog, int span, int base,
                                   PalmDatabase& database, unsigned& workers) {
  const std::size_t count = catalogCount(catalog);
  const unsigned wanted = pictureWorkers(context.settings().workers, count);
  PicturePool pool(context.settings(), catalog, count, wanted);
  workers = pool.workersWithBuffers();
  if (const unsigned running = std::max<unsigned>(static_cast<unsigned>(pool.threads()), 1);
      running < wanted) {
    context.report({.code = DiagCode::fewerWorkers,
                    .detail = workers < wanted ? "memory" : "threads",
                    .count = running});
  }
  for (std::size_t i = 0; i < count; ++i) {
    context.reportProgress(base + int((std::int64_t(i) * span) / std::int64_t(count)));
    if (context.isCancelled()) break;
    const CatalogEntry& entry = catalog.entries[i];
    const std::string label = pictureLabel(entry);
    context.showStatus({.stage = Stage::picture, .index = i, .count = count, .picture = label});

    const PictureOutcome& outcome = pool.take(i);
    if (outcome.step == PictureStep::cannotOpen || outcome.step == PictureStep::notRegular) {
      context.report({.code = outcome.step == PictureStep::notRegular ? DiagCode::pictureArchiveNotRegular
                                                                      : DiagCode::pictureArchiveUnreadable,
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
    (void)database.appendRecord(outcome.record);
  }
  return true;
}

}  // namespace

int convertImages(JobContext& context, const ImageCatalog& catalog, int span, int base) {
  PalmDatabasePtr database = makeDatabase();
  (void)database->setHeader(kDatabaseName, kDatabaseType, kCreator);
  database->nextUniqueId = kFirstUniqueId;
  (void)database->reserve(kReservedRecords, kReservedHeapBytes);

  // No picture at all means the archives were not found or not readable (each reported while
  // the catalog was built): an existing database is never replaced by an empty one.
  if (catalogCount(catalog) == 0) {
    context.report({.code = DiagCode::noPictures, .path = context.settings().gameFolder + "Image"});
    return 1;
  }
  unsigned workers = 0;  // the pool's, once it has its buffers
  try {
    if (!convertPictures(context, catalog, span, base, *database, workers)) return 1;
  } catch (const std::bad_alloc&) {
    // The pool and the pictures' buffers are released by now; the database is dropped too.
    database = nullptr;
    context.report({.code = DiagCode::imagesOutOfMemory, .count = workers});
    return 1;
  }

  if (!context.cancelRequested()) {
    context.reportProgress(base + span);
    context.showStatus({.stage = Stage::writing, .database = Database::images});
    const std::string path = outputFilePath(context.settings().outputFolder, kImageFileName);
    const std::size_t records = database->recordCount();
    const FileWriteResult written =
        database->writeTo(path, {.stillWanted = [&] { return !context.cancelRequested(); }});
    if (written.ok()) {
      context.report({.code = DiagCode::imagesWritten, .path = path, .count = records});
    } else if (written.status != WriteStatus::abandoned) {
      context.report({.code = DiagCode::imagesNotWritten,
                      .path = path,
                      .systemError = written.error,
                      .detail = describeWriteFailure(written)});
    }
  }
  return 0;
}

}  // namespace vurovaz

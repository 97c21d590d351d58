#include "image/convert_images.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "image/catalog.h"
#include "image/descriptor_limit.h"
#include "image/output_database.h"
#include "image/picture_data.h"
#include "image/picture_pool.h"
#include "jobapi/job_context.h"

namespace vurovaz {

namespace {

// Converts every picture into a record of database, on the job's thread or ahead of it on the
// pool's workers; either way the panel sees every picture in catalog order from this thread.
// Returns false after a reported failure.
// wanted: the workers asked for; opened: as many as the descriptors allow.
[[nodiscard]] bool convertPictures(JobContext& context, const ImageCatalog& catalog, PicturePool& pool,
                                   unsigned wanted, unsigned opened, int span, int base,
                                   OutputDatabase& database) {
  const std::size_t count = catalogCount(catalog);
  const unsigned workers = pool.workersWithBuffers();
  if (const unsigned running = std::max<unsigned>(static_cast<unsigned>(pool.threads()), 1);
      running < wanted) {
    context.report({.code = DiagCode::fewerWorkers,
                    .detail = opened < wanted    ? "file descriptors"
                              : workers < wanted ? "memory"
                                                 : "threads",
                    .count = running});
  }
  for (std::size_t i = 0; i < count; ++i) {
    context.reportProgress(base + int((std::int64_t(i) * span) / std::int64_t(count)));
    // With workers the taker gives the processor away whenever it waits in take(); yielding as
    // well would put it behind its own workers on a busy machine and hold them back.
    if (pool.threads() > 0 ? context.cancelRequested() : context.isCancelled()) break;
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
    if (!database.append(context, outcome.record)) return false;
  }
  return true;
}

}  // namespace

bool imagesMayBeginAhead() { return freeDescriptors() >= kPlentyOfDescriptors; }

int convertImages(JobContext& context, const ImageCatalog& catalog, int span, int base) {
  return ImageStep(context.settings(), catalog).finish(context, span, base);
}

ImageStep::ImageStep(const JobSettings& settings, const ImageCatalog& catalog) : catalog_(catalog) {
  const std::size_t count = catalogCount(catalog);
  if (count == 0) return;
  wanted_ = pictureWorkers(settings.workers, count);
  // Each worker holds an archive open while it reads: no more of them than descriptors are free.
  const std::size_t descriptors = freeDescriptors();
  opened_ =
      descriptors > kDescriptorsBesideWorkers + 1
          ? static_cast<unsigned>(std::min<std::size_t>(wanted_, descriptors - kDescriptorsBesideWorkers))
          : 1;
  try {
    pool_ = std::make_unique<PicturePool>(settings, catalog, count, opened_);
  } catch (const std::bad_alloc&) {
    pool_.reset();  // finish reports it, as the image step's own shortage
  }
}

ImageStep::~ImageStep() = default;

int ImageStep::finish(JobContext& context, int span, int base) {
  std::unique_ptr<PicturePool> pool = std::move(pool_);
  OutputDatabase database(kImageDatabase);

  // No picture at all means the archives were not found or not readable (each reported while
  // the catalog was built): an existing database is never replaced by an empty one.
  if (catalogCount(catalog_) == 0) {
    context.report({.code = DiagCode::noPictures, .path = context.settings().gameFolder + "Image"});
    return 1;
  }
  unsigned workers = 0;  // the pool's, once it has its buffers
  if (!pool) {
    context.report({.code = DiagCode::imagesOutOfMemory});
    return 1;
  }
  try {
    workers = pool->workersWithBuffers();
    const bool converted = convertPictures(context, catalog_, *pool, wanted_, opened_, span, base, database);
    pool.reset();  // the workers stop and their buffers go before the file is written
    if (!converted) return 1;
  } catch (const std::bad_alloc&) {
    pool.reset();
    if (workers >= 2) {
      context.report(
          {.code = DiagCode::workersOutOfMemory, .detail = std::to_string(workers / 2), .count = workers});
    } else {
      context.report({.code = DiagCode::imagesOutOfMemory});
    }
    return 1;
  }
  database.writeOut(context, base + span, database.recordCount());
  return 0;
}

}  // namespace vurovaz

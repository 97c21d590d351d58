#include "image/convert_images.h"

#include <cstdint>
#include <new>
#include <string>

#include "base/paths.h"
#include "image/catalog.h"
#include "image/picture_data.h"
#include "image/picture_pool.h"
#include "job/job_context.h"
#include "pdb/palm_database.h"

namespace vurovaz {

namespace {

constexpr const char* kDatabaseName = "PalmQuillmer2 image file";
constexpr const char* kDatabaseType = "aIMG";
constexpr const char* kCreator = "pQLR";
constexpr const char* kFileName = "qlrimg.pdb";
constexpr std::uint32_t kFirstUniqueId = 0x34F300;
constexpr int kReservedRecords = 1024;
constexpr std::uint32_t kReservedHeapBytes = 0x800000;  // 8 MiB

constexpr const char* kCannotRead =
    " \x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";  //  が読み込めませんでした
constexpr const char* kCannotWrite =
    "qlrimg.pdb\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // qlrimg.pdbの作成に失敗しました

// Converts every picture into a record of database, on the job's thread or ahead of it on the
// pool's workers; either way the panel sees every picture in catalog order from this thread.
// Returns false after a reported failure; workers receives the pool's size once it has one.
[[nodiscard]] bool convertPictures(JobContext& context, const ImageCatalog& catalog, int span, int base,
                                   PalmDatabase& database, unsigned& workers) {
  const std::size_t count = catalogCount(catalog);
  PicturePool pool(context.settings(), catalog, count, pictureWorkers(context.settings().workers, count));
  workers = pool.workersWithBuffers();
  for (std::size_t i = 0; i < count; ++i) {
    context.reportProgress(base + int((std::int64_t(i) * span) / std::int64_t(count)));
    if (context.isCancelled()) break;
    const CatalogEntry& entry = catalog.entries[i];
    context.setStatusText(pictureLabel(entry));

    const PictureOutcome& outcome = pool.take(i);
    if (outcome.step == PictureStep::cannotOpen || outcome.step == PictureStep::notRegular) {
      context.showMessage(outcome.path + kCannotRead);
      return false;
    }
    if (outcome.step == PictureStep::failed) {
      context.showMessage(pictureFailureMessage(outcome.failure, entry));
      return false;
    }
    for (const auto& [text, title] : outcome.warnings) context.showWarning(text, title);
    (void)database.appendRecord(outcome.record);
  }
  return true;
}

// What ran short, and what to try instead.
[[nodiscard]] std::string outOfMemoryText(unsigned workers) {
  if (workers <= 1) return "not enough memory to convert the pictures";
  return "not enough memory for " + std::to_string(workers) + " workers; try --jobs " +
         std::to_string(workers / 2);
}

}  // namespace

int convertImages(JobContext& context, const ImageCatalog& catalog, int span, int base) {
  PalmDatabasePtr database = makeDatabase();
  (void)database->setHeader(kDatabaseName, kDatabaseType, kCreator);
  database->nextUniqueId = kFirstUniqueId;
  (void)database->reserve(kReservedRecords, kReservedHeapBytes);

  unsigned workers = 0;  // the pool's, once it has its buffers
  try {
    if (!convertPictures(context, catalog, span, base, *database, workers)) return 1;
  } catch (const std::bad_alloc&) {
    // The pool and the pictures' buffers are released by now; the database is dropped too.
    database = nullptr;
    context.showMessage(outOfMemoryText(workers));
    return 1;
  }

  if (!context.cancelRequested()) {
    context.reportProgress(base + span);
    context.setStatusText("output PDB");
    const FileWriteResult written =
        database->writeTo(outputFilePath(context.settings().outputFolder, kFileName),
                          {.stillWanted = [&] { return !context.cancelRequested(); }});
    if (!written.ok() && written.status != WriteStatus::abandoned) context.showMessage(kCannotWrite);
  }
  return 0;
}

}  // namespace vurovaz

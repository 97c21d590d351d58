#include "image/convert_images.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "base/paths.h"
#include "image/catalog.h"
#include "image/picture_data.h"
#include "imaging/compress.h"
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

// An archive file read from a picture's data block on. A position beyond the end of the file
// reads as no data, like a block that the end of the file cuts short.
class ArchiveFile final : public ByteSource {
 public:
  [[nodiscard]] bool open(const std::string& path, std::uint32_t dataOffset) {
    file_.open(path, std::ios::binary);
    if (!file_.is_open()) return false;
    file_.seekg(std::streamoff(dataOffset), std::ios::beg);
    return true;
  }
  [[nodiscard]] std::size_t read(MutableByteSpan buffer) override {
    if (!file_) return 0;
    file_.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
    return std::size_t(file_.gcount());
  }

 private:
  std::ifstream file_;
};

class WarningToPanel final : public CompressNotifier {
 public:
  explicit WarningToPanel(JobContext& context) noexcept : context_(context) {}
  void warn(std::string_view text, std::string_view title) override { context_.showWarning(text, title); }

 private:
  JobContext& context_;
};

// Converts every picture into a record of database. Returns false after a reported failure.
[[nodiscard]] bool convertPictures(JobContext& context, const ImageCatalog& catalog, int span, int base,
                                   PalmDatabase& database) {
  const std::size_t count = catalogCount(catalog);
  PictureBuffers buffers;
  WarningToPanel notifier(context);
  for (std::size_t i = 0; i < count; ++i) {
    context.reportProgress(base + int((std::int64_t(i) * span) / std::int64_t(count)));
    if (context.isCancelled()) break;
    const CatalogEntry& entry = catalog.entries[i];
    context.setStatusText(pictureLabel(entry));

    const std::string archive(entry.archive, std::find(entry.archive, std::end(entry.archive), '\0'));
    const std::string path = imageArchivePath(context.settings().gameFolder, archive);
    PictureResult result;
    {
      ArchiveFile file;  // open only while its stream is inflated
      if (!file.open(path, entry.dataOffset)) {
        context.showMessage(path + kCannotRead);
        return false;
      }
      result = inflatePicture(file, entry, buffers);
    }
    if (result.status != PictureStatus::ok) {
      context.showMessage(pictureFailureMessage(result, entry));
      return false;
    }
    const std::uint32_t length = encodePicture(entry, context.settings().modeCode, buffers, &notifier);
    (void)database.appendRecord(buffers.recordBuffer().first(length));
  }
  return true;
}

}  // namespace

int convertImages(JobContext& context, const ImageCatalog& catalog, int span, int base) {
  PalmDatabasePtr database = makeDatabase();
  (void)database->setHeader(kDatabaseName, kDatabaseType, kCreator);
  database->nextUniqueId = kFirstUniqueId;
  (void)database->reserve(kReservedRecords, kReservedHeapBytes);

  if (!convertPictures(context, catalog, span, base, *database)) return 1;

  if (!context.cancelRequested()) {
    context.reportProgress(base + span);
    context.setStatusText("output PDB");
    if (database->writeTo(outputFilePath(context.settings().outputFolder, kFileName)) != 0) {
      context.showMessage(kCannotWrite);
    }
  }
  return 0;
}

}  // namespace vurovaz

// Building the catalog from the four archives of the game folder, and looking names up in it.
// The archive files are opened here only; cataloguing an index works on the bytes read.
#include "image/catalog.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <string>

#include "base/paths.h"
#include "image/archive_format.h"
#include "jobapi/job_context.h"
#include "pdb/game_files.h"
#include "pdb/input_file.h"

namespace vurovaz {

// The size check comes before the name is read, so a freed catalog, whose vector is empty, counts
// 0.
std::size_t catalogCount(const ImageCatalog& catalog) noexcept {
  std::size_t count = 0;
  while (count < catalog.entries.size() && catalog.entries[count].name[0] != 0) ++count;
  return count;
}

// The scan stops at the terminator before comparing names, so an all-zero name gives 0 instead of
// matching the terminator. A match in slot 0 returns 1, which keeps 0 free to mean not found.
int findImage(const ImageCatalog& catalog, const PictureName& name) noexcept {
  for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
    const PictureName& entryName = catalog.entries[i].name;
    if (entryName[0] == 0) return 0;
    if (entryName == name) return static_cast<int>(i + 1);
  }
  return 0;
}

namespace {

// Failures of the system rather than of the game: the archive is there, the process could not
// open it just now.
bool isShortage(int error) noexcept { return error == EMFILE || error == ENFILE || error == ENOMEM; }

}  // namespace

ArchiveIndexResult readArchiveIndex(JobContext& context, ImageCatalog& catalog, std::size_t next,
                                    std::string_view archive, ArchiveKind kind) {
  assert(catalog.entries.size() == kCatalogCapacity && next <= kMaxCatalogPictures);
  const std::string& gameFolder = context.settings().gameFolder;
  const std::string path = gameFileOnDisk(gameFolder, imageArchivePath(gameFolder, archive));
  std::vector<std::uint8_t> bytes;
  if (const ReadResult read = readFileStart(path, archive_format::kIndexReadBytes, bytes); !read.ok()) {
    // A path that is not a regular file never counts as a shortage, whatever its error value, so
    // it alone does not make buildCatalog return 1.
    const bool shortage = read.status != ReadStatus::notRegular && isShortage(read.error);
    context.report({.code = read.status == ReadStatus::notRegular ? DiagCode::archiveNotRegular
                            : shortage                            ? DiagCode::archiveShortage
                                                                  : DiagCode::archiveUnreadable,
                    .archive = std::string(archive),
                    .path = path,
                    .systemError = read.error});
    // added and leftOut stay 0, so the next archive starts at the same slot.
    return {.shortage = shortage};
  }
  // The span ends before the last slot, which is kept for the terminator: next = 2040 leaves 7
  // slots, and next = 2047 leaves none, so further pictures only raise leftOut.
  const std::span<CatalogEntry> freeSlots =
      std::span(catalog.entries).subspan(next, kMaxCatalogPictures - next);
  const ArchiveIndexResult result = catalogArchiveIndex(bytes, archive, kind, freeSlots);
  if (result.damaged) {
    context.report({.code = DiagCode::archiveDamaged, .archive = std::string(archive), .path = path});
  }
  return result;
}

int buildCatalog(JobContext& context, ImageCatalog& catalog) {
  // Every slot is reset, so nothing from an earlier build remains behind the new entries.
  catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  context.showStatus({.stage = Stage::cataloguing});
  std::size_t next = 0;
  std::size_t leftOut = 0;
  bool shortage = false;
  for (const ArchiveSource& source : kCatalogArchives) {
    // A failed archive does not end the loop; the later ones are still read and their problems
    // reported in the same run.
    const ArchiveIndexResult result = readArchiveIndex(context, catalog, next, source.name, source.kind);
    next += result.added;
    leftOut += result.leftOut;
    shortage = shortage || result.shortage;
  }
  // next is at most kMaxCatalogPictures (2047), so this index stays inside the 2048 entries even
  // when the catalog is full.
  catalog.entries[next] = CatalogEntry{};  // the terminator
  if (leftOut > 0) context.report({.code = DiagCode::catalogFull, .count = leftOut});
  return shortage ? 1 : 0;
}

int freeCatalog(ImageCatalog& catalog) {
  // Swapping with an empty temporary gives up the storage, whereas clear() would keep the
  // capacity.
  std::vector<CatalogEntry>().swap(catalog.entries);
  return 0;
}

}  // namespace vurovaz

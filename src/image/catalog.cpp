// Building the catalog from the four archives of the game folder, and looking names up in it.
// The archive files are opened here only; cataloguing an index works on the bytes read.
#include "image/catalog.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/paths.h"
#include "image/archive_format.h"
#include "job/job_context.h"
#include "pdb/input_file.h"

namespace vurovaz {
namespace {

constexpr std::string_view kStatusText = "pre-process...";
// "%s.pcd が読み込めませんでした"
constexpr std::string_view kCannotReadSuffix =
    ".pcd \x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
// "%s.pcd の目録が壊れています"
constexpr std::string_view kDamagedSuffix =
    ".pcd \x82\xcc\x96\xda\x98^\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// "画像が多すぎます\n%d 枚を読み込みませんでした"
constexpr std::string_view kFullLine = "\x89\xe6\x91\x9c\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xdc\x82\xb7\n";
constexpr std::string_view kLeftOutSuffix =
    " \x96\x87\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";

// Up to limit bytes from the start of the file, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> readFileStart(const std::string& path, std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  if (!vurovaz::readFileStart(path, limit, bytes).ok()) return std::nullopt;
  return bytes;
}

std::string withArchive(std::string_view archive, std::string_view suffix) {
  std::string text(archive);
  text += suffix;
  return text;
}

}  // namespace

std::size_t catalogCount(const ImageCatalog& catalog) noexcept {
  std::size_t count = 0;
  while (count < catalog.entries.size() && catalog.entries[count].name[0] != 0) ++count;
  return count;
}

int findImage(const ImageCatalog& catalog, const PictureName& name) noexcept {
  for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
    const PictureName& entryName = catalog.entries[i].name;
    if (entryName[0] == 0) return 0;
    if (entryName == name) return static_cast<int>(i + 1);
  }
  return 0;
}

ArchiveIndexResult readArchiveIndex(JobContext& context, ImageCatalog& catalog, std::size_t next,
                                    std::string_view archive, ArchiveKind kind) {
  assert(catalog.entries.size() == kCatalogCapacity && next <= kMaxCatalogPictures);
  const auto bytes = readFileStart(imageArchivePath(context.settings().gameFolder, archive),
                                   archive_format::kIndexReadBytes);
  if (!bytes) {
    context.showMessage(withArchive(archive, kCannotReadSuffix));
    return {};
  }
  const std::span<CatalogEntry> freeSlots =
      std::span(catalog.entries).subspan(next, kMaxCatalogPictures - next);
  const ArchiveIndexResult result = catalogArchiveIndex(*bytes, archive, kind, freeSlots);
  if (result.damaged) context.showMessage(withArchive(archive, kDamagedSuffix));
  return result;
}

int buildCatalog(JobContext& context, ImageCatalog& catalog) {
  catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  context.setStatusText(kStatusText);
  std::size_t next = 0;
  std::size_t leftOut = 0;
  for (const ArchiveSource& source : kCatalogArchives) {
    const ArchiveIndexResult result = readArchiveIndex(context, catalog, next, source.name, source.kind);
    next += result.added;
    leftOut += result.leftOut;
  }
  catalog.entries[next] = CatalogEntry{};  // the terminator
  if (leftOut > 0) {
    std::string text(kFullLine);
    text += std::to_string(leftOut);
    text += kLeftOutSuffix;
    context.showMessage(text);
  }
  return 0;
}

int freeCatalog(ImageCatalog& catalog) {
  std::vector<CatalogEntry>().swap(catalog.entries);
  return 0;
}

}  // namespace vurovaz

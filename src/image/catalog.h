// The catalog of every game picture that goes into the image database, in record order.
// Built from the four archive indexes at the start of every run; both conversions read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vurovaz {

class JobContext;

inline constexpr std::size_t kPictureNameBytes = 64;
// Parts of a name, each followed by one zero byte, the rest zero; compared over all 64 bytes.
using PictureName = std::array<std::uint8_t, kPictureNameBytes>;

enum class ArchiveKind : std::uint8_t {
  plain = 0,      // Back_c, Event_c: every record, opaque
  character = 1,  // Chr_c: every record, transparent, first "・" splits the name
  system = 2,     // sys_c: only records that pass the system filter
};

// An archive of the game and how its records are treated.
struct ArchiveSource {
  std::string_view name;  // base name: Image/<name>.pcd
  ArchiveKind kind;
};

// The four archives in the record order of the image database.
inline constexpr std::array<ArchiveSource, 4> kCatalogArchives = {{
    {"Back_c", ArchiveKind::plain},
    {"Event_c", ArchiveKind::plain},
    {"Chr_c", ArchiveKind::character},
    {"sys_c", ArchiveKind::system},
}};

struct CatalogEntry {
  char archive[11] = {};  // "Back_c", "Event_c", "Chr_c" or "sys_c", zero-terminated
  std::uint8_t hasAlpha = 0;
  std::int16_t left = 0;  // rectangle on the 800 x 600 stage; right and bottom exclusive
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  std::uint32_t dataOffset = 0;  // the picture's data block in its archive file
  PictureName name = {};
};

// Room for 2048 entries including the all-zero terminator, so at most 2047 pictures.
inline constexpr std::size_t kCatalogCapacity = 2048;
inline constexpr std::size_t kMaxCatalogPictures = kCatalogCapacity - 1;

struct ImageCatalog {
  std::vector<CatalogEntry> entries;  // kCatalogCapacity entries once built; empty when freed
};

// Number of entries before the first whose name begins with a zero byte.
[[nodiscard]] std::size_t catalogCount(const ImageCatalog& catalog) noexcept;

// Fills the catalog from Back_c, Event_c, Chr_c and sys_c of the game folder. An archive that
// cannot be read is reported and contributes no entries, a damaged index is reported and
// contributes the entries before the damage, and pictures beyond kMaxCatalogPictures are left
// out with one message saying how many. Returns 0, or 1 when an archive could not be opened
// because the system ran short: a catalog without it would renumber every later picture, so no
// database may be made from it.
int buildCatalog(JobContext& context, ImageCatalog& catalog);
// Releases the catalog. Returns 0.
int freeCatalog(ImageCatalog& catalog);

// Number (from 1) of the first entry whose name equals name in all 64 bytes, or 0.
[[nodiscard]] int findImage(const ImageCatalog& catalog, const PictureName& name) noexcept;

// What cataloguing one archive did.
struct ArchiveIndexResult {
  std::size_t added = 0;    // entries written from the first free slot on, already paired
  std::size_t leftOut = 0;  // pictures that would have become entries but found no free slot
  bool damaged = false;     // a record did not fit in the bytes read; the entries before it stay
  bool shortage = false;    // the system ran short of descriptors or memory while opening it
};

// Catalogs one archive from the bytes read from the start of its file (the index must lie in
// them): appends its pictures to freeSlots in index order, as many as fit, and pairs them.
// Records dropped by the system filter, and names that clean to nothing, are not counted.
[[nodiscard]] ArchiveIndexResult catalogArchiveIndex(ByteSpan index, std::string_view archive,
                                                     ArchiveKind kind, std::span<CatalogEntry> freeSlots);

// Reads archive (e.g. "Chr_c") of the game folder into the catalog from slot next on, up to the
// last picture slot. Shows one message when the file cannot be read and one when its index is
// damaged; the catalog-full message is left to the caller, which sums leftOut.
[[nodiscard]] ArchiveIndexResult readArchiveIndex(JobContext& context, ImageCatalog& catalog,
                                                  std::size_t next, std::string_view archive,
                                                  ArchiveKind kind);

// A name of the given parts in the layout of catalog names, for lookups. The parts end at the
// first empty one. Parts that would take more than 63 bytes with their zero bytes are cut at a
// character boundary, later parts keeping at least their first character; parts that find no
// room at all are left out, so byte 63 always stays zero.
[[nodiscard]] PictureName makePictureName(std::span<const std::string_view> parts);
// The parts of a name (zero-terminated parts in a row) up to the first empty one or its end, as
// views into name.
[[nodiscard]] std::vector<std::string_view> pictureNameParts(ByteSpan name);

}  // namespace vurovaz

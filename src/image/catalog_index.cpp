// Cataloguing one archive index: the records, the system filter, the name cleaning and the
// 64-byte name layout. Works on the bytes read from the file only.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

#include "base/sjis.h"
#include "image/archive_format.h"
#include "image/catalog.h"
#include "image/catalog_pairing.h"

namespace vurovaz {
namespace {

namespace layout = archive_format;

// Parts and their zero bytes fit in this many bytes; the last byte ends the list of parts.
constexpr std::size_t kNameTextBytes = kPictureNameBytes - 1;

struct IndexRecord {
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  ByteSpan firstName;  // stored bytes, still inverted
  ByteSpan secondName;
  std::uint32_t dataOffset = 0;
};

// Only the low 16 bits of an edge count, as a signed number.
[[nodiscard]] std::int16_t low16(std::uint32_t value) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

[[nodiscard]] std::size_t nameLength(std::int32_t stored) noexcept {
  return stored > 0 ? static_cast<std::size_t>(stored) : 0;
}

// False when the record runs past the bytes read; the cursor then stays failed.
bool readRecord(LeCursor& cursor, IndexRecord& record) {
  cursor.skip(layout::kRecordUnreadBytes);
  record.left = low16(cursor.u32());
  record.top = low16(cursor.u32());
  record.right = low16(cursor.u32());
  record.bottom = low16(cursor.u32());
  record.firstName = cursor.bytes(nameLength(cursor.i32()));
  record.secondName = cursor.bytes(nameLength(cursor.i32()));
  record.dataOffset = cursor.u32();
  return cursor.ok();
}

// The name as the index spells it: the first name, a zero byte unless the first name is empty or
// already ends in one, then the second name. Not yet limited to 64 bytes.
void decodeName(const IndexRecord& record, std::vector<std::uint8_t>& field) {
  field.clear();
  for (const std::uint8_t b : record.firstName) field.push_back(static_cast<std::uint8_t>(~b));
  if (!field.empty() && field.back() != 0) field.push_back(0);
  for (const std::uint8_t b : record.secondName) field.push_back(static_cast<std::uint8_t>(~b));
}

[[nodiscard]] std::uint8_t byteAt(ByteSpan text, std::size_t i) noexcept {
  return i < text.size() ? text[i] : 0;
}

// hasAlpha of a system record that passes, or nothing when it is dropped. The first name is
// the text before the field's first zero byte, s the text behind it up to the next one; a byte
// tested beyond the end of either is zero.
std::optional<std::uint8_t> systemFilter(ByteSpan field) {
  const auto firstEnd = std::find(field.begin(), field.end(), std::uint8_t{0});
  const ByteSpan first(field.begin(), firstEnd);
  const ByteSpan s =
      firstEnd == field.end() ? ByteSpan{} : ByteSpan(firstEnd + 1, std::find(firstEnd + 1, field.end(), 0));
  const std::uint8_t k0 = byteAt(first, 0);
  const std::uint8_t k1 = byteAt(first, 1);
  const std::uint8_t s0 = byteAt(s, 0);

  if (k0 == 0x83 && k1 == 0x41) {  // ア
    const bool marked =
        first.size() >= 5 && (first[first.size() - 5] == 0x60 || first[first.size() - 5] == 0x47);
    if (marked || s0 == '2' || s0 == '3' || s0 == 'c' || s0 == 't') return 1;
  } else if (k0 == 0x83 && k1 == 0x58) {  // ス
    if (s0 == 'A' || s0 == 'B') return 0;
  } else if (k0 == 0x88 && k1 == 0xDA) {                              // 移
    if (s0 == 'b' || (s0 == 0x83 && byteAt(s, 1) == 0x4C)) return 0;  // b, キ
  } else if (k0 == 0x90 && k1 == 0xA7) {                              // 制
    const bool w = s0 == 'w' && byteAt(s, 6) == '3';
    const bool p = s0 == 'p' && byteAt(s, 5) == '3';
    const bool endsWithDo = s.size() >= 2 && s[s.size() - 2] == 0x83 && s[s.size() - 1] == 0x68;  // ド
    if (w || p || endsWithDo) return 1;
    if (s0 == 0x94) return 0;
  }
  return std::nullopt;
}

// One scan copying the field onto itself, matching at every byte position: the first "・" of a
// character name becomes a zero byte, ".psd" is dropped, "NO " is dropped with the four bytes
// behind it (zero bytes included; past the end the field holds zeros anyway).
void cleanName(ByteSpan field, ArchiveKind kind, std::vector<std::uint8_t>& cleaned) {
  cleaned.clear();
  bool splitLeft = kind == ArchiveKind::character;
  std::size_t i = 0;
  while (i < field.size()) {
    const std::string_view rest = asText(field.subspan(i));
    if (splitLeft && rest.starts_with("\x81\x45")) {  // ・
      cleaned.push_back(0);
      splitLeft = false;
      i += 2;
    } else if (rest.starts_with(".psd")) {
      i += 4;
    } else if (rest.starts_with("NO ")) {
      i += 7;
    } else {
      cleaned.push_back(field[i++]);
    }
  }
}

// The cleaned field as a name. A field that fits is kept byte for byte, as the game spells it;
// a longer one is laid out again from its parts, cut to fit.
PictureName fitName(ByteSpan cleaned) {
  std::size_t used = cleaned.size();
  while (used > 0 && cleaned[used - 1] == 0) --used;
  PictureName name{};
  if (used < kNameTextBytes) {  // room for the last part's zero byte
    std::copy_n(cleaned.begin(), used, name.begin());
    return name;
  }
  return makePictureName(pictureNameParts(cleaned));
}

[[nodiscard]] std::size_t firstCharBytes(std::string_view part) noexcept {
  return isSjisLeadByte(static_cast<std::uint8_t>(part[0])) && part.size() >= 2 ? 2 : 1;
}

// The longest start of text of at most limit bytes that does not split a two-byte character.
[[nodiscard]] std::size_t prefixLength(std::string_view text, std::size_t limit) noexcept {
  std::size_t length = 0;
  while (length < text.size()) {
    const bool pair = isSjisLeadByte(static_cast<std::uint8_t>(text[length])) && length + 1 < text.size();
    const std::size_t step = pair ? 2 : 1;
    if (length + step > limit) break;
    length += step;
  }
  return length;
}

void fillEntry(CatalogEntry& entry, std::string_view archive, const IndexRecord& record,
               std::uint8_t hasAlpha, const PictureName& name) {
  entry = CatalogEntry{};
  std::copy(archive.begin(), archive.end(), entry.archive);
  entry.hasAlpha = hasAlpha;
  entry.left = record.left;
  entry.top = record.top;
  entry.right = record.right;
  entry.bottom = record.bottom;
  entry.dataOffset = record.dataOffset;
  entry.name = name;
}

}  // namespace

PictureName makePictureName(std::span<const std::string_view> parts) {
  // The parts that keep at least their first character, and the room that reserves.
  std::size_t kept = 0;
  std::size_t reserved = 0;
  for (const auto part : parts) {
    if (part.empty()) break;
    const std::size_t need = firstCharBytes(part) + 1;
    if (reserved + need > kNameTextBytes) break;
    reserved += need;
    ++kept;
  }
  PictureName name{};
  std::size_t position = 0;
  for (std::size_t i = 0; i < kept; ++i) {
    const std::string_view part = parts[i];
    reserved -= firstCharBytes(part) + 1;
    const std::size_t length = prefixLength(part, kNameTextBytes - position - reserved - 1);
    std::memcpy(name.data() + position, part.data(), length);
    position += length + 1;  // the zero byte is already there
  }
  return name;
}

std::vector<std::string_view> pictureNameParts(ByteSpan text) {
  std::vector<std::string_view> parts;
  auto begin = text.begin();
  while (begin != text.end() && *begin != 0) {
    const auto end = std::find(begin, text.end(), std::uint8_t{0});
    parts.push_back(asText(ByteSpan(begin, end)));
    begin = end == text.end() ? end : end + 1;
  }
  return parts;
}

ArchiveIndexResult catalogArchiveIndex(ByteSpan index, std::string_view archive, ArchiveKind kind,
                                       std::span<CatalogEntry> freeSlots) {
  assert(archive.size() < sizeof(CatalogEntry::archive));
  ArchiveIndexResult result;
  LeCursor cursor(index, layout::kCountOffset);
  const std::uint32_t count = cursor.u32();
  std::vector<std::uint8_t> field;
  std::vector<std::uint8_t> cleaned;
  // Every record takes at least kRecordFixedBytes, so a count beyond the bytes read ends at the
  // first record that does not fit.
  for (std::uint32_t i = 0; i < count && cursor.ok(); ++i) {
    IndexRecord record;
    if (!readRecord(cursor, record)) break;
    decodeName(record, field);
    std::uint8_t hasAlpha = kind == ArchiveKind::character ? 1 : 0;
    if (kind == ArchiveKind::system) {
      const auto verdict = systemFilter(field);
      if (!verdict) continue;
      hasAlpha = *verdict;
    }
    cleanName(field, kind, cleaned);
    const PictureName name = fitName(cleaned);
    if (name[0] == 0) continue;  // would read as the catalog's end
    if (result.added == freeSlots.size()) {
      ++result.leftOut;
      continue;
    }
    fillEntry(freeSlots[result.added++], archive, record, hasAlpha, name);
  }
  result.damaged = !cursor.ok();
  pairPictures(freeSlots.first(result.added));
  return result;
}

}  // namespace vurovaz

// Cataloguing one archive index: the records, the system filter, the name cleaning and the
// 64-byte name layout. Works on the bytes read from the file only.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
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

// The system archive's pictures the catalog keeps, and their transparency. A name is tested
// against the rows of its first name's first character, in order, and the first pattern that
// matches keeps the picture; a name no row matches is dropped. A pattern tests the first name
// or the second part (the text behind the first zero byte) at its start or end; '?' matches any
// byte.
enum class NamePart : std::uint8_t { first, second };
enum class Anchor : std::uint8_t { start, end };
struct SystemRule {
  std::string_view firstCharacter;
  NamePart part;
  Anchor anchor;
  std::string_view pattern;
  std::uint8_t hasAlpha;
};
constexpr SystemRule kSystemRules[] = {
    {"\x83\x41" /* ア */, NamePart::first, Anchor::end, "`????", 1},
    {"\x83\x41" /* ア */, NamePart::first, Anchor::end, "G????", 1},
    {"\x83\x41" /* ア */, NamePart::second, Anchor::start, "2", 1},
    {"\x83\x41" /* ア */, NamePart::second, Anchor::start, "3", 1},
    {"\x83\x41" /* ア */, NamePart::second, Anchor::start, "c", 1},
    {"\x83\x41" /* ア */, NamePart::second, Anchor::start, "t", 1},
    {"\x83X" /* ス */, NamePart::second, Anchor::start, "A", 0},
    {"\x83X" /* ス */, NamePart::second, Anchor::start, "B", 0},
    {"\x88\xda" /* 移 */, NamePart::second, Anchor::start, "b", 0},
    {"\x88\xda" /* 移 */, NamePart::second, Anchor::start, "\x83L" /* キ */, 0},
    {"\x90\xa7" /* 制 */, NamePart::second, Anchor::start, "w?????3", 1},
    {"\x90\xa7" /* 制 */, NamePart::second, Anchor::start, "p????3", 1},
    {"\x90\xa7" /* 制 */, NamePart::second, Anchor::end, "\x83h" /* ド */, 1},
    {"\x90\xa7" /* 制 */, NamePart::second, Anchor::start, "\x94", 0},
};

[[nodiscard]] bool matches(std::string_view text, Anchor anchor, std::string_view pattern) noexcept {
  if (text.size() < pattern.size()) return false;
  const std::size_t at = anchor == Anchor::start ? 0 : text.size() - pattern.size();
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && text[at + i] != pattern[i]) return false;
  return true;
}

// hasAlpha of a system record that passes, or nothing when it is dropped.
std::optional<std::uint8_t> systemFilter(ByteSpan field) {
  const auto firstEnd = std::find(field.begin(), field.end(), std::uint8_t{0});
  const std::string_view first = asText(ByteSpan(field.begin(), firstEnd));
  const std::string_view second =
      firstEnd == field.end() ? std::string_view{}
                              : asText(ByteSpan(firstEnd + 1, std::find(firstEnd + 1, field.end(), 0)));
  for (const SystemRule& rule : kSystemRules) {
    if (first.starts_with(rule.firstCharacter) &&
        matches(rule.part == NamePart::first ? first : second, rule.anchor, rule.pattern))
      return rule.hasAlpha;
  }
  return std::nullopt;
}

// What the cleaning drops where the field holds it: a text and the bytes dropped with it ("NO "
// takes the four bytes behind it, zero bytes included; past the end the field holds zeros anyway).
struct DroppedText {
  std::string_view text;
  std::size_t bytes;
};
constexpr DroppedText kDroppedTexts[] = {{".psd", 4}, {"NO ", 7}};
// The first of these in a character's name ends its first part.
constexpr std::string_view kCharacterNameSplit = "\x81\x45";  // ・

// One scan copying the field onto itself, matching at every byte position: the first
// kCharacterNameSplit of a character name becomes a zero byte, and kDroppedTexts are dropped.
void cleanName(ByteSpan field, ArchiveKind kind, std::vector<std::uint8_t>& cleaned) {
  cleaned.clear();
  bool splitLeft = kind == ArchiveKind::character;
  std::size_t i = 0;
  while (i < field.size()) {
    const std::string_view rest = asText(field.subspan(i));
    if (splitLeft && rest.starts_with(kCharacterNameSplit)) {
      cleaned.push_back(0);
      splitLeft = false;
      i += kCharacterNameSplit.size();
      continue;
    }
    const auto dropped = std::find_if(std::begin(kDroppedTexts), std::end(kDroppedTexts),
                                      [&](const DroppedText& d) { return rest.starts_with(d.text); });
    if (dropped != std::end(kDroppedTexts)) {
      i += dropped->bytes;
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

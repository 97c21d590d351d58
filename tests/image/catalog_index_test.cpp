// Cataloguing one archive index from its bytes: records, the system filter, name cleaning,
// damaged indexes and long names. Archives are written with the game-file writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamewriter/image_archive_writer.h"
#include "image/catalog.h"
#include "image/catalog_names.h"
#include "support/cp932.h"

namespace vurovaz {
namespace {

using gamewriter::ImageArchiveOptions;
using gamewriter::ImageArchivePicture;
using test::sj;

ImageArchivePicture picture(std::string first, std::string second) {
  return gamewriter::namedPicture(std::move(first), std::move(second), 2, 1);
}

struct Catalogued {
  std::vector<CatalogEntry> entries;  // the entries added
  ArchiveIndexResult result;
  gamewriter::ImageArchive archive;
};

// The slots must exist before the call, since catalogArchiveIndex fills the entries it is given
// and reports how many it used; the second resize cuts off the unused ones. The archive name is
// "Chr_c" for each kind, so what differs between kinds comes from the kind argument. The written
// archive is returned too, for its data offsets.
Catalogued catalogue(const std::vector<ImageArchivePicture>& pictures, ArchiveKind kind,
                     const ImageArchiveOptions& options = {}, std::size_t slots = 16) {
  Catalogued out;
  out.archive = gamewriter::imageArchive(pictures, options);
  out.entries.resize(slots);
  out.result = catalogArchiveIndex(out.archive.bytes, "Chr_c", kind, out.entries);
  out.entries.resize(out.result.added);
  return out;
}

std::vector<std::string> parts(const PictureName& name) {
  std::vector<std::string> out;
  for (const auto part : pictureNameParts(name)) out.emplace_back(part);
  return out;
}

// The 64 bytes of a name made of parts, each with its zero byte, built independently of the
// code under test.
PictureName layout(const std::vector<std::string>& nameParts) {
  // {"a", "b"} becomes a, 0, b, 0 and then 60 zero bytes. At most 63 bytes may be used, so the
  // last byte of a name stays zero.
  std::string bytes;
  for (const auto& part : nameParts) bytes += part + '\0';
  PictureName name{};
  EXPECT_LE(bytes.size(), 63u);
  std::copy(bytes.begin(), bytes.end(), name.begin());
  return name;
}

TEST(CatalogIndex, RecordFieldsAndKinds) {
  ImageArchivePicture p = picture("a", "b");
  p.left = 0x12345678;   // low 16 bits 0x5678
  p.top = -5;            // stays -5
  p.right = 0x0001FFFF;  // low 16 bits 0xFFFF: -1
  // The low half is 0x8000, which as a signed 16-bit number is -32768, the lowest value the field
  // can hold.
  p.bottom = 0x7FFF8000;
  // The record under test comes second, so its fields are found only if the variable length of the
  // first record was skipped correctly.
  const auto plain = catalogue({picture("x", "y"), p}, ArchiveKind::plain);
  ASSERT_EQ(plain.result.added, 2u);
  EXPECT_FALSE(plain.result.damaged);
  const CatalogEntry& e = plain.entries[1];
  EXPECT_STREQ(e.archive, "Chr_c");
  EXPECT_EQ(e.hasAlpha, 0);
  EXPECT_EQ(e.left, 0x5678);
  EXPECT_EQ(e.top, -5);
  EXPECT_EQ(e.right, -1);
  EXPECT_EQ(e.bottom, -32768);
  EXPECT_EQ(e.dataOffset, plain.archive.dataOffsets[1]);
  EXPECT_EQ(e.name, layout({"a", "b"}));

  // The same record catalogued as a character picture differs in hasAlpha, which here follows from
  // the kind alone.
  const auto character = catalogue({p}, ArchiveKind::character);
  ASSERT_EQ(character.result.added, 1u);
  EXPECT_EQ(character.entries[0].hasAlpha, 1);
}

TEST(CatalogIndex, NoRecords) {
  // An index with a count of 0 is whole, unlike a file too short to hold the count.
  const auto empty = catalogue({}, ArchiveKind::plain);
  EXPECT_EQ(empty.result.added, 0u);
  EXPECT_FALSE(empty.result.damaged);
  EXPECT_EQ(empty.result.leftOut, 0u);
}

TEST(CatalogIndex, FirstNameWithOrWithoutItsStoredZeroByte) {
  for (const ArchiveKind kind : {ArchiveKind::plain, ArchiveKind::system}) {
    ImageArchivePicture bare = picture(sj("アG0001"), "x");  // passes the filter by its fifth-last byte
    ImageArchivePicture zero = bare;
    // The stored zero must be gone before the system filter counts from the end. In "G0001" the
    // fifth-last byte is G, but with the zero still attached it would be the first 0, and the
    // record would be dropped.
    zero.firstNameZero = true;
    const auto a = catalogue({bare}, kind);
    const auto b = catalogue({zero}, kind);
    ASSERT_EQ(a.result.added, 1u);
    ASSERT_EQ(b.result.added, 1u);
    EXPECT_EQ(a.entries[0].name, b.entries[0].name);
    EXPECT_EQ(a.entries[0].name, layout({sj("アG0001"), "x"}));
    EXPECT_EQ(a.entries[0].hasAlpha, b.entries[0].hasAlpha);
  }
}

TEST(CatalogIndex, EmptyFirstNameGetsNoSeparator) {
  // A separator after the empty first name would put a zero byte at the start, and the entry would
  // look like the end of the catalog. The second name therefore moves to the front.
  ImageArchivePicture p = picture("", "second");
  p.firstLength = -7;  // a length of 0 or less is an empty name, not damage
  const auto c = catalogue({p, picture("", "")}, ArchiveKind::plain);
  EXPECT_FALSE(c.result.damaged);
  ASSERT_EQ(c.result.added, 1u) << "a name that is empty throughout would read as the catalog's end";
  EXPECT_EQ(c.entries[0].name, layout({"second"}));
}

struct FilterCase {
  std::string first;
  std::string second;
  int hasAlpha;  // -1: dropped
  const char* what;
};

TEST(CatalogIndex, SystemFilter) {
  // In the descriptions s is the second name. The first four rows use "x" there, which none of the
  // ア rules on s accept, so they depend on the first name alone. In the last row no separator
  // follows the empty first name, so アイ itself counts as the first name and s is empty; its four
  // bytes have no fifth-last byte either.
  const std::vector<FilterCase> cases = {
      {sj("アイコン") + "`0001", "x", 1, "ア: fifth byte from the end is `"},
      {sj("ア") + "G0001", "x", 1, "ア: fifth byte from the end is G"},
      {sj("ア") + "X0001", "x", -1, "ア: another fifth-last byte"},
      {sj("ア") + "GG", "x", -1, "ア: first name of four bytes"},
      {sj("ア"), "2a", 1, "ア: s begins with 2"},
      {sj("ア"), "3", 1, "ア: s begins with 3"},
      {sj("ア"), "c", 1, "ア: s begins with c"},
      {sj("ア"), "t", 1, "ア: s begins with t"},
      {sj("ア"), "d", -1, "ア: s begins with d"},
      {sj("ア"), "", -1, "ア: s empty"},
      {sj("ス"), "A1", 0, "ス: s begins with A"},
      {sj("ス"), "B", 0, "ス: s begins with B"},
      {sj("ス"), "C", -1, "ス: s begins with C"},
      {sj("移動"), "bg", 0, "移: s begins with b"},
      {sj("移動"), sj("キッチン"), 0, "移: s begins with キ"},
      {sj("移動"), sj("カ"), -1, "移: s begins with カ (0x83 0x4A)"},
      {sj("制服"), sj("背景"), 0, "制: s begins with 0x94"},
      {sj("制服"), sj("背景ド"), 1, "制: s begins with 0x94 and ends with ド"},
      {sj("制服"), "wabcde3", 1, "制: w and seventh byte 3"},
      {sj("制服"), "wabcdex", -1, "制: w without 3"},
      {sj("制服"), "w3", -1, "制: w, seventh byte beyond s"},
      {sj("制服"), "pabcd3", 1, "制: p and sixth byte 3"},
      {sj("制服"), "pabcde3", -1, "制: p with 3 in the seventh byte"},
      {sj("制服"), sj("ド"), 1, "制: s is ド"},
      {sj("制服"), sj("ドア"), -1, "制: ド not at the end"},
      {sj("制服"), "", -1, "制: s empty"},
      {sj("イ"), "2", -1, "イ is not in the table"},
      {"ab", "A", -1, "ASCII first name"},
      {"", sj("アイ"), -1, "empty first name: s is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = catalogue({picture(c.first, c.second)}, ArchiveKind::system);
    if (c.hasAlpha < 0) {
      EXPECT_EQ(got.result.added, 0u);
    } else {
      ASSERT_EQ(got.result.added, 1u);
      EXPECT_EQ(got.entries[0].hasAlpha, c.hasAlpha);
    }
    // leftOut counts records that found no free slot, so one dropped by the filter must not show
    // up in it.
    EXPECT_EQ(got.result.leftOut, 0u);
  }
}

struct CleanCase {
  ArchiveKind kind;
  std::string first;
  std::string second;
  std::vector<std::string> expected;
  const char* what;
};

TEST(CatalogIndex, NameCleaning) {
  // Cleaning works on bytes, not characters, and on both names joined by their zero byte. 吹E is
  // 0x90 0x81 0x45, and its last two bytes equal ・, so a lone 0x90 remains. ク is 0x83 0x4E, whose
  // second byte is N. In "abcNO " the four bytes removed after the match are the separator and
  // "wxy", which joins abc and z into one part. Removing "NO 1234" from "a.pNO 1234sd" forms a new
  // ".psd" that stays.
  const std::vector<CleanCase> cases = {
      {ArchiveKind::character, sj("X・Y.psd"), "Z", {"X", "Y", "Z"}, "character: ・ splits"},
      {ArchiveKind::character, sj("X・Y・W"), "Z", {"X", sj("Y・W"), "Z"}, "only the first ・"},
      {ArchiveKind::character, "X", sj("Y・Z"), {"X", "Y", "Z"}, "the first ・ of the field"},
      {ArchiveKind::character, sj("吹Ex"), "z", {"\x90", "x", "z"}, "・ matched at a trail byte"},
      {ArchiveKind::plain, sj("X・Y"), "Z", {sj("X・Y"), "Z"}, "plain: ・ kept"},
      {ArchiveKind::system, sj("ス・X"), "A", {sj("ス・X"), "A"}, "system: ・ kept"},
      {ArchiveKind::plain, "a.psd", "b.psd", {"a", "b"}, ".psd dropped everywhere"},
      {ArchiveKind::plain, "a.PSD", "b.Psd", {"a.PSD", "b.Psd"}, "capital letters kept"},
      {ArchiveKind::plain, "NO 1234abc", "z", {"abc", "z"}, "NO  and four bytes"},
      {ArchiveKind::plain, "abcNO ", "wxyz", {"abcz"}, "NO  eats the separator"},
      {ArchiveKind::plain, "NO", "x", {"NO", "x"}, "NO without the space"},
      {ArchiveKind::plain, sj("ク") + "O 1234rest", "z", {"\x83rest", "z"}, "NO  matched at a trail byte"},
      {ArchiveKind::plain, "a.pNO 1234sd", "z", {"a.psd", "z"}, "one scan: no second look"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = catalogue({picture(c.first, c.second)}, c.kind);
    ASSERT_EQ(got.result.added, 1u);
    // The failure text shows the raw name converted to UTF-8, since the Japanese bytes would be
    // unreadable otherwise.
    EXPECT_EQ(got.entries[0].name, layout(c.expected)) << test::u8(
        std::string(reinterpret_cast<const char*>(got.entries[0].name.data()), got.entries[0].name.size()));
  }
}

TEST(CatalogIndex, NameThatCleansToNothingIsNotCatalogued) {
  // The leading ・ becomes a separator, so the name would start with a zero byte and end the
  // catalog early. The record is skipped without using a slot, and "c", "d" takes the first one.
  const auto c = catalogue({picture(sj("・") + "a", "b"), picture("c", "d")}, ArchiveKind::character);
  ASSERT_EQ(c.result.added, 1u);
  EXPECT_EQ(parts(c.entries[0].name), (std::vector<std::string>{"c", "d"}));
}

// kept is the number of whole records in front of the damage, which have to survive it.
struct DamageCase {
  std::vector<ImageArchivePicture> pictures;
  ImageArchiveOptions options;
  std::size_t kept;
  const char* what;
};

TEST(CatalogIndex, DamagedIndexKeepsTheRecordsBefore) {
  const auto pictures = std::vector{picture("a", "1"), picture("b", "2")};
  // The length of the index without the picture data behind it. Cutting the file here makes the
  // last record's data offset the last bytes read, so an overrun of a single byte can be noticed.
  const std::size_t indexBytes = gamewriter::imageArchive(pictures).indexBytes;
  auto hugeFirst = pictures;
  // Added to the read position, this length would overflow a signed 32-bit number, so it has to be
  // caught before any such sum is trusted.
  hugeFirst[1].firstLength = 0x7FFFFFFF;
  auto pastEnd = pictures;
  pastEnd[1].secondLength = 6;  // its byte and the data offset leave 5 bytes
  // After the second record's L2, the cut file holds one name byte and a four-byte data offset, so
  // a length of 6 is one too many. Cutting one byte off instead leaves three bytes of the offset,
  // and that record is lost although its name is complete. The huge count must end at the missing
  // third record. 13 bytes are one short of the 14-byte header.
  const std::vector<DamageCase> cases = {
      {pictures, {.count = 3, .fileBytes = indexBytes}, 2, "N one more than the records"},
      {pictures, {.count = 0xFFFFFFFF, .fileBytes = indexBytes}, 2, "N huge"},
      {hugeFirst, {}, 1, "L1 huge"},
      {pastEnd, {.count = std::nullopt, .fileBytes = indexBytes}, 1, "L2 runs one byte past the bytes"},
      {pictures, {.count = std::nullopt, .fileBytes = indexBytes - 1}, 1, "data offset cut short"},
      {pictures, {.count = std::nullopt, .fileBytes = 13}, 0, "N cut short"},
      {pictures, {.count = std::nullopt, .fileBytes = 0}, 0, "empty file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = catalogue(c.pictures, ArchiveKind::plain, c.options);
    EXPECT_TRUE(got.result.damaged);
    ASSERT_EQ(got.result.added, c.kept);
    for (std::size_t i = 0; i < c.kept; ++i)
      EXPECT_EQ(got.entries[i].name, layout({c.pictures[i].firstName, c.pictures[i].secondName}));
  }
  // The counterpart to the cases above: the same cut with the true count shows that ending at the
  // last byte is not itself taken for damage.
  const auto sound =
      catalogue(pictures, ArchiveKind::plain, {.count = std::nullopt, .fileBytes = indexBytes});
  EXPECT_FALSE(sound.result.damaged) << "an index that ends exactly at the last byte read is whole";
  EXPECT_EQ(sound.result.added, 2u);
}

struct LongNameCase {
  ArchiveKind kind;
  std::string first;
  std::string second;
  std::vector<std::string> expected;
  const char* what;
};

TEST(CatalogIndex, LongNamesKeepTheirPartsWithin63Bytes) {
  const std::string a70(70, 'a');
  std::string kana20;
  for (int i = 0; i < 20; ++i) kana20 += sj("あ");
  std::string kana10;
  for (int i = 0; i < 10; ++i) kana10 += sj("い");
  // The parts and their zero bytes share 63 bytes. 61 + 2 just fits; with 61 letters the first
  // part loses one so that "b" keeps its place. Twenty あ take 41 bytes with their zero, leaving
  // 22: one for the second zero and 21 for text, of which ten two-byte characters use 20 rather
  // than splitting an eleventh. With three parts, "X" and "z" take 4 bytes, so the middle one gets
  // 59, or 58 letters and a zero. In the last row ".psd" goes before the length is measured, so
  // nothing is cut.
  const std::vector<LongNameCase> cases = {
      {ArchiveKind::plain, std::string(60, 'a'), "b", {std::string(60, 'a'), "b"}, "63 bytes fit"},
      {ArchiveKind::plain, std::string(61, 'a'), "b", {std::string(60, 'a'), "b"}, "64 bytes do not"},
      {ArchiveKind::plain, a70, "b", {std::string(60, 'a'), "b"}, "long first part"},
      {ArchiveKind::plain, "x", a70, {"x", std::string(60, 'a')}, "long second part"},
      {ArchiveKind::plain, kana20, kana10 + kana10, {kana20, kana10}, "cut between characters"},
      {ArchiveKind::character, sj("X・") + a70, "z", {"X", std::string(58, 'a'), "z"}, "three parts"},
      {ArchiveKind::plain, std::string(60, 'a') + ".psd", "b", {std::string(60, 'a'), "b"}, "cleaned first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The short second picture lands in the slot right after the long name, where a write past the
    // 64 bytes would show.
    const auto got = catalogue({picture(c.first, c.second), picture("next", "one")}, c.kind);
    ASSERT_EQ(got.result.added, 2u);
    EXPECT_EQ(got.entries[0].name, layout(c.expected));
    EXPECT_EQ(got.entries[1].name, layout({"next", "one"})) << "the neighbour is untouched";
  }
}

TEST(CatalogIndex, MakePictureNameLaysOutParts) {
  const std::vector<std::string_view> two = {"ab", "c"};
  EXPECT_EQ(makePictureName(two), layout({"ab", "c"}));
  // An empty part would put two zero bytes in a row, which is how a name ends, so it and whatever
  // follows are left off.
  const std::vector<std::string_view> stopAtEmpty = {"ab", "", "c"};
  EXPECT_EQ(makePictureName(stopAtEmpty), layout({"ab"}));
  // 40 parts of one byte need 80 bytes: the first 31 keep theirs, the rest find no room.
  const std::vector<std::string_view> many(40, "q");
  const PictureName name = makePictureName(many);
  EXPECT_EQ(parts(name).size(), 31u);
  // The 31 parts fill bytes 0 to 61. Byte 62 could hold another letter but not its zero within the
  // 63 bytes, so it stays empty.
  EXPECT_EQ(name[62], 0);
  EXPECT_EQ(name[63], 0);
}

TEST(CatalogIndex, FreeSlotsBoundTheEntries) {
  const std::vector pictures = {picture(sj("ス"), "A1"), picture(sj("ス"), "C"), picture(sj("ス"), "A2"),
                                picture(sj("ス"), "B3")};
  // With two slots, A1 and A2 are taken, C is dropped by the filter in between, and B3 is the one
  // record left out. Running out of slots is not damage.
  const auto got = catalogue(pictures, ArchiveKind::system, {}, 2);
  ASSERT_EQ(got.result.added, 2u);
  EXPECT_EQ(got.result.leftOut, 1u) << "the record dropped by the filter is not left out";
  EXPECT_EQ(parts(got.entries[1].name)[1], "A2");
  EXPECT_FALSE(got.result.damaged);
}

TEST(FindImage, ComparesAll64BytesUpToTheCatalogsEnd) {
  const auto got = catalogue({picture("A", "B"), picture("C", "D"), picture("A", "B")}, ArchiveKind::plain);
  ImageCatalog catalog;
  catalog.entries = got.entries;
  // The added elements are empty entries, so slot 3 ends the catalog after the three pictures.
  catalog.entries.resize(kCatalogCapacity);
  EXPECT_EQ(catalogCount(catalog), 3u);
  // The name index gives the scan's answers.
  const auto findImage = [](const ImageCatalog& catalog, const PictureName& name) {
    const int scanned = vurovaz::findImage(catalog, name);
    EXPECT_EQ(CatalogNames(catalog).find(name), scanned);
    return scanned;
  };
  EXPECT_EQ(findImage(catalog, layout({"A", "B"})), 1) << "the first of equal names";
  EXPECT_EQ(findImage(catalog, layout({"C", "D"})), 2);
  EXPECT_EQ(findImage(catalog, layout({"C"})), 0);
  EXPECT_EQ(findImage(catalog, layout({"X", "Y"})), 0);
  // Split into parts, this name still reads as C and D; it must fail because the comparison covers
  // the unused bytes too.
  PictureName behind = layout({"C", "D"});
  behind[40] = 'x';  // behind the last part's zero byte
  EXPECT_EQ(findImage(catalog, behind), 0);

  catalog.entries[1] = CatalogEntry{};  // a terminator ends the catalog
  // The name now stands only behind the empty entry in slot 1, where neither the scan nor the name
  // index may find it.
  catalog.entries[2].name = layout({"C", "D"});
  EXPECT_EQ(findImage(catalog, layout({"C", "D"})), 0);
  EXPECT_EQ(catalogCount(catalog), 1u);
}

}  // namespace
}  // namespace vurovaz

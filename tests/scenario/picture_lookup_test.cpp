/*
 * Checks how lookupPicture turns a picture name of zero-terminated parts into a catalog number. A
 * direct match gives the entry's index plus one; a match found after inserting "１" into the name
 * gives the same number plus 8192. A name found neither way gives 0 and passes its parts, joined
 * with "/", to the show callback, which the fixture collects in messages.
 */
#include "scenario/picture_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cp932.h"

namespace vurovaz {
namespace {

// Parts as CP932 texts, each followed by a zero byte.
PictureName nameOf(std::initializer_list<std::string> parts) {
  PictureName name{};
  std::size_t at = 0;
  for (const auto& part : parts) {
    // at() throws when the parts outgrow the fixed-size name, and the bytes behind the last part
    // stay zero.
    for (const char c : part) name.at(at++) = static_cast<std::uint8_t>(c);
    name.at(at++) = 0;
  }
  return name;
}

struct LookupPicture : ::testing::Test {
  ImageCatalog catalog;
  std::vector<std::string> messages;
  ShowMessage show = [this](std::string_view text) { messages.emplace_back(text); };

  void SetUp() override {
    catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
    // Entries 2 to 4 can be reached from the names asked for only through a fallback. The last
    // one, A/B１, is what a fallback for A/B would find, so getting number 1 for A/B proves that
    // the direct search comes first.
    const std::vector<PictureName> names = {
        nameOf({"A", "B"}),
        nameOf({"X", test::sj("制服１")}),
        nameOf({test::sj("制服１"), test::sj("夏制服１")}),
        nameOf({"Y", test::sj("Z１")}),
        nameOf({"A", test::sj("B１")}),
    };
    for (std::size_t i = 0; i < names.size(); ++i) catalog.entries[i].name = names[i];
  }
};

TEST_F(LookupPicture, DirectAndFallbackForms) {
  const struct {
    const char* what;
    PictureName name;
    std::uint16_t number;
  } cases[] = {
      {"direct, before any fallback", nameOf({"A", "B"}), 1},
      {"１ after 制服 in part 2", nameOf({"X", test::sj("制服")}), 2 + 8192},
      {"１ after every 制服", nameOf({test::sj("制服"), test::sj("夏制服")}), 3 + 8192},
      {"１ at the end of part 2", nameOf({"Y", "Z"}), 4 + 8192},
  };
  for (const auto& c : cases) EXPECT_EQ(lookupPicture(catalog, c.name, show), c.number) << c.what;
  EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(LookupPicture, NotFoundShowsTheJoinedParts) {
  EXPECT_EQ(lookupPicture(catalog, nameOf({"P", test::sj("背景")}), show), 0);
  EXPECT_EQ(lookupPicture(catalog, nameOf({"P", "Q", "R"}), show), 0);
  EXPECT_EQ(lookupPicture(catalog, nameOf({"P"}), show), 0);
  EXPECT_EQ(lookupPicture(catalog, nameOf({"", "Q", "R"}), show), 0);  // part 1 shows even when empty
  EXPECT_EQ(lookupPicture(catalog, nameOf({"P", "", "R"}), show), 0);  // the parts end at an empty one
  // The text is the name as it was asked for, without an inserted "１", and a failed lookup shows
  // it once however many forms were tried.
  EXPECT_THAT(messages, ::testing::ElementsAre("P/" + test::sj("背景"), "P/Q/R", "P", "/Q/R", "P"));
}

TEST_F(LookupPicture, FallbacksAreCutAt64Bytes) {
  // 制服 ends at byte 62, so only the first byte of the inserted １ fits.
  const std::string long1(58, 'a');
  PictureName cut = nameOf({long1, test::sj("制服")});
  // 58 letters, a zero, four bytes of 制服 and a zero fill the 64 bytes exactly. Inserting "１" (82
  // 50) overwrites the last zero with 82 and drops the 50.
  ASSERT_EQ(cut[63], 0);
  cut[63] = 0x82;
  catalog.entries[5].name = cut;
  EXPECT_EQ(lookupPicture(catalog, nameOf({long1, test::sj("制服")}), show), 6 + 8192);

  PictureName full;
  full.fill('b');  // no zero byte at all: the message stops at the 64th byte
  EXPECT_EQ(lookupPicture(catalog, full, show), 0);
  EXPECT_THAT(messages, ::testing::ElementsAre(std::string(64, 'b')));
}

}  // namespace
}  // namespace vurovaz

/*
 * Checks both directions of the text coding: encodeText turns CP932 text into mostly one-byte
 * codes with a zero at the end, and buildDecodeTable writes the record that expands the codes
 * again. That record starts with 256 big-endian two-byte entries, followed by the string keys the
 * entries of codes 0x10 to 0x1F point to. The rows of textCodeTable tie the two together, and one
 * test sends every row through both.
 */
#include "scenario/text_encoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cp932.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes encoded(const Bytes& text) {
  Bytes out = {0xEE};  // encodeText appends; what was there stays
  encodeText(out, text);
  EXPECT_EQ(out.front(), 0xEE);
  // Drops the marker byte but keeps the ending zero, which is why the expected codes end in 0x00.
  return Bytes(out.begin() + 1, out.end());
}

TEST(EncodeText, Examples) {
  // String keys go before single characters: 祐美「 becomes 14, and 祐美 without the bracket 15. A
  // speaker mark such as ・浩・「 loses its name and is coded as ・・・「, that is 10 A2. Characters
  // without a code keep both bytes, as が does with 82 AA. In the boundary case the bytes 97 53 94
  // FC spell 祐美, though 97 is also the second byte of the character begun by 8E.
  const struct {
    const char* what;
    Bytes text;
    Bytes code;
  } cases[] = {
      {"empty", {}, {0x00}},
      {"speaker prefix", bytesOf(test::sj("祐美「あ」")), {0x14, 0xB1, 0xA3, 0x00}},
      {"name alone", bytesOf(test::sj("祐美さん")), {0x15, 0xBB, 0xDD, 0x00}},
      {"speaker mark", bytesOf(test::sj("・浩・「はい」")), {0x10, 0xA2, 0xCA, 0xB2, 0xA3, 0x00}},
      {"two dots are left alone", bytesOf(test::sj("・・「")), {0xA5, 0xA5, 0xA2, 0x00}},
      {"four dots", bytesOf(test::sj("・・・・")), {0x10, 0xA5, 0x00}},
      {"voiced kana has no code", bytesOf(test::sj("が")), {0x82, 0xAA, 0x00}},
      {"half-width A stays", {0x41}, {0x41, 0x00}},
      {"full-width Ａ takes the same byte", bytesOf(test::sj("Ａ？")), {0x41, 0x3F, 0x00}},
      {"a single dot without ・「 is left unchanged",
       bytesOf(test::sj("・浩「")),
       {0xA5, 0x8D, 0x5F, 0xA2, 0x00}},
      {"・「 at an odd offset is no speaker mark",
       {0x81, 0x45, 0x41, 0x81, 0x45, 0x81, 0x75},
       {0xA5, 0x41, 0xA5, 0xA2, 0x00}},
      {"string keys match across character boundaries",
       {0x8E, 0x97, 0x53, 0x94, 0xFC, 0x41},
       {0x8E, 0x15, 0x41, 0x00}},
      {"a final lone lead byte is copied", {0x82, 0xA0, 0x82}, {0xB1, 0x82, 0x00}},
      {"the text ends at its zero byte", {0x82, 0x00, 0x82, 0xA0}, {0x82, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(encoded(c.text), ::testing::ElementsAreArray(c.code)) << c.what;
  }
}

TEST(EncodeText, LongTextsAreCutAt4095Bytes) {
  const Bytes code = encoded(Bytes(5000, 'x'));
  ASSERT_EQ(code.size(), kMaxTextBytes + 1);
  EXPECT_EQ(code[kMaxTextBytes - 1], 'x');
  EXPECT_EQ(code.back(), 0);
}

// What the handheld shows is the decode table's expansion of each code: every row's text, coded
// alone, must come back from the table as that text, so a code given twice or a table entry
// out of step with the encoder shows here.
TEST(TextCodeTable, EveryRowComesBackThroughTheDecodeTable) {
  Bytes record(kDecodeTableBytes);
  ASSERT_EQ(buildDecodeTable(record), kDecodeTableBytes);
  const auto table = textCodeTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TextCodeRow& row = table[i];
    SCOPED_TRACE(testing::Message() << "row " << i + 1);
    // The first 16 rows are string keys and the others single characters; the decode table has to
    // treat the two kinds differently.
    EXPECT_EQ(row.isString(), i < 16);
    const Bytes text = row.isString() ? bytesOf(row.key)
                                      : Bytes{std::uint8_t(row.character >> 8), std::uint8_t(row.character)};
    ASSERT_EQ(encoded(text), (Bytes{row.code, 0}));
    const std::uint16_t entry = loadBe16(record.data() + 2 * row.code);
    if (row.isString()) {
      // For a string key the entry is an offset into the record, checked here before it is used to
      // read from there. For a character the entry is its CP932 code itself.
      ASSERT_LT(entry, record.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[entry])), row.key);
    } else {
      EXPECT_EQ(entry, row.character);
    }
  }
}

TEST(DecodeTable, EntriesAndStringKeys) {
  // Larger than the record and filled with a marker, so that a write past its 614 bytes shows.
  Bytes record(700, 0xEE);
  ASSERT_EQ(buildDecodeTable(record), kDecodeTableBytes);
  const auto entry = [&](unsigned code) { return loadBe16(record.data() + 2 * code); };
  EXPECT_EQ(entry(0x00), 0);
  EXPECT_EQ(entry(0xFF), 0);
  // Codes expand to full-width characters: 0x30 to the digit ０ and 0xA0 to the full-width space.
  EXPECT_EQ(entry(0x30), 0x824F);
  EXPECT_EQ(entry(0xA0), 0x8140);
  EXPECT_EQ(entry(0x5D), 0x8178);
  // The strings start right behind the 256 entries, at 512, each with a zero byte: ・・・ takes 6 + 1
  // bytes, so the next begins at 519. The last, at 607, ends with its zero at 613.
  const unsigned offsets[16] = {512, 519, 526, 531, 540, 547, 552, 559,
                                564, 569, 574, 581, 588, 593, 600, 607};
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(entry(0x10 + i), offsets[i]) << "code " << 0x10 + i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[512])), test::sj("・・・"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[607])), test::sj("恋文「"));
  EXPECT_EQ(record[613], 0);
  EXPECT_EQ(record[614], 0xEE) << "nothing is written past the record";
}

}  // namespace
}  // namespace vurovaz

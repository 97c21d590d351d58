/*
 * Tests reading translated script records back into instructions and printing them as a listing.
 * The first tests feed hand-made byte records to readBytecode and check where it stops, which
 * reading it picks for ambiguous bytes, and how the search limit shows. The text tests expand code
 * bytes through a freshly built decode table, also when it is cut short or damaged. The dump tests
 * go through real files: one writes an archive, converts it and compares the whole listing, the
 * other saves a database holding a broken record.
 */
#include "scenario/bytecode_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamewriter/scenario_archive_writer.h"
#include "image/catalog.h"
#include "jobapi/job_context.h"
#include "pdb/palm_database.h"
#include "scenario/convert_scenario.h"
#include "scenario/text_encoding.h"
#include "support/cp932.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using gamewriter::ScriptSource;
using test::sj;

// Sizes the vector first because buildDecodeTable fills the buffer it is handed; its result is
// ignored here.
Bytes decodeTable() {
  Bytes table(kDecodeTableBytes);
  (void)buildDecodeTable(table);
  return table;
}

// Zero bytes at the end of a record are not instructions: 00 00 gives an empty listing, and 01 00
// gives just the 01, both without counting the zeros as an unknown opcode.
TEST(ReadBytecode, PaddingEndsTheRecord) {
  EXPECT_THAT(readBytecode(Bytes{0x00, 0x00}).instructions, ::testing::IsEmpty());
  const auto one = readBytecode(Bytes{0x01, 0x00});
  ASSERT_EQ(one.instructions.size(), 1u);
  EXPECT_EQ(one.instructions[0].opcode, 0x01);
  EXPECT_EQ(one.error, BytecodeError::none);
}

TEST(ReadBytecode, DamagedRecordsAreReportedAtTheirInstruction) {
  const struct {
    const char* what;
    Bytes record;
    BytecodeError error;
    std::size_t offset;
  } cases[] = {
      // the instructions before the damaged one are all one byte long
      {"truncated byte", {0x01, 0x09}, BytecodeError::truncatedOperand, 1},
      {"truncated word", {0x22, 0x00}, BytecodeError::truncatedOperand, 0},
      {"truncated after k", {0x07, 0x01, 0x00, 0x01, 0x00}, BytecodeError::truncatedOperand, 0},
      {"dropped opcode", {0x01, 0x08, 0x00, 0x00}, BytecodeError::unknownOpcode, 1},
      {"zero opcode inside", {0x00, 0x01}, BytecodeError::unknownOpcode, 0},
      {"text without zero", {0x0A, 0xB1}, BytecodeError::unterminatedText, 0},
      {"packed byte above 0x7F", {0x10, 0x80}, BytecodeError::badPackedNumber, 0},
      {"three leading packed bytes", {0x10, 0x41, 0x41, 0x41, 0x00, 0x00}, BytecodeError::badPackedNumber, 0},
      {"packed without its last byte", {0x01, 0x01, 0x10, 0x41}, BytecodeError::truncatedOperand, 2},
  };
  for (const auto& c : cases) {
    const auto listing = readBytecode(c.record);
    EXPECT_EQ(listing.error, c.error) << c.what;
    EXPECT_EQ(listing.errorOffset, c.offset) << c.what;
    // The failing instruction is not listed, so the offset doubles as the expected count. In 01 01
    // 10 41 the two 01 bytes are read, then the number after 10 at offset 2 breaks off:
    // errorOffset and size are both 2.
    EXPECT_EQ(listing.instructions.size(), c.offset) << c.what;
  }
}

// Records the translator writes where the first reading of an instruction loses the place;
// the reader keeps the reading that reaches the end.
TEST(ReadBytecode, AmbiguousInstructionsTakeTheReadingThatReachesTheEnd) {
  const struct {
    const char* what;
    Bytes record;
    std::vector<std::size_t> offsets;  // of the instructions read
  } cases[] = {
      {"k = 257 writes 01 and no operands", {0x25, 0x01, 0x01, 0x00}, {0, 2}},
      {"k = 259 before a row-1 command", {0x25, 0x03, 0x25, 0x01, 0x01, 0x02, 0x03, 0x04}, {0, 2}},
      {"k = 3, s3 of value 0: a zero word, then a second",
       {0x25, 0x03, 0x05, 0x00, 0x00, 0x00, 0x07, 0x01},
       {0, 7}},
      {"k = 3, empty s3: one zero word, then padding", {0x25, 0x03, 0x05, 0x00, 0x00, 0x00}, {0}},
      {"k = 1 with operands stays the first choice", {0x25, 0x01, 0x23, 0x0A, 0x1E, 0x06}, {0}},
  };
  // Only the low byte of k is in the record, so 257 (0x101) looks like k = 1. In 25 01 01 00 the
  // row-1 reading would need six bytes, so the bare two-byte reading is kept and 01 starts at
  // offset 2.
  for (const auto& c : cases) {
    const auto listing = readBytecode(c.record);
    EXPECT_EQ(listing.error, BytecodeError::none) << c.what;
    EXPECT_FALSE(listing.gaveUp) << c.what;
    std::vector<std::size_t> offsets;
    for (const auto& instruction : listing.instructions) offsets.push_back(instruction.offset);
    EXPECT_EQ(offsets, c.offsets) << c.what;
  }
}

// A long run of 25 01, read three at a time as row-1 commands until the last one, which only
// its bare reading fits: a small budget makes the search give up and say so.
TEST(ReadBytecode, TheSearchIsBoundedAndSaysWhenItGaveUp) {
  // 4999 pairs are 3 * 1666 + 1. A row-1 command takes six bytes, or three pairs, so 1666 commands
  // leave one pair for the bare reading, followed by the empty text 0A 00: 1668 instructions.
  Bytes record;
  for (int i = 0; i < 4999; ++i) record.insert(record.end(), {0x25, 0x01});
  record.insert(record.end(), {0x0A, 0x00});
  const auto listing = readBytecode(record);
  EXPECT_EQ(listing.error, BytecodeError::none);
  EXPECT_FALSE(listing.gaveUp);
  EXPECT_EQ(listing.instructions.size(), 1666u + 2u);

  // With too few readings allowed, only gaveUp is checked; the instructions of an abandoned search
  // are not something to rely on.
  const auto limited = readBytecode(record, {.maxReadings = 100});
  EXPECT_TRUE(limited.gaveUp);
}

TEST(ExpandText, CodesStringsAndCharacters) {
  const Bytes table = decodeTable();
  Bytes coded;
  encodeText(coded, Bytes{0x82, 0xAA});  // が has no code
  // Drops the zero byte that ends the coded text, since expandText is given only the codes
  // themselves.
  coded.pop_back();
  EXPECT_EQ(expandText(coded, table), sj("が"));
  EXPECT_EQ(expandText(Bytes{0x14, 0xB1, 0xA3, 0x41}, table), sj("祐美「あ」Ａ"));
  // The table starts with two bytes per code, so 0x20 bytes cover codes 0x00 to 0x0F and the entry
  // for 0x14, at byte 0x28, is missing.
  EXPECT_EQ(expandText(Bytes{0x14, 0x41, 0x82}, Bytes(table.begin(), table.begin() + 0x20)),
            "\x14"
            "A\x82")
      << "a short table: codes beyond it stand for themselves, a lone lead byte stays";
  Bytes damaged = table;
  // The code must then stand for itself, as with a missing entry, instead of being followed
  // outside the table.
  storeBe16(damaged.data() + 2 * 0x14, 0x7000);  // a string offset past the record
  EXPECT_EQ(expandText(Bytes{0x14}, damaged), "\x14");
}

// The whole path: a fixture archive converted into qlrscn.pdb and listed back.
TEST(DumpScenarioDatabase, ListsTheTranslatedScriptsBack) {
  test::TempDir game, output;
  ScriptSource s;
  s.op(2).byte(1).text(sj("祐美「こんにちは」"));
  // This text does not come back as written: the listing shows ・・・「 where the source has ・浩・「.
  s.op(10).text(sj("・浩・「ＡＢＣ？」"));
  s.op(5).byte(1).list({"BG", "01"});
  s.op(7).byte(1).list({"n", "BG", "02"});
  s.op(16).u32(100000);
  s.op(34).u32(60);
  s.op(37).list({"1", sj("廊下"), "10", "30", sj("日")});
  s.op(37).list({"3", "5000", "7", "8"});
  s.op(37).list({"6", sj("レジ"), sj("祐美"), "70"});
  s.op(1);
  // List order gives the script row: id 60 is second, so the operand 60 of opcode 34 is listed as
  // row 2, record 1. Its empty source still yields a two-byte record.
  const std::vector<gamewriter::ScenarioScript> scripts = {{50, s.bytes()}, {60, {}}};
  ASSERT_TRUE(gamewriter::writeScenarioArchiveFile(game.path(), gamewriter::scenarioArchive(scripts)));
  ImageCatalog catalog;
  catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  // Picture numbers in the listing are one more than the index here. There is no exact entry for
  // BG 02, so opcode 7 finds the second one and the listing marks it as a fallback name; the third
  // serves the move command.
  const std::vector<std::vector<std::string>> names = {
      {"BG", "01"}, {"BG", sj("02１")}, {sj("移動画面"), sj("キャラ絵/祐美1")}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t at = 0;
    // Name parts are stored one after another, each closed by a zero byte, in an entry that was
    // zeroed beforehand.
    for (const auto& part : names[i]) {
      for (const char c : part) catalog.entries[i].name[at++] = static_cast<std::uint8_t>(c);
      catalog.entries[i].name[at++] = 0;
    }
  }
  test::RecordingPanel panel;
  std::atomic<int> cancel{0};
  JobSettings settings;
  settings.gameFolder = game.folder();
  settings.outputFolder = output.path().string();
  JobContext context(settings, panel, cancel);
  ASSERT_EQ(convertScenario(context, catalog, 1000, 0), 0);
  // The panel records what the conversion reports, so a warning fails the test even when the
  // return value is 0.
  ASSERT_THAT(panel.messages(), ::testing::IsEmpty());

  std::ifstream in(output / "qlrscn.pdb", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ScenarioDump dump = dumpScenarioDatabase(file);
  EXPECT_TRUE(dump.readable);
  EXPECT_EQ(dump.damagedRecords, 0u);
  // Offsets and sizes pin the encoding as well as the wording. For example, 100000 is 24 * 4096 +
  // 26 * 64 + 32, three packed bytes after the opcode, so the instruction at 001C ends at 0020.
  EXPECT_EQ(test::u8(dump.text),
            "record 0 = script row 1  unique id 0x34F300  58 bytes\n"
            "  0000  02 msg a=1 \"祐美「こんにちは」\"\n"
            "  000A  0A text \"・・・「ＡＢＣ？」\"\n"
            "  0013  05 pic layer=1 picture=1 (record 0)\n"
            "  0016  07 eyecatch k=1 first=none second=2 (record 1) (fallback name)\n"
            "  001C  10 num value=100000\n"
            "  0020  22 script row=2 (record 1)\n"
            "  0023  25 placetime k=1 place=35 廊下 hour=10 minute=30 weekday=6 日\n"
            "  0029  25 number k=3 value=5000 first=7 second=8\n"
            "  0032  25 move k=6 spot=4 レジ picture=3 (record 2) value=70\n"
            "  0039  01 plain\n"
            "record 1 = script row 2  unique id 0x34F301  2 bytes\n"
            "record 2  unique id 0x35F500  614 bytes  decode table\n");
}

TEST(DumpScenarioDatabase, ReportsDamagedRecordsAndFiles) {
  EXPECT_FALSE(dumpScenarioDatabase(Bytes(10, 0)).readable);

  test::TempDir folder;
  PalmDatabasePtr database = makeDatabase();
  // Set before appendRecord so that the new record takes this id, the same one the first script
  // record has in the converted database.
  database->nextUniqueId = 0x34F300;
  database->appendRecord(Bytes{0x01, 0x0A, 0xB1, 0xB2});  // text without its zero byte
  const std::string path = (folder / "damaged.pdb").string();
  ASSERT_TRUE(database->writeTo(path).ok());
  std::ifstream in(path, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ScenarioDump dump = dumpScenarioDatabase(file);
  EXPECT_TRUE(dump.readable);
  // Damage inside a record is counted but leaves the file readable, and the instruction before it
  // is still listed.
  EXPECT_EQ(dump.damagedRecords, 1u);
  EXPECT_EQ(dump.text,
            "no decode table record: texts show their code bytes\n"
            "record 0 = script row 1  unique id 0x34F300  4 bytes\n"
            "  0000  01 plain\n"
            "  0001  damaged: a text without its zero byte\n");
}

}  // namespace
}  // namespace vurovaz

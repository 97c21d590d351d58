// --json of catalog, inspect and dump-scenario: the documents parse, hold the values the text
// listings show, and every field they hold is documented in the man page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdb/palm_database.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using nlohmann::json;
using Outcome = test::ProgramRun;

// Runs the built program and holds its JSON against a second account of the same facts: the
// tab-separated table, the size of the file on disk, another command's document or the man page.
// documentOf is the way in for the documents: it runs a command, checks the exit status and parses
// standard output. The tests on Converted share one sample game and its databases through a static
// folder, so they must only read it. Tests that need a damaged or incomplete input build it in a
// folder of their own.
[[nodiscard]] Outcome vurovaz(const std::string& args) { return test::runProgram(VUROVAZ_EXE, args); }

// The document of a run that must succeed; a document that does not parse fails the test.
[[nodiscard]] json documentOf(const std::string& args, int status = 0) {
  // A run on damaged or incomplete input still prints its document, with exit status 1, so such
  // callers pass status 1 and the parse is checked all the same. The checks are EXPECT because
  // gtest's ASSERT cannot be used in a function that returns a value.
  const Outcome run = vurovaz(args);
  EXPECT_EQ(run.status, status) << args << "\n" << run.err;
  // The false turns off the parser's exceptions: bad text gives a discarded value, which the next
  // check reports together with the output.
  json document = json::parse(run.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << args << " printed no JSON:\n" << run.out;
  return document;
}

// The sample game and both databases converted from it, made once for the tests of this file.
class Converted : public testing::Test {
 protected:
  // folder_ must be set before anything else, since game() and out() dereference it; convert then
  // needs the game that make-sample wrote.
  static void SetUpTestSuite() {
    folder_ = new test::TempDir;
    ASSERT_EQ(vurovaz("make-sample " + test::shellQuoted(game())).status, 0);
    const Outcome run =
        vurovaz("convert -q --game " + test::shellQuoted(game()) + " --out " + test::shellQuoted(out()));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  static void TearDownTestSuite() {
    delete folder_;
    // Left null so that no dangling pointer remains if gtest runs the suite again in the same
    // process.
    folder_ = nullptr;
  }
  // Valid only between the suite's set-up and tear-down, while folder_ is not null.
  static std::filesystem::path game() { return folder_->path() / "game"; }
  static std::filesystem::path out() { return folder_->path() / "out"; }
  static std::string quoted(const char* file) { return test::shellQuoted(out() / file); }

 private:
  // Static because gtest makes a new fixture object for each test, and an ordinary member would
  // not carry over from the suite's set-up.
  static inline test::TempDir* folder_ = nullptr;
};

// Splits lines into cells at tabs. An empty cell in the middle is kept ("a\t\tb" gives three), but
// an empty last one is not ("a\t" gives one), so a row's size depends on its last column being
// filled.
[[nodiscard]] std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

TEST_F(Converted, CatalogJsonHoldsWhatTheTableShows) {
  const json document = documentOf("catalog --json --game " + test::shellQuoted(game()));
  EXPECT_EQ(document["schema"], 1);
  EXPECT_EQ(document["command"], "catalog");
  EXPECT_EQ(document["complete"], true);
  const Outcome table = vurovaz("catalog --game " + test::shellQuoted(game()));
  const auto rows = tsvRows(table.out);
  // A header and at least two pictures, so the loop below cannot pass by having nothing to
  // compare.
  ASSERT_GT(rows.size(), 2u);
  const json& pictures = document["pictures"];
  ASSERT_EQ(pictures.size(), rows.size() - 1);  // the table has a header line
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const json& p = pictures[i];
    const auto& row = rows[i + 1];
    // Checked before the cells are read, as indexing a vector checks no bounds.
    ASSERT_EQ(row.size(), 9u);
    // Pictures count from 1 and records from 0: the entry at i = 0 must say picture 1, record 0,
    // and is compared with rows[1].
    EXPECT_EQ(p["picture"], i + 1);
    EXPECT_EQ(p["record"], i);
    EXPECT_EQ(p["archive"], row[2]);
    EXPECT_EQ(p["name"], row[3]);
    // Parts "a" and "b" must join to "a/b", the single name the table prints.
    std::string joined;
    for (const auto& part : p["name_parts"]) {
      if (!joined.empty()) joined += '/';
      joined += part.get<std::string>();
    }
    EXPECT_EQ(joined, row[3]);
    // The document holds numbers and the table text; without the conversion the two would never
    // compare equal.
    EXPECT_EQ(p["left"], std::stoi(row[4]));
    EXPECT_EQ(p["bottom"], std::stoi(row[7]));
    EXPECT_EQ(p["alpha"], row[8] == "1");
  }
}

TEST(CatalogJson, AGameMissingAnArchiveIsIncomplete) {
  test::TempDir folder;
  ASSERT_EQ(vurovaz("make-sample " + test::shellQuoted(folder / "game")).status, 0);
  // Deletes from its own sample game, because the shared one must stay whole for the other tests.
  std::filesystem::remove(folder / "game" / "Image" / "Chr_c.pcd");
  const json document = documentOf("catalog --json --game " + test::shellQuoted(folder / "game"), 1);
  EXPECT_EQ(document["complete"], false);
  for (const auto& picture : document["pictures"]) EXPECT_NE(picture["archive"], "Chr_c");
}

TEST_F(Converted, InspectJsonNumbersTheRecordsOfBothDatabases) {
  const json images = documentOf("inspect --json " + quoted("qlrimg.pdb"));
  EXPECT_EQ(images["command"], "inspect");
  EXPECT_EQ(images["kind"], "image");
  EXPECT_EQ(images["type"], "aIMG");
  EXPECT_EQ(images["creator"], "pQLR");
  const json catalog = documentOf("catalog --json --game " + test::shellQuoted(game()));
  ASSERT_EQ(images["records"].size(), catalog["pictures"].size());
  // Starting at 0 with a strict comparison means the first record may not begin at byte 0 and no
  // two records may share an offset.
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < images["records"].size(); ++i) {
    const json& record = images["records"][i];
    EXPECT_EQ(record["record"], i);
    EXPECT_EQ(record["picture"], i + 1);
    EXPECT_GT(record["offset"].get<std::uint64_t>(), offset);  // records follow each other
    offset = record["offset"];
  }
  // offset now holds the last record's, so that record must end exactly where the file does: one
  // at 900 of size 100 needs a file of 1000 bytes.
  EXPECT_EQ(offset + images["records"].back()["size"].get<std::uint64_t>(),
            std::filesystem::file_size(out() / "qlrimg.pdb"));

  const json scenario = documentOf("inspect --json " + quoted("qlrscn.pdb"));
  EXPECT_EQ(scenario["kind"], "scenario");
  const json& records = scenario["records"];
  // At least one script and the decode table, so that records[0] and records.back() are different
  // entries.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records.back()["decode_table"], true);
  EXPECT_FALSE(records.back().contains("script_row"));
  EXPECT_EQ(records[0]["script_row"], 1);
  EXPECT_EQ(scenario["created"]["raw"].get<std::uint32_t>() > 0, true);
  // Compares the length only: 19 characters, a date and time with no room for a zone suffix.
  EXPECT_EQ(scenario["created"]["utc"].get<std::string>().size(), std::string("1904-01-01T00:00:00").size());
}

// Returns void so that ASSERT can be used; a failure leaves this function but not the test that
// called it.
void writeScenario(const std::filesystem::path& path, const std::vector<std::vector<std::uint8_t>>& records) {
  PalmDatabasePtr database = makeDatabase();
  ASSERT_EQ(database->setHeader("PalmQuillmer2 scenario file", "aSCN", "pQLR"), 0);
  // Set before the records are appended, because the first of them is expected to carry this very
  // number.
  database->nextUniqueId = 0x34F300;
  for (const auto& record : records) ASSERT_EQ(database->appendRecord(record), 0);
  ASSERT_TRUE(database->writeTo(path.string()).ok());
}

TEST(DumpScenarioJson, GivesInstructionsOperandsAndDamage) {
  test::TempDir folder;
  // が and the number 100; then a record cut inside its instruction.
  writeScenario(folder / "qlrscn.pdb", {{0x0A, 0x82, 0xAA, 0x00, 0x10, 0x41, 0x24, 0x00}, {0x01, 0x22}});
  // Status 1 for the cut second record, yet the first must be decoded in full.
  const json document = documentOf("dump-scenario --json " + test::shellQuoted(folder / "qlrscn.pdb"), 1);
  EXPECT_EQ(document["command"], "dump-scenario");
  EXPECT_TRUE(document["decode_table"].is_null());
  const json& records = document["records"];
  ASSERT_EQ(records.size(), 2u);
  const json& first = records[0];
  EXPECT_EQ(first["script_row"], 1);
  EXPECT_EQ(first["unique_id"], 0x34F300);
  EXPECT_TRUE(first["damage"].is_null());
  ASSERT_EQ(first["instructions"].size(), 2u);
  const json& text = first["instructions"][0];
  EXPECT_EQ(text["offset"], 0);
  EXPECT_EQ(text["opcode"], 0x0A);
  // Upper-case hex without spaces, with the closing zero byte included. These four bytes put the
  // next instruction at offset 4.
  EXPECT_EQ(text["bytes"], "0A82AA00");
  EXPECT_EQ(text["operands"][0]["kind"], "text");
  EXPECT_EQ(text["operands"][0]["text"], "\xE3\x81\x8C");
  const json& number = first["instructions"][1];
  EXPECT_EQ(number["offset"], 4);
  EXPECT_EQ(number["operands"][0]["value"], 100);
  EXPECT_EQ(records[1]["damage"]["offset"], 1);
  EXPECT_EQ(records[1]["damage"]["reason"], "the record ends inside an instruction");
}

TEST_F(Converted, DumpScenarioJsonNamesPicturesFromTheGame) {
  const json document = documentOf("dump-scenario --json " + quoted("qlrscn.pdb") + " --images " +
                                   quoted("qlrimg.pdb") + " --game " + test::shellQuoted(game()));
  const json catalog = documentOf("catalog --json --game " + test::shellQuoted(game()));
  // The decode table is the last record: with 5 records its index is 4.
  EXPECT_EQ(document["decode_table"], document["records"].size() - 1);
  std::size_t pictures = 0;
  for (const auto& record : document["records"]) {
    // Skipped before the lookups below, since reading a missing key of a const document is
    // undefined in this library.
    if (record.contains("decode_table")) continue;
    EXPECT_TRUE(record["damage"].is_null());
    for (const auto& instruction : record["instructions"])
      for (const auto& operand : instruction["operands"]) {
        // The kind is tested first, so "picture" is looked up only in picture operands; a null
        // there has no number to compare.
        if (operand["kind"] != "picture" || operand["picture"].is_null()) continue;
        ++pictures;
        // Counted from 1: picture 1 is image record 0 and the first entry of the catalog.
        const std::size_t number = operand["picture"];
        EXPECT_EQ(operand["image_record"], number - 1);
        EXPECT_EQ(operand["beyond_images"], false);
        EXPECT_EQ(operand["picture_name"], catalog["pictures"][number - 1]["name"]);
      }
  }
  // Without this the test would pass if no operand had named a picture.
  EXPECT_GT(pictures, 0u);
}

// Every key of a document, at any depth.
void collectKeys(const json& value, std::set<std::string>& keys) {
  // Null, numbers and strings end the recursion, but their key has been taken by then, so a field
  // that is null here must be documented too.
  if (value.is_object()) {
    for (const auto& [key, inner] : value.items()) {
      keys.insert(key);
      collectKeys(inner, keys);
    }
  } else if (value.is_array()) {
    for (const auto& inner : value) collectKeys(inner, keys);
  }
}

TEST_F(Converted, TheManPageDocumentsEveryField) {
  const std::string page = test::readFileBytes(VUROVAZ_MAN_PAGE);
  const std::size_t begin = page.find(".SH JSON OUTPUT");
  ASSERT_NE(begin, std::string::npos);
  // The search starts one past the heading. If no section follows, npos minus begin is still
  // larger than what remains, and substr runs to the end of the page.
  const std::string section = page.substr(begin, page.find("\n.SH ", begin + 1) - begin);
  std::set<std::string> keys;
  for (const char* args : {"inspect --json OUT/qlrimg.pdb", "inspect --json OUT/qlrscn.pdb",
                           "dump-scenario --json OUT/qlrscn.pdb --images OUT/qlrimg.pdb --game GAME",
                           "catalog --json --game GAME"}) {
    std::string command = args;
    // Replaces one marker in each pass until none is found, so the inserted path must not contain
    // the marker itself.
    for (std::size_t at; (at = command.find("OUT/")) != std::string::npos;)
      command.replace(at, 4, out().string() + "/");
    for (std::size_t at; (at = command.find("GAME")) != std::string::npos;)
      command.replace(at, 4, game().string());
    collectKeys(documentOf(command), keys);
  }
  // The damage object appears only for a damaged record.
  keys.insert({"offset", "reason"});
  // The key must stand in bold as a whole word: "picture" is not satisfied by \fBpicture_name\fR.
  for (const std::string& key : keys)
    EXPECT_NE(section.find("\\fB" + key + "\\fR"), std::string::npos)
        << "the man page does not document " << key;
}

}  // namespace
}  // namespace vurovaz

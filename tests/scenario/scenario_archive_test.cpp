/*
 * Checks the way from the packed archive to the table of scripts: parseScenarioArchive inflates
 * the file, checks the data and sorts the index rows, findScript searches the table, and
 * loadScenarioArchive does the reading for a game folder. The files are built from a
 * ScenarioDataLayout, whose fields can be set to wrong values, or cut and altered through
 * ArchiveDamage. A rejected file must give its message and leave the archive empty. Table rows
 * count from 1 for findScript, with 0 for "not found", but from 0 in entries.
 */
#include "scenario/scenario_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "gamewriter/scenario_archive_writer.h"
#include "jobapi/job_context.h"
#include "support/cp932.h"
#include "support/generators.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using gamewriter::ArchiveDamage;
using gamewriter::ScenarioDataLayout;
using gamewriter::ScenarioIndexRow;

// The Windows program's text for a failure.
std::string panelMessage(const ArchiveResult& result) {
  // value_or puts in a default PanelText where panelText has nothing for the diagnostic, so this
  // can be called on any result.
  return panelText(archiveDiagnostic(result, "text_data.wbc")).value_or(PanelText{}).text;
}

// Gives the archive along with the result, so that a test can also see what a failed parse left in
// it.
std::pair<ArchiveResult, ScenarioArchive> parse(const std::vector<std::uint8_t>& file) {
  ScenarioArchive archive;
  const ArchiveResult result = parseScenarioArchive(file, archive);
  return {result, std::move(archive)};
}

// With no rows the data comes out 5 bytes longer than the scripts: 200 script bytes give a size of
// 205 and an index offset of 200, the highest one accepted.
ScenarioDataLayout scriptsOfSize(std::size_t bytes) {
  ScenarioDataLayout layout;
  layout.scriptBytes.assign(bytes, 0x01);
  return layout;
}

// Bytes zlib cannot shrink, so the stream is about as long as the data.
std::vector<std::uint8_t> noise(std::size_t bytes) { return test::noise(bytes, 12345); }

TEST(ScenarioArchive, RejectsDamagedFilesWithTheirMessage) {
  const auto small = scriptsOfSize(200);
  ScenarioDataLayout offsetTooFar = small;
  offsetTooFar.indexOffset = 200 + 1;  // size - 5 is 200
  ScenarioDataLayout rowPastIndex = small;
  // The index starts at 200. A row offset equal to that is still allowed and means an empty
  // script, so 201 is the first bad value.
  rowPastIndex.rows = {{1, 0}, {2, 201}};
  ScenarioDataLayout tooMany = small;
  // One row more than the 1023 allowed; the offsets themselves are valid, so the row count is what
  // fails.
  tooMany.rows.assign(1024, ScenarioIndexRow{7, 0});
  const std::vector<std::uint8_t> fourBytes = {1, 2, 3, 4};

  // The last four cases inflate in full and fail on the checks of the data behind it: its size,
  // the index offset, the number of rows and the row offsets. In the data area case,
  // kScenarioDataBytes - 4 script bytes plus 5 make one byte too many.
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    std::string message;
  } cases[] = {
      {"header only", gamewriter::scenarioArchive(small, {.fileBytes = 32}), "inflate error\navail_in == 0"},
      {"shorter than the header", gamewriter::scenarioArchive(small, {.fileBytes = 31}),
       test::sj("アーカイブファイルが壊れています\nfile size < 32")},
      {"stream without its check value", gamewriter::scenarioArchive(small, {.streamBytes = 11}),
       "inflate error\navail_in == 0"},
      {"broken stream header", gamewriter::scenarioArchive(small, {.flipStreamByte = 0}),
       "inflate error\nincorrect header check"},
      {"one byte more than the data area", gamewriter::scenarioArchive(scriptsOfSize(kScenarioDataBytes - 4)),
       "inflate error\navail_out == 0"},
      {"data shorter than the index offset", gamewriter::scenarioArchive(fourBytes),
       test::sj("アーカイブファイルが壊れています\nsize < 5")},
      {"index offset past size - 5", gamewriter::scenarioArchive(offsetTooFar),
       test::sj("アーカイブファイルが壊れています\nindexOffset > size - 5")},
      {"1024 rows", gamewriter::scenarioArchive(tooMany),
       test::sj("アーカイブファイルが壊れています\nn > 1023")},
      {"row past the index", gamewriter::scenarioArchive(rowPastIndex),
       test::sj("アーカイブファイルが壊れています\noffset > indexOffset")},
  };
  for (const auto& c : cases) {
    const auto [result, archive] = parse(c.file);
    EXPECT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(test::u8(panelMessage(result)), test::u8(c.message)) << c.what;
    // Holds for late failures too, where the data had already been inflated when the check failed.
    EXPECT_TRUE(archive.data.empty() && archive.table.entries.empty()) << c.what;
  }
}

TEST(ScenarioArchive, DataFillingTheWholeAreaIsAccepted) {
  // The accepted side of the limit: 5 bytes on top of kScenarioDataBytes - 5 fill the area to its
  // last byte.
  const auto [result, archive] = parse(gamewriter::scenarioArchive(scriptsOfSize(kScenarioDataBytes - 5)));
  ASSERT_TRUE(result.ok()) << panelMessage(result);
  EXPECT_EQ(archive.data.size(), kScenarioDataBytes);
  EXPECT_EQ(archive.table.rowCount(), 0u);
}

TEST(ScenarioArchive, OnlyTheFirstMebibyteOfTheFileIsRead) {
  ScenarioDataLayout layout;
  layout.scriptBytes = noise(kScenarioFileReadBytes + 4096);
  const auto file = gamewriter::scenarioArchive(layout);
  // Guards the test itself: a file within the read limit would be read whole and show nothing
  // about the cut. Past the limit, inflate runs out of input before the stream ends.
  ASSERT_GT(file.size(), kScenarioFileReadBytes);
  EXPECT_EQ(parse(file).first.error, ArchiveError::inputUsedUp);
}

TEST(ScriptTable, RowsAreSortedByOffsetWithTheirLengths) {
  struct Row {
    std::int32_t id;
    std::uint32_t offset;
    std::int32_t length;
  };
  // A length is the distance to the next offset in sorted order, and for the last row the distance
  // to the index at 10. Offsets 1, 2, 2 thus give 1, 0 and 8. Rows with equal offsets change
  // places in the sort, and this matters: it decides which of the two ids gets the 8 bytes and
  // which gets none.
  const struct {
    const char* what;
    std::vector<ScenarioIndexRow> index;
    std::vector<Row> table;
  } cases[] = {
      {"no rows", {}, {}},
      {"one row runs to the index", {{42, 3}}, {{42, 3, 7}}},
      {"descending offsets", {{3, 8}, {2, 4}, {1, 0}}, {{1, 0, 4}, {2, 4, 4}, {3, 8, 2}}},
      {"equal offsets a, b, c = 2, 2, 1 end as c, b, a",
       {{10, 2}, {11, 2}, {12, 1}},
       {{12, 1, 1}, {11, 2, 0}, {10, 2, 8}}},
      {"a row at the index offset", {{5, 10}, {6, 0}}, {{6, 0, 10}, {5, 10, 0}}},
  };
  for (const auto& c : cases) {
    ScenarioDataLayout layout = scriptsOfSize(10);
    layout.rows = c.index;
    const auto [result, archive] = parse(gamewriter::scenarioArchive(layout));
    ASSERT_TRUE(result.ok()) << c.what << ": " << panelMessage(result);
    EXPECT_EQ(archive.indexOffset, 10u) << c.what;
    ASSERT_EQ(archive.table.rowCount(), c.table.size()) << c.what;
    for (std::size_t k = 0; k < c.table.size(); ++k) {
      const ScriptEntry& e = archive.table.entries[k];
      EXPECT_EQ(e.id, c.table[k].id) << c.what << " row " << k;
      EXPECT_EQ(e.offset, c.table[k].offset) << c.what << " row " << k;
      EXPECT_EQ(e.length, c.table[k].length) << c.what << " row " << k;
    }
    // The entries hold one element more than rowCount tells, and its negative id is what stops
    // findScript.
    EXPECT_EQ(archive.table.entries.back().id, -1) << c.what << ": the end entry";
  }
}

TEST(ScriptTable, RowCountRoundsDownOverTheIndexOffsetField) {
  // A row takes 8 bytes, and the count includes the 4 bytes of the index offset field behind the
  // rows. With 3 bytes of padding, (8 + 3 + 4) / 8 gives 1 row; with 4 bytes it gives 2.
  ScenarioDataLayout layout = scriptsOfSize(10);
  layout.rows = {{1, 0}};
  layout.padding.assign(3, 0xEE);
  EXPECT_EQ(parse(gamewriter::scenarioArchive(layout)).second.table.rowCount(), 1u);
  // Four bytes more form a row with the index offset field as its offset: id 0, offset 10.
  layout.padding.assign(4, 0);
  const auto [result, archive] = parse(gamewriter::scenarioArchive(layout));
  ASSERT_EQ(archive.table.rowCount(), 2u);
  EXPECT_EQ(archive.table.entries[1].id, 0);
  EXPECT_EQ(archive.table.entries[1].offset, 10u);
  EXPECT_EQ(archive.table.entries[0].length, 10);
}

TEST(ScriptTable, FindScriptGivesTheFirstRowAndStopsAtANegativeId) {
  ScriptTable table;
  // Id 7 stands in rows 1 and 3, and the first wins. The search ends at -5, so 11 in row 5 is not
  // found, nor is -5 itself.
  table.entries = {{7, 0, 1}, {9, 1, 1}, {7, 2, 1}, {-5, 3, 1}, {11, 4, 1}, {}};
  const struct {
    std::int32_t id;
    int row;
  } cases[] = {{7, 1}, {9, 2}, {-5, 0}, {11, 0}, {12, 0}};
  for (const auto& c : cases) EXPECT_EQ(findScript(table, c.id), c.row) << "id " << c.id;
  EXPECT_EQ(findScript(ScriptTable{}, 7), 0) << "an empty table";
}

// The order of the members matters: settings takes its folder from game, and context is built from
// settings, panel and cancel, so those have to be constructed first.
struct LoadFixture : ::testing::Test {
  test::TempDir game;
  test::RecordingPanel panel;
  std::atomic<int> cancel{0};
  JobSettings settings = [this] {
    JobSettings s;
    s.gameFolder = game.folder();
    return s;
  }();
  JobContext context{settings, panel, cancel};
};

TEST_F(LoadFixture, MissingFileIsReported) {
  ScenarioArchive archive;
  EXPECT_FALSE(loadScenarioArchive(context, archive));
  // The status appears before the file is opened, so it is there even when loading fails.
  EXPECT_EQ(panel.calls(),
            (std::vector<std::string>{"status:extract...",
                                      "message:" + test::sj("アーカイブファイルが読み込めませんでした")}));
}

TEST_F(LoadFixture, ReadsTheArchiveOfTheGameFolder) {
  const std::vector<gamewriter::ScenarioScript> scripts = {{100, {1, 3}}, {200, {6}}};
  ASSERT_TRUE(gamewriter::writeScenarioArchiveFile(game.path(), gamewriter::scenarioArchive(scripts)));
  ScenarioArchive archive;
  ASSERT_TRUE(loadScenarioArchive(context, archive));
  EXPECT_EQ(panel.calls(), std::vector<std::string>{"status:extract..."});
  ASSERT_EQ(archive.table.rowCount(), 2u);
  EXPECT_EQ(archive.table.entries[1].id, 200);
  EXPECT_EQ(archive.table.entries[1].length, 1);
  // Offsets count from the start of the inflated data, so they index archive.data directly.
  EXPECT_EQ(archive.data[archive.table.entries[1].offset], 6);
}

}  // namespace
}  // namespace vurovaz

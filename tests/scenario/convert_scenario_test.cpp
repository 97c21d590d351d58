/*
 * Runs convertScenario on an archive in a temporary game folder and checks the qlrscn.pdb it
 * leaves, the exact order of panel calls and the result. A test normally writes the archive, calls
 * run, then readOutput, which fills database for the checks on records. Settings, panel and cancel
 * flag are fixture members that run hands to a new JobContext, so a test can change them
 * beforehand and the next test starts afresh. A cancel and a failed write both end with result 0;
 * an unreadable archive gives 1.
 */
#include "scenario/convert_scenario.h"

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
#include "pdb/pdb_reader.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "support/cp932.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using gamewriter::ScenarioScript;
using gamewriter::ScriptSource;
using ::testing::ElementsAre;

// Script records count up from here in table order. The decode table's id lies 0x10200 higher, out
// of reach of the 1023 rows an archive may hold.
constexpr std::uint32_t kFirstId = 0x34F300;
constexpr std::uint32_t kDecodeTableId = 0x35F500;

struct ConvertScenario : ::testing::Test {
  test::TempDir game;
  test::TempDir output;
  test::RecordingPanel panel;
  std::atomic<int> cancel{0};
  JobSettings settings;
  ImageCatalog catalog;
  Bytes file;
  PdbFileView database;

  void SetUp() override {
    settings.gameFolder = game.folder();
    settings.outputFolder = output.path().string();
    catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  }

  void writeArchive(const std::vector<ScenarioScript>& scripts) {
    // ASSERT_TRUE returns from the function it stands in, which has to be void for that; a failure
    // here ends this helper, not the calling test.
    ASSERT_TRUE(gamewriter::writeScenarioArchiveFile(game.path(), gamewriter::scenarioArchive(scripts)));
  }

  // Both arguments count tenths of a percent: the defaults cover 0.0% to 100.0%, while span 500 on
  // base 500 covers the upper half.
  int run(int span = 1000, int base = 0) {
    JobContext context(settings, panel, cancel);
    return convertScenario(context, catalog, span, base);
  }

  // Reads qlrscn.pdb; false when there is none.
  bool readOutput() {
    std::ifstream in(output / "qlrscn.pdb", std::ios::binary);
    if (!in) return false;
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return readPdb(file, database) == PdbError::none;
  }

  std::vector<std::uint32_t> uniqueIds() const {
    std::vector<std::uint32_t> ids;
    for (const auto& record : database.records) ids.push_back(record.uniqueId);
    return ids;
  }
};

TEST_F(ConvertScenario, OneRecordPerScriptThenTheDecodeTable) {
  writeArchive({
      {50, ScriptSource().op(34).u32(60).bytes()},
      {60, {}},
      {70, ScriptSource().op(10).text(test::sj("あ")).bytes()},
  });
  ASSERT_EQ(run(), 0);
  ASSERT_TRUE(readOutput());
  EXPECT_EQ(database.name(), "PalmQuillmer2 scenario file");
  EXPECT_EQ(std::string(database.type.data(), 4), "aSCN");
  EXPECT_EQ(std::string(database.creator.data(), 4), "pQLR");
  EXPECT_THAT(uniqueIds(), ElementsAre(kFirstId, kFirstId + 1, kFirstId + 2, kDecodeTableId));
  const auto bytes = [&](std::size_t i) {
    return Bytes(database.records[i].bytes.begin(), database.records[i].bytes.end());
  };
  EXPECT_EQ(bytes(0), (Bytes{0x22, 0x00, 0x02, 0x00})) << "the jump names script 60's row";
  // The translator gives no bytes at all for an empty script, yet its record holds two zero bytes.
  EXPECT_EQ(bytes(1), (Bytes{0x00, 0x00})) << "an empty script";
  // Opcode 10, the code of あ and the text's zero byte make three bytes; the fourth pads the record
  // to an even length.
  EXPECT_EQ(bytes(2), (Bytes{0x0A, 0xB1, 0x00, 0x00}));
  Bytes table(kDecodeTableBytes);
  (void)buildDecodeTable(table);
  EXPECT_EQ(bytes(3), table);
  EXPECT_THAT(panel.messages(), ::testing::IsEmpty());
}

TEST_F(ConvertScenario, StatusAndProgressBeforeEveryScript) {
  // Ids are padded to four digits, and a fifth digit is kept. The ids are out of order on purpose:
  // scripts run in the order of their data, not of their ids.
  writeArchive({{7, {1}}, {12345, {1}}, {3, {1}}, {4, {1}}});
  ASSERT_EQ(run(), 0);
  EXPECT_THAT(panel.calls(), ElementsAre("status:extract...", "status:0007", "progress:0:0.0%",
                                         "status:12345", "progress:25:25.0%", "status:0003",
                                         "progress:50:50.0%", "status:0004", "progress:75:75.0%",
                                         "status:convert end", "progress:100:100.0%", "status:output PDB"));
}

TEST_F(ConvertScenario, ProgressRoundsDownWithinItsSpan) {
  writeArchive({{1, {1}}, {2, {1}}, {3, {1}}});
  ASSERT_EQ(run(500, 500), 0);
  // With three scripts the second starts at 500 + 500 * 1 / 3 = 666, shown as 66.6%, and the third
  // at 833.
  EXPECT_THAT(panel.progressTexts(), ElementsAre("50.0%", "66.6%", "83.3%", "100.0%"));
}

TEST_F(ConvertScenario, NoIndexRowsGiveOnlyTheDecodeTable) {
  writeArchive({});
  ASSERT_EQ(run(), 0);
  ASSERT_TRUE(readOutput());
  EXPECT_THAT(uniqueIds(), ElementsAre(kDecodeTableId));
  EXPECT_EQ(database.records[0].bytes.size(), kDecodeTableBytes);
}

TEST_F(ConvertScenario, ACancelBeforeTheFirstScriptWritesNothing) {
  writeArchive({{7, {1}}, {8, {1}}});
  cancel = 1;
  EXPECT_EQ(run(), 0);
  // The first script is announced before the cancel takes effect. Neither the 100% step nor
  // "output PDB" follows, which tells this ending from a finished run, as the result is 0 for
  // both.
  EXPECT_THAT(panel.calls(),
              ElementsAre("status:extract...", "status:0007", "progress:0:0.0%", "status:convert end"));
  EXPECT_FALSE(readOutput());
}

TEST_F(ConvertScenario, ACancelTakesEffectBetweenScripts) {
  writeArchive({{7, {1}}, {8, {1}}, {9, {1}}});
  panel.onProgress = [this](int bar, std::string_view) {
    // The bar is 0 at the first script and 33 at the second, so the flag is set while 0008 is
    // being announced and 0009 is not reached.
    if (bar > 0) cancel = 1;
  };
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(panel.callsOf("status:"), ElementsAre("extract...", "0007", "0008", "convert end"));
  EXPECT_FALSE(readOutput());
}

TEST_F(ConvertScenario, AnArchiveThatCannotBeReadEndsWithResult1) {
  EXPECT_EQ(run(), 1);
  EXPECT_THAT(panel.calls(), ElementsAre("status:extract...",
                                         "message:" + test::sj("アーカイブファイルが読み込めませんでした")));
  EXPECT_FALSE(readOutput());
}

TEST_F(ConvertScenario, AnUnwritableOutputFolderIsReportedWithResult0) {
  writeArchive({{7, {1}}});
  settings.outputFolder = (output / "missing" / "folder").string();
  EXPECT_EQ(run(), 0);
  EXPECT_THAT(panel.messages(), ElementsAre(test::sj("qlrscn.pdbの作成に失敗しました")));
}

TEST_F(ConvertScenario, AScriptPastTheOutputAreaIsCutAndReported) {
  // Opcode 1 translates to one byte, so this script is exactly one byte too long. The cut must not
  // disturb the script after it.
  writeArchive({{9, Bytes(script::kOutputAreaBytes + 1, 0x01)}, {10, {3}}});
  ASSERT_EQ(run(), 0);
  EXPECT_THAT(panel.messages(), ElementsAre(test::sj("スクリプト0009が長すぎるため途中で切りました")));
  ASSERT_TRUE(readOutput());
  ASSERT_EQ(database.records.size(), 3u);
  EXPECT_EQ(database.records[0].bytes.size(), script::kOutputAreaBytes);
  EXPECT_EQ(Bytes(database.records[1].bytes.begin(), database.records[1].bytes.end()), (Bytes{0x03, 0x00}));
}

}  // namespace
}  // namespace vurovaz

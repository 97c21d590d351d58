// The start button pressed again before each item of a small game's run, one run per item: the
// conversion it stops writes nothing, one that had finished keeps its database, and every buffer
// is released (the sanitizer build checks for leaks at the end).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "gamewriter/image_archive_writer.h"
#include "gamewriter/scenario_archive_writer.h"
#include "job/conversion_job.h"
#include "job/job_steps.h"
#include "pdb/pdb_reader.h"
#include "support/cp932.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;
using namespace gamewriter;
using test::sj;

constexpr int kScripts = 3;
constexpr int kPictures = 4;
// Progress reports of a whole run: one before every item and one at the end of each conversion.
constexpr int kReports = kScripts + 1 + kPictures + 1;

ImageArchivePicture picture(std::string first, std::string second, std::uint8_t seed) {
  ImageArchivePicture p;
  p.firstName = std::move(first);
  p.secondName = std::move(second);
  p.left = 100;
  p.top = 50;
  p.right = 116;
  p.bottom = 62;
  p.pixels = testPattern(16, 12, seed);
  return p;
}

// One picture in each archive (the system one passes the filter) and three scripts.
void writeSmallGame(const fs::path& folder) {
  const std::pair<const char*, ImageArchivePicture> pictures[] = {
      {"Back_c", picture(sj("背景"), sj("教室.psd"), 1)},
      {"Event_c", picture(sj("イベント"), sj("花火"), 2)},
      {"Chr_c", picture(sj("祐美・制服"), sj("通常"), 3)},
      {"sys_c", picture(sj("アイコン"), "c_x", 4)},
  };
  for (const auto& [archive, p] : pictures)
    ASSERT_TRUE(writeImageArchiveFile(folder, archive, imageArchive(std::span(&p, 1)).bytes));
  const ScenarioScript scripts[kScripts] = {
      {1, ScriptSource().op(5).byte(0).list({sj("背景"), sj("教室")}).op(1).bytes()},
      {2, ScriptSource().op(2).byte(0).text(sj("祐美「あ」")).op(34).u32(3).bytes()},
      {3, ScriptSource().op(5).byte(1).list({sj("祐美"), sj("制服"), sj("通常")}).bytes()},
  };
  ASSERT_TRUE(writeScenarioArchiveFile(folder, scenarioArchive(scripts)));
}

TEST(Cancel, BeforeEveryItemTheStoppedConversionWritesNothing) {
  test::TempDir game;
  writeSmallGame(game.path());
  for (int report = 1; report <= kReports; ++report) {
    SCOPED_TRACE("cancelled at progress report " + std::to_string(report));
    test::TempDir out;
    test::RecordingPanel panel;
    ConversionJob job(panel, productionSteps());
    job.settings().gameFolder = game.folder();
    job.settings().outputFolder = out.path().string();
    std::atomic<int> reports{0};
    // The press arrives right before the conversion polls for it.
    panel.onProgress = [&](int, std::string_view) {
      if (++reports == report) (void)job.startOrCancel();
    };
    ASSERT_EQ(job.startOrCancel(), StartResult::started);
    job.waitUntilIdle();

    // A press that comes before a database is in place keeps it from being written, the one
    // at its last progress report (after the loop's last poll) included; the scenario is
    // written once the press comes during the images.
    const bool scenarioWritten = report > kScripts + 1;
    const bool imagesWritten = false;
    EXPECT_EQ(fs::exists(out / "qlrscn.pdb"), scenarioWritten);
    EXPECT_EQ(fs::exists(out / "qlrimg.pdb"), imagesWritten);
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), {}),
              int(scenarioWritten) + int(imagesWritten));
    EXPECT_TRUE(job.lastRun().cancelled);
    EXPECT_EQ(panel.messages(), std::vector<std::string>{sj("中止しました")});
  }
}

}  // namespace
}  // namespace vurovaz

// The Windows program's texts for every diagnostic and stage: the panel shows these CP932
// bytes and nothing else, so each code is checked against its text here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "jobapi/diagnostic.h"
#include "support/cp932.h"
#include "support/recording_panel.h"

namespace vurovaz {
namespace {

using test::sj;

// Reports each diagnostic to a panel and compares the complete list of calls, so both the text and
// the kind of call count: recordOver64K is a warning, while the other codes that show anything are
// messages.
TEST(PanelText, EveryCodeAsTheWindowsProgramShowsIt) {
  // Already in CP932, so it can be joined byte for byte with the other converted texts in the rows
  // below.
  const std::string picture = sj("Chr_c/祐美/通常");
  const struct {
    // Designated initialisers must follow the order in which Diagnostic declares its fields, and
    // fields left out keep their defaults. Several rows fill in fields that the text leaves out:
    // archiveUnreadable carries a path and a system error, but only the archive's name with .pcd
    // is shown.
    Diagnostic diagnostic;
    std::string recorded;  // the RecordingPanel's line; empty: the panel shows nothing
  } cases[] = {
      {{.code = DiagCode::noGameFolder}, "message:" + sj("quillmer2.exe のパスを指定して下さい")},
      {{.code = DiagCode::modeRefused, .count = 0xA0}, "message:" + sj("まだ未対応です\nすまぬ")},
      {{.code = DiagCode::noGameData, .path = "C:\\Games\\", .detail = "Image\\Back_c.pcd"},
       "message:C:\\Games\\" + sj(" にゲームのデータが見つかりません")},
      {{.code = DiagCode::finished}, "message:" + sj("変換終了しました")},
      {{.code = DiagCode::cancelled}, "message:" + sj("中止しました")},
      {{.code = DiagCode::archiveUnreadable,
        .archive = "Event_c",
        .path = "C:\\G\\Image\\Event_c.pcd",
        .systemError = 2},
       "message:Event_c.pcd " + sj("が読み込めませんでした")},
      {{.code = DiagCode::archiveDamaged, .archive = "Chr_c"},
       "message:Chr_c.pcd " + sj("の目録が壊れています")},
      {{.code = DiagCode::catalogFull, .count = 54},
       "message:" + sj("画像が多すぎます\n54 枚を読み込みませんでした")},
      {{.code = DiagCode::noPictures, .path = "C:\\G\\Image"},
       "message:" + sj("画像が見つからないため qlrimg.pdb を作成しませんでした")},
      {{.code = DiagCode::pictureArchiveUnreadable,
        .archive = "Chr_c",
        .picture = picture,
        .path = "C:\\G\\Image\\Chr_c.pcd",
        .systemError = 13},
       "message:C:\\G\\Image\\Chr_c.pcd " + sj("が読み込めませんでした")},
      {{.code = DiagCode::pictureTooLarge, .archive = "Chr_c", .picture = picture},
       "message:" + picture + sj(" の画像が大きすぎます")},
      {{.code = DiagCode::pictureInflateInit, .picture = picture, .detail = "???"},
       "message:zlib:inflateInit error\n???"},
      {{.code = DiagCode::pictureInflate, .picture = picture, .detail = "z.avail_out == 0"},
       "message:zlib:inflate error\nz.avail_out == 0"},
      {{.code = DiagCode::pictureInflateEnd, .picture = picture, .detail = "x"},
       "message:zlib:inflateEnd error\nx"},
      {{.code = DiagCode::recordOver64K, .picture = picture}, "warning:VGLPalmImageCompress/Type3:over 64K"},
      {{.code = DiagCode::imagesWritten, .path = "C:\\out\\qlrimg.pdb", .count = 3}, ""},
      {{.code = DiagCode::waitingForOutput, .path = "C:\\out"}, ""},
      {{.code = DiagCode::imagesNotWritten,
        .path = "C:\\out\\qlrimg.pdb",
        .systemError = 28,
        .detail = "full"},
       "message:" + sj("qlrimg.pdbの作成に失敗しました")},
      {{.code = DiagCode::scenarioUnreadable, .path = "C:\\G\\system\\text_data.wbc", .systemError = 2},
       "message:" + sj("アーカイブファイルが読み込めませんでした")},
      {{.code = DiagCode::scenarioInflateInit, .detail = "y"}, "message:inflateInit error\ny"},
      {{.code = DiagCode::scenarioInputUsedUp}, "message:inflate error\navail_in == 0"},
      {{.code = DiagCode::scenarioInflate, .detail = "incorrect header check"},
       "message:inflate error\nincorrect header check"},
      {{.code = DiagCode::scenarioOutputFull}, "message:inflate error\navail_out == 0"},
      {{.code = DiagCode::scenarioInflateEnd, .detail = "z"}, "message:inflateEnd error\nz"},
      {{.code = DiagCode::scenarioLayout, .detail = "n > 1023"},
       "message:" + sj("アーカイブファイルが壊れています\nn > 1023")},
      {{.code = DiagCode::pictureNotFound, .picture = sj("祐美・制服/笑顔"), .script = 110},
       "message:" + sj("祐美・制服/笑顔")},
      {{.code = DiagCode::pictureNotFound, .picture = "", .script = 110},
       "message:"},  // an empty name still shows
      {{.code = DiagCode::scriptCut, .script = 9},
       "message:" + sj("スクリプト0009が長すぎるため途中で切りました")},
      {{.code = DiagCode::scenarioWritten, .path = "C:\\out\\qlrscn.pdb", .count = 6}, ""},
      {{.code = DiagCode::scenarioNotWritten, .path = "C:\\out\\qlrscn.pdb", .detail = "full"},
       "message:" + sj("qlrscn.pdbの作成に失敗しました")},
      {{.code = DiagCode::cannotStart, .systemError = 11}, "message:" + sj("変換を開始できませんでした")},
      {{.code = DiagCode::archiveNotRegular, .archive = "Back_c", .path = "C:\\G\\Image\\Back_c.pcd"},
       "message:Back_c.pcd " + sj("が読み込めませんでした")},
      {{.code = DiagCode::archiveShortage, .archive = "Chr_c", .systemError = 24},
       "message:Chr_c.pcd " + sj("が読み込めませんでした")},
      {{.code = DiagCode::catalogOutOfMemory}, "message:" + sj("qlrimg.pdbの作成に失敗しました")},
      {{.code = DiagCode::pictureArchiveNotRegular, .picture = picture, .path = "C:\\G\\Image\\Chr_c.pcd"},
       "message:C:\\G\\Image\\Chr_c.pcd " + sj("が読み込めませんでした")},
      {{.code = DiagCode::imagesOutOfMemory}, "message:" + sj("qlrimg.pdbの作成に失敗しました")},
      {{.code = DiagCode::fewerWorkers, .detail = "memory", .count = 2}, ""},
      {{.code = DiagCode::workersOutOfMemory, .detail = "2", .count = 4},
       "message:" + sj("qlrimg.pdbの作成に失敗しました")},
      {{.code = DiagCode::scenarioNotRegular, .path = "C:\\G\\system\\text_data.wbc"},
       "message:" + sj("アーカイブファイルが読み込めませんでした")},
      {{.code = DiagCode::scenarioOutOfMemory}, "message:" + sj("qlrscn.pdbの作成に失敗しました")},
  };
  // A set, because pictureNotFound has two rows and must count once.
  std::set<DiagCode> covered;
  for (const auto& c : cases) {
    // A new panel for each row, so that calls from an earlier row cannot hide a missing one.
    test::RecordingPanel panel;
    panel.report(c.diagnostic);
    const auto calls = panel.calls();
    // No call at all is expected here, which differs from the row that expects "message:" with
    // nothing after it: there a call is made with an empty text.
    if (c.recorded.empty()) {
      EXPECT_TRUE(calls.empty()) << int(c.diagnostic.code);
    } else {
      // A list of exactly one element, so a diagnostic shown twice, or shown as a message and a
      // warning, fails too.
      EXPECT_EQ(calls, std::vector<std::string>{c.recorded}) << int(c.diagnostic.code);
    }
    covered.insert(c.diagnostic.code);
  }
  // Compares the number of distinct codes with the list of codes, so a code added to kAllDiagCodes
  // without a row here fails the test even though the rows themselves still pass.
  EXPECT_EQ(covered.size(), std::size(kAllDiagCodes)) << "every code has its row";
}

// Stages go to the status line through showStatus and not through report, so the expected calls
// begin with "status:" and no message box is involved.
TEST(PanelText, StagesInTheStatusLine) {
  struct Case {
    JobStatus status;
    std::string text;
  };
  // A script shows as its number padded to four digits, 110 as 0110, and its index and count do
  // not appear. The other stages here have fixed texts.
  const std::vector<Case> cases = {
      {{.stage = Stage::cataloguing}, "pre-process..."},
      {{.stage = Stage::extracting}, "extract..."},
      {{.stage = Stage::script, .index = 0, .count = 6, .script = 110}, "0110"},
      {{.stage = Stage::scriptsDone}, "convert end"},
      {{.stage = Stage::writing, .database = Database::images}, "output PDB"},
  };
  for (const auto& c : cases) {
    test::RecordingPanel panel;
    panel.showStatus(c.status);
    // One call per status: showing a stage must not touch the progress bar or any other part of
    // the panel.
    EXPECT_EQ(panel.calls(), std::vector<std::string>{"status:" + c.text});
  }
  test::RecordingPanel panel;
  // Unlike the fixed texts above, this stage takes its text from the status itself. Index 3 and
  // count 26 are set to show that they stay out of the line.
  JobStatus picture{.stage = Stage::picture, .index = 3, .count = 26};
  // The label is CP932 with double-byte characters between its slashes, and it must reach the
  // status line unchanged.
  picture.picture = sj("Back_c/背景/教室");
  panel.showStatus(picture);
  EXPECT_EQ(panel.calls(), std::vector<std::string>{"status:" + sj("Back_c/背景/教室")})
      << "the picture's label";
}

}  // namespace
}  // namespace vurovaz

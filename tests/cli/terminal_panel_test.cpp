/*
 * Feeds progress, status and report calls to a TerminalPanel and compares the exact bytes it
 * writes to a temporary file. The options passed to the panel choose between plain lines, one
 * redrawn terminal line, quiet output and Japanese texts. Where the panel lives in an inner block,
 * it is destroyed before the text is read, so that its closing output is compared too. The last
 * test reads while the panel is alive and also checks that the panel hands on the settings it was
 * built with.
 */
#include "terminal_panel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/c_file.h"
#include "jobapi/job_context.h"
#include "support/cp932.h"

namespace vurovaz::cli {
namespace {

using test::sj;

// An anonymous temporary file that reads back what was written to it.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  [[nodiscard]] std::FILE* get() const noexcept { return file_.get(); }
  // The flush must come before the rewind and the read, since C allows no direct switch from
  // writing to reading. Reading ends at the end of the file.
  [[nodiscard]] std::string text() const {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::string out;
    char buffer[1024];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_.get())) out.append(buffer, n);
    return out;
  }

 private:
  CFile file_;
};

// The index counts from 0 and script numbers from 100, so index 3 is script 103, the one the
// warning in driveScenario names.
[[nodiscard]] JobStatus script(std::size_t index) {
  return {.stage = Stage::script, .index = index, .count = 60, .script = std::int32_t(100 + index)};
}

// A scenario of 60 scripts as the conversion drives the panel: progress, then the stage; a
// warning on script 3 and a note at the end.
void driveScenario(TerminalPanel& panel) {
  panel.showStatus({.stage = Stage::extracting});
  for (std::size_t i = 0; i < 60; ++i) {
    // Whole-number division: i = 6 gives 100, shown as 10.0%, while i = 1 gives 16, shown as 1.6%
    // with a percent of 1.
    const int perMille = int(i * 1000 / 60);
    panel.showProgress(perMille / 10, formatProgress(perMille));
    panel.showStatus(script(i));
    if (i == 3)
      panel.report({.code = DiagCode::pictureNotFound, .picture = sj("祐美・制服/笑顔"), .script = 103});
  }
  panel.showProgress(100, "100.0%");
  panel.showStatus({.stage = Stage::writing, .database = Database::scenario});
  panel.report({.code = DiagCode::scenarioWritten, .path = "out/qlrscn.pdb", .count = 60});
}

TEST(TerminalPanel, PlainOutputHasAtMostOneProgressLinePerTenth) {
  Capture out;
  {
    TerminalPanel panel(JobSettings{}, out.get(), {});
    driveScenario(panel);
  }
  // Each tenth's line waits for the status that follows the progress: at i = 6 progress reaches
  // 10.0% and the status then names script 7/60. Printed at once, it would still say 6/60. The
  // warning is not held to the tenths, and the scenarioWritten report leaves no line.
  EXPECT_EQ(
      out.text(),
      "  0.0%  extracting the scenario\n"
      "vurovaz: warning: script 0103: picture 祐美・制服/笑顔 not found; the script shows no picture there\n"
      " 10.0%  scenario 7/60\n"
      " 20.0%  scenario 13/60\n"
      " 30.0%  scenario 19/60\n"
      " 40.0%  scenario 25/60\n"
      " 50.0%  scenario 31/60\n"
      " 60.0%  scenario 37/60\n"
      " 70.0%  scenario 43/60\n"
      " 80.0%  scenario 49/60\n"
      " 90.0%  scenario 55/60\n"
      "100.0%  writing qlrscn.pdb\n");
}

TEST(TerminalPanel, TerminalOutputRedrawsOneLineAndEndsItBeforeMessages) {
  Capture out;
  {
    TerminalPanel panel(JobSettings{}, out.get(), {.interactive = true});
    panel.showProgress(0, "0.0%");
    panel.showStatus({.stage = Stage::picture, .index = 0, .count = 2, .picture = sj("Back_c/背景/教室")});
    // The whole percent is still 0, yet the line is redrawn, because the text beside it changed.
    panel.showProgress(0, "0.5%");
    panel.report({.code = DiagCode::recordOver64K, .archive = "Back_c", .picture = sj("Back_c/背景/教室")});
    panel.showStatus({.stage = Stage::writing, .database = Database::images});
  }
  // \r goes back to the start of the line and \x1b[K erases what a longer earlier text left
  // behind. The error needs the newline before it, or it would run on from the picture status. The
  // last newline comes as the panel is destroyed, so a shell prompt starts on its own line.
  EXPECT_EQ(
      out.text(),
      "\r  0.0%  \x1b[K"
      "\r  0.0%  picture 1/2 Back_c/背景/教室\x1b[K"
      "\r  0.5%  picture 1/2 Back_c/背景/教室\x1b[K\n"
      "vurovaz: error: picture Back_c/背景/教室: the record is over 64K; it keeps its first 65,534 bytes\n"
      "\r  0.5%  writing qlrimg.pdb\x1b[K\n");
}

// A script cut short is a part of the game left out: an error line, shown also when quiet.
TEST(TerminalPanel, AFloodOfOneWarningIsSummedUpAndQuietKeepsOnlyErrors) {
  // The 25 warnings differ in picture and script but share one code, so the limit has to count by
  // code and not by equal text.
  const auto flood = [](TerminalPanel& panel) {
    for (int i = 0; i < 25; ++i) {
      std::string name(1, 'p');
      name += std::to_string(i);
      panel.report({.code = DiagCode::pictureNotFound, .picture = name, .script = i});
    }
    panel.report({.code = DiagCode::scriptCut, .script = 9});
    panel.report({.code = DiagCode::imagesNotWritten, .path = "/out/qlrimg.pdb", .detail = "disk full"});
    // Finishing brings out the count of warnings held back, which is why that line stands behind
    // both errors.
    panel.finish();
  };
  for (const bool quiet : {false, true}) {
    Capture out;
    {
      TerminalPanel panel(JobSettings{}, out.get(), {.quiet = quiet});
      flood(panel);
    }
    const std::string text = out.text();
    const std::string cut =
        "vurovaz: error: script 0009 is too long; it was cut after the last instruction that fit\n";
    const std::string error = "vurovaz: error: cannot write /out/qlrimg.pdb: disk full\n";
    // Quiet drops the 20 single warnings and also the line that sums up the other five.
    if (quiet) {
      EXPECT_EQ(text, cut + error);
      continue;
    }
    std::string expected;
    // Warnings 0 to 19 are written one by one; 20 to 24 only add to the count, 25 - 20 = 5.
    for (int i = 0; i < 20; ++i) {
      char line[128];
      std::snprintf(
          line, sizeof line,
          "vurovaz: warning: script %04d: picture p%d not found; the script shows no picture there\n", i, i);
      expected += line;
    }
    expected += cut;
    expected += error;
    expected += "vurovaz: warning: and 5 more pictures not found\n";
    EXPECT_EQ(text, expected);
  }
}

TEST(TerminalPanel, JapaneseLinesUseThePanelsTexts) {
  Capture out;
  {
    TerminalPanel panel(JobSettings{}, out.get(), {.language = Language::japanese});
    panel.report({.code = DiagCode::pictureInflate,
                  .archive = "Chr_c",
                  .picture = sj("Chr_c/祐美/通常"),
                  .detail = "incorrect header check"});
    panel.report({.code = DiagCode::catalogFull, .count = 53});
  }
  // The word for error is translated too, but the program name in front and zlib's own detail stay
  // as they are. Each message keeps to one line, its parts joined by a colon.
  EXPECT_EQ(out.text(),
            "vurovaz: エラー: 画像 Chr_c/祐美/通常: zlib:inflate error: incorrect header check\n"
            "vurovaz: エラー: 画像が多すぎます: 53 枚を読み込みませんでした\n");
}

TEST(TerminalPanel, ControlCharactersInGameTextAreShownAsEscapesAndInputsAreHandedOver) {
  Capture out;
  JobSettings chosen;
  chosen.gameFolder = "/game/";
  chosen.fileSet = kFileSetImagesOnly;
  TerminalPanel panel(chosen, out.get(), {});
  // A raw \r would send the cursor back over the line and \x1b would start a terminal sequence, so
  // each must come out as four visible characters. No progress was given, so the line starts at
  // 0.0%.
  panel.showStatus({.stage = Stage::picture, .index = 0, .count = 1, .picture = "a\rb\x1b"});
  EXPECT_EQ(out.text(), "  0.0%  picture 1/1 a\\x0db\\x1b\n");
  // Starts from default settings, so the two values below can only have come from the panel.
  JobSettings settings;
  panel.readInputs(settings);
  EXPECT_EQ(settings.gameFolder, "/game/");
  EXPECT_EQ(settings.fileSet, kFileSetImagesOnly);
}

}  // namespace
}  // namespace vurovaz::cli

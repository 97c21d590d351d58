/*
 * Checks the texts the command line shows by calling the text functions directly, without running
 * the program or touching a file. The language is picked from locale variables through a lookup
 * the test supplies; diagnostics, progress stages and run outcomes built by hand are then turned
 * into text and compared as whole strings. What the summary asks about files, whether one exists
 * and how large it is, is answered by small fixed functions, so results do not depend on the
 * machine. The tests share no changing state and can run in any order.
 */
#include "diagnostic_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/cp932.h"

namespace vurovaz::cli {
namespace {

using test::sj;

// The first variable that is set and not empty decides alone, in the order LC_ALL, LC_MESSAGES,
// LANG: with LC_MESSAGES=C a Japanese LANG is no longer looked at. The row with jv_ID makes sure
// that a leading "j" is not enough for Japanese.
TEST(MessageLanguage, TheLocaleVariablesInTheCLibrarysOrder) {
  const struct {
    std::map<std::string, std::string> environment;
    Language language;
  } cases[] = {
      {{}, Language::english},
      {{{"LANG", "ja_JP.UTF-8"}}, Language::japanese},
      {{{"LANG", "ja"}}, Language::japanese},
      {{{"LANG", "en_US.UTF-8"}}, Language::english},
      {{{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "C"}}, Language::japanese},
      {{{"LC_MESSAGES", "C"}, {"LANG", "ja_JP.UTF-8"}}, Language::english},
      {{{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::english},
      {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "C"}}, Language::japanese},
      {{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, Language::japanese},  // empty counts as unset
      {{{"LANG", "jv_ID"}}, Language::english},
  };
  for (const auto& c : cases) {
    // Takes the place of getenv and answers like it: nullptr for a variable that is not set, an
    // empty string for one set to nothing. The pointers lead into the row's own map, which
    // outlives the call.
    const Language language = languageFromEnvironment([&](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    });
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(language, c.language) << described;
  }
  EXPECT_EQ(languageNamed("ja"), Language::japanese);
  EXPECT_EQ(languageNamed("en"), Language::english);
  // An unknown name gives no value instead of falling back to English, so a caller can refuse it.
  EXPECT_FALSE(languageNamed("de").has_value());
}

// Every code that reaches a line has its words in both languages with every argument filled in;
// the notes are left to the summary line, but for the wait for the output folder, told as it begins.
TEST(DiagnosticText, EveryCodeHasItsLineInBothLanguages) {
  // Every argument is filled, since the loop below gives the same set to all codes, whichever of
  // them a line uses. For modeRefused, count is the mode's code and not a quantity.
  const Diagnostic arguments{.archive = "Chr_c",
                             .picture = "Chr_c/x",
                             .script = 7,
                             .path = "/g/f",
                             .systemError = 2,
                             .detail = "d",
                             .count = 0x10};
  for (const DiagCode code : kAllDiagCodes) {
    Diagnostic d = arguments;
    d.code = code;
    for (const Language language : {Language::english, Language::japanese}) {
      const auto text = diagnosticText(d, language);
      // Such a note must have no text in either language. The check comes first because the
      // assertions below need a text to look into.
      if (severityOf(code) == Severity::note && code != DiagCode::waitingForOutput) {
        EXPECT_FALSE(text.has_value()) << int(code);
        continue;
      }
      ASSERT_TRUE(text.has_value()) << int(code);
      EXPECT_FALSE(text->empty()) << int(code);
      // A brace still in the line would be a placeholder that no argument filled.
      EXPECT_EQ(text->find('{'), std::string::npos) << *text;
      // One diagnostic is one line; a line feed inside would split it in two on the terminal.
      EXPECT_EQ(text->find('\n'), std::string::npos) << *text;
    }
  }
}

// The rows also fix the small formats: script 110 is shown with four digits as 0110, system error
// 13 as its message, and the folder "/home/u/typo/" without its last slash.
TEST(DiagnosticText, ContextOfEachKindOfFailure) {
  const struct {
    Diagnostic diagnostic;
    const char* english;
    // nullptr where only the English line is checked.
    const char* japanese;
  } cases[] = {
      {{.code = DiagCode::pictureNotFound, .picture = sj("祐美・制服/笑顔"), .script = 110},
       "script 0110: picture 祐美・制服/笑顔 not found; the script shows no picture there",
       "スクリプト0110: 画像 祐美・制服/笑顔 が見つかりません; そこでは画像を表示しません"},
      {{.code = DiagCode::pictureInflate,
        .archive = "Back_c",
        .picture = sj("Back_c/背景/bg0188"),
        .detail = "unexpected end of file"},
       "picture Back_c/背景/bg0188: zlib inflate error: unexpected end of file",
       "画像 Back_c/背景/bg0188: zlib:inflate error: unexpected end of file"},
      {{.code = DiagCode::scenarioUnreadable, .path = "/g/system/text_data.wbc", .systemError = 13},
       "cannot read /g/system/text_data.wbc: Permission denied",
       nullptr},
      {{.code = DiagCode::modeRefused, .count = 0xC0},
       "mode 240x320-4bpp (0xC0) is not supported yet",
       "240x320-4bpp (0xC0): まだ未対応です: すまぬ"},
      {{.code = DiagCode::noGameData,
        .path = "/home/u/typo/",
        .detail = "Image/Back_c.pcd, system/text_data.wbc"},
       "no game data in /home/u/typo: none of Image/Back_c.pcd, system/text_data.wbc is there",
       "/home/u/typo にゲームのデータが見つかりません (Image/Back_c.pcd, system/text_data.wbc "
       "のどれもありません)"},
      // Game text is shown, never obeyed: a control character in a name becomes an escape.
      {{.code = DiagCode::pictureNotFound, .picture = "a\x1b[2Jb", .script = 1},
       "script 0001: picture a\\x1b[2Jb not found; the script shows no picture there",
       nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(diagnosticText(c.diagnostic, Language::english), c.english);
    // A null pointer must not reach the comparison, which would read it as a C string.
    if (c.japanese != nullptr) {
      EXPECT_EQ(diagnosticText(c.diagnostic, Language::japanese), c.japanese);
    }
  }
  // Missing pictures have a line of their own for the rest, while damaged archives get the general
  // wording.
  EXPECT_EQ(moreText(DiagCode::pictureNotFound, 181, Language::english), "and 181 more pictures not found");
  EXPECT_EQ(moreText(DiagCode::archiveDamaged, 3, Language::english), "and 3 more warnings like these");
}

TEST(StatusText, TheStageInWords) {
  // The index counts from 0 and the text from 1, so index 11 of 60 reads 12/60. The script's own
  // number, 250, is not shown.
  EXPECT_EQ(statusText({.stage = Stage::script, .index = 11, .count = 60, .script = 250}, Language::english),
            "scenario 12/60");
  EXPECT_EQ(
      statusText({.stage = Stage::picture, .index = 36, .count = 174, .picture = sj("Back_c/背景/bg0188")},
                 Language::english),
      "picture 37/174 Back_c/背景/bg0188");
  // While writing there is no count to show; the database alone decides which file name appears.
  EXPECT_EQ(statusText({.stage = Stage::writing, .database = Database::images}, Language::japanese),
            "qlrimg.pdb を書き出しています");
}

// No earlier database exists, so the summary has nothing to call left unchanged.
bool noFiles(const std::string&) { return false; }
// An earlier database exists under every name, so one that was not written is reported as left
// unchanged.
bool everyFile(const std::string&) { return true; }
// 1992294 / 1048576 is just under 1.9, so the expected "1.9 MiB" also shows that the size is
// rounded: cut off after one decimal it would read 1.8.
std::uint64_t twoMebibytes(const std::string&) { return 1992294; }  // 1.9 MiB

// The parts come in a fixed order, joined by semicolons: what was written, what is incomplete,
// what was not written, and the warnings last. A part with nothing to say is left out, as with no
// warnings at all.
TEST(SummaryLine, SaysWhatWasWrittenAndWhatWasNot) {
  DatabaseOutcome images{.written = true, .path = "out/qlrimg.pdb", .records = 174};
  DatabaseOutcome scenario{.written = true, .path = "out/qlrscn.pdb", .records = 60};
  DatabaseOutcome failedImages{
      .failure = Diagnostic{.code = DiagCode::pictureInflate, .picture = "Back_c/b", .detail = "oops"}};
  const JobSettings all{.outputFolder = "out"};
  // A database that was not asked for is not mentioned, not even as not written.
  const JobSettings scenarioOnly{.outputFolder = "out", .fileSet = kFileSetScenarioOnly};
  const struct {
    const char* what;
    RunOutcome outcome;
    // A reference to one of the two settings above, which must therefore outlive the table.
    const JobSettings& settings;
    Language language;
    SummaryFiles files;
    const char* line;
    // Empty for most rows. Its diagnostics were already counted as warnings and are taken off
    // again: 9 warnings less 5 leaves "4 warnings", and 1 less 1 leaves no warning part at all.
    PartsMissing missing{};
  } cases[] = {
      {"both written",
       {.warnings = 11, .images = images, .scenario = scenario},
       all,
       Language::english,
       {noFiles, twoMebibytes},
       "wrote out/qlrimg.pdb (174 pictures, 1.9 MiB) and out/qlrscn.pdb (60 scripts); 11 warnings"},
      {"one warning, one file asked for",
       {.warnings = 1, .scenario = scenario},
       scenarioOnly,
       Language::english,
       {noFiles, twoMebibytes},
       "wrote out/qlrscn.pdb (60 scripts); 1 warning"},
      {"images failed over an earlier file",
       {.errors = 1, .images = failedImages, .scenario = scenario},
       all,
       Language::english,
       {everyFile, twoMebibytes},
       "wrote out/qlrscn.pdb (60 scripts); qlrimg.pdb not written (see the error above); existing file left "
       "unchanged"},
      {"a failed write says where and why",
       {.errors = 1,
        .scenario = {.failure = Diagnostic{.code = DiagCode::scenarioNotWritten,
                                           .path = "out/qlrscn.pdb",
                                           .detail = "cannot create a temporary file: Permission denied"}}},
       scenarioOnly,
       Language::japanese,
       {noFiles, twoMebibytes},
       "qlrscn.pdb を作成しませんでした (理由は上のエラーのとおり)"},
      {"cancelled before anything was written",
       {.cancelled = true},
       all,
       Language::english,
       {noFiles, twoMebibytes},
       "cancelled; qlrimg.pdb not written; qlrscn.pdb not written"},
      {"Japanese",
       {.warnings = 2, .images = images, .scenario = DatabaseOutcome{}},
       all,
       Language::japanese,
       {everyFile, twoMebibytes},
       "out/qlrimg.pdb (画像 174 枚, 1.9 MiB) を書き出しました; qlrscn.pdb を作成しませんでした; "
       "既存のファイルはそのままです; 警告 2 件"},
      // The parts left out are counted by the job as warnings and told as what is missing.
      {"written from part of the game",
       {.warnings = 9, .images = images, .scenario = scenario},
       all,
       Language::english,
       {noFiles, twoMebibytes},
       "wrote out/qlrimg.pdb (174 pictures, 1.9 MiB) and out/qlrscn.pdb (60 scripts); incomplete: 3 picture "
       "archives not read, 79 pictures past the 2047 the image database holds left out, 1 script cut short; "
       "4 warnings",
       {.archivesNotRead = 3, .picturesLeftOut = 79, .scriptsCut = 1, .diagnostics = 5}},
      {"written from part of the game, in Japanese",
       {.warnings = 1, .scenario = scenario},
       scenarioOnly,
       Language::japanese,
       {noFiles, twoMebibytes},
       "out/qlrscn.pdb (スクリプト 60 本) を書き出しました; 不完全: 画像アーカイブ 1 "
       "個は壊れた所までしか読めません"
       "でした",
       {.archivesDamaged = 1, .diagnostics = 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(summaryLine(c.outcome, c.settings, c.language, c.files, c.missing), c.line) << c.what;
}

}  // namespace
}  // namespace vurovaz::cli

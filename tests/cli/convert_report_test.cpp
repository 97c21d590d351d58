// What `vurovaz convert` tells and leaves behind, case by case, through the built program: the
// lines it prints in English and in Japanese, its exit status, and the databases in the output
// folder, where an earlier database must survive byte for byte whenever nothing may be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gamewriter/sample_game.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;

// Planted before each run, in the same order as kDatabases: index 0 is the images, index 1 the
// scenario. The two texts differ, so one file landing in the other's place would be noticed.
constexpr const char* kEarlier[] = {"an earlier qlrimg.pdb", "an earlier qlrscn.pdb"};
constexpr const char* kDatabases[] = {"qlrimg.pdb", "qlrscn.pdb"};
// Expected lines are compared whole, so the order of the names and the separators between them
// count too.
constexpr const char* kLookedFor =
    "Image/Back_c.pcd, Image/Event_c.pcd, Image/Chr_c.pcd, Image/sys_c.pcd, system/text_data.wbc";

// What a run leaves of one database.
enum class Left { written, earlier, blocked };  // blocked: a folder stands in its place

// One row of the table: how the sample game is changed, what is run, and what must be printed and
// left behind. Texts may hold {game}, {out} and {root}, since the real folder is known only once a
// run has made it.
struct Case {
  const char* name;
  // May be empty, in which case the sample game is converted as it is.
  std::function<void(const fs::path& game)> makeGame;  // the game folder holds the sample game before
  std::string args;                                    // after "convert"; {game} and {out} are replaced
  // Expected of both the English and the Japanese run. In the table, 2 goes with a game folder
  // that is refused, 1 with a run that failed or is incomplete, and 0 with success, warnings
  // included unless --strict is given.
  int status;
  std::vector<std::string> english;   // lines the run prints, each whole
  std::vector<std::string> japanese;  // the same run under a Japanese locale; empty: not run
  // What must be found in the output folder afterwards, the same for both languages.
  Left images;
  Left scenario;
  bool onlyThoseLines = false;  // stderr is the English lines and nothing else
  // Used for the English run only; the Japanese run sets its own LANG.
  std::string env = "";
};

// Makes the missing parent folders too, which is how the output folder comes to exist. Binary mode
// keeps the bytes as given, as the later comparison needs.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Fills in the folders of one run, in the arguments as well as in the expected lines: with the
// root /tmp/r, "{game}/Image" becomes "/tmp/r/game/Image".
[[nodiscard]] std::string replaced(std::string text, const fs::path& root) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{game}", (root / "game").string()},
                                   {"{out}", (root / "out").string()},
                                   {"{root}", root.string()}}) {
    // The search starts from the front again after each replacement, so a value must not contain
    // its own key or the loop would not end.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

// Splits at line feeds and drops them. "a\nb\n" gives "a" and "b" with no empty line at the end,
// an empty line in the middle is kept, and a last line without a line feed counts as well.
[[nodiscard]] std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    // find gives npos for a last line without a line feed; min turns that into the end of the
    // text, and start then moves past it and ends the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Progress lines of a run off a terminal: "%6s  stage".
[[nodiscard]] bool isProgressLine(const std::string& line) {
  const auto percent = line.find("%  ");
  // Only blanks, digits and dots may stand before the percent sign, and at most six of them. "
  // 50.0%  reading" has the sign at index 5 and passes, while a message with a percentage further
  // on has letters first and does not.
  return percent != std::string::npos && percent <= 6 && line.find_first_not_of(" 0123456789.") == percent;
}

void removeArchive(const fs::path& game, const char* archive) {
  fs::remove(game / "Image" / (std::string(archive) + ".pcd"));
}

// The sample game without its first background: the scripts that show it are warned about, and
// nothing of the game is left unread.
void withoutOnePicture(const fs::path& game) {
  // Written over the sample that runCase has already put in the folder. A failed ASSERT leaves
  // only this function: runCase goes on, but the test is marked as failed.
  gamewriter::SampleGame sample = gamewriter::sampleGame();
  sample.pictures.erase(sample.pictures.begin());
  ASSERT_TRUE(gamewriter::writeSampleGame(game, sample));
}

// The sample game as a copy from a CD may hold it: folders and files in other letter cases.
void renamedToOtherCases(const fs::path& game) {
  // The folder is renamed before the file in it, because the second path already uses the new
  // folder name. Chr_c.pcd keeps its own name, so its note differs in the folder alone.
  fs::rename(game / "Image", game / "image");
  fs::rename(game / "image" / "Back_c.pcd", game / "image" / "back_c.pcd");
  fs::rename(game / "system", game / "SYSTEM");
  fs::rename(game / "SYSTEM" / "text_data.wbc", game / "SYSTEM" / "TEXT_DATA.WBC");
}

// The table is built by a function, since its texts are put together at run time. Each name also
// becomes a test name, so names must still differ once everything but letters and digits is
// dropped.
std::vector<Case> cases() {
  // Shared by the two cases with the mistyped folder. {root} stays in the text here and is filled
  // in by runCase.
  const std::string typo = "no game data in {root}/gmae: none of " + std::string(kLookedFor) + " is there";
  return {
      {"the sample game",
       nullptr,
       "--game {game} --out {out}",
       0,
       {"wrote {out}/qlrimg.pdb (26 pictures, 43.6 KiB) and {out}/qlrscn.pdb (6 scripts)"},
       {"{out}/qlrimg.pdb (画像 26 枚, 43.6 KiB) と {out}/qlrscn.pdb (スクリプト 6 本) を書き出しました"},
       Left::written,
       Left::written},
      {"quiet: the summary line alone",
       nullptr,
       "--game {game} --out {out} --files images --quiet",
       0,
       {"wrote {out}/qlrimg.pdb (26 pictures, 43.6 KiB)"},
       {},
       Left::written,
       Left::earlier,
       true},
      {"the path of quillmer2.exe means its folder",
       [](const fs::path& game) { writeText(game / "quillmer2.exe", "MZ"); },
       "--game {game}/quillmer2.exe --out {out} --files scenario",
       0,
       {"wrote {out}/qlrscn.pdb (6 scripts)"},
       {},
       Left::earlier,
       Left::written},
      {"a mistyped game folder",
       nullptr,
       "--game {root}/gmae --out {out}",
       2,
       {"vurovaz: error: " + typo},
       {"vurovaz: エラー: {root}/gmae にゲームのデータが見つかりません (" + std::string(kLookedFor) +
        " のどれもありません)"},
       Left::earlier,
       Left::earlier,
       true},
      {"--lang en over a Japanese locale",
       nullptr,
       "--game {root}/gmae --out {out} --lang en",
       2,
       {"vurovaz: error: " + typo},
       {},
       Left::earlier,
       Left::earlier,
       true,
       "LANG=ja_JP.UTF-8"},
      {"the game's Image folder",
       nullptr,
       "--game {game}/Image --out {out}",
       2,
       {"vurovaz: error: no game data in {game}/Image: none of " + std::string(kLookedFor) + " is there",
        "vurovaz: note: {game} holds the game's data; did you mean --game {game}?"},
       {"vurovaz: 注意: {game} にはゲームのデータがあります; --game {game} ではありませんか"},
       Left::earlier,
       Left::earlier},
      {"a file for the game folder",
       nullptr,
       "--game {game}/system/text_data.wbc --out {out}",
       2,
       {"vurovaz: error: no game data in {game}/system/text_data.wbc: none of " + std::string(kLookedFor) +
        " is there"},
       {},
       Left::earlier,
       Left::earlier},
      {"no picture archive",
       [](const fs::path& game) { fs::remove_all(game / "Image"); },
       "--game {game} --out {out}",
       1,
       {"vurovaz: error: cannot read {game}/Image/Back_c.pcd: No such file or directory; its pictures are "
        "left out",
        "vurovaz: error: cannot read {game}/Image/sys_c.pcd: No such file or directory; its pictures are "
        "left out",
        "vurovaz: warning: script 0140 (record 4): picture 背景/教室２ not found; the script shows no "
        "picture there",
        "vurovaz: error: no pictures found in {game}/Image",
        "wrote {out}/qlrscn.pdb (6 scripts); incomplete: 4 picture archives not read; qlrimg.pdb not written "
        "(see the error above); existing file left unchanged; 20 warnings"},
       {"vurovaz: 警告: スクリプト0140 (レコード 4): 画像 背景/教室２ が見つかりません; "
        "そこでは画像を表示しません",
        "vurovaz: エラー: {game}/Image に画像が見つかりません",
        "{out}/qlrscn.pdb (スクリプト 6 本) を書き出しました; 不完全: 画像アーカイブ 4 "
        "個を読み込めませんでした; "
        "qlrimg.pdb を作成しませんでした (理由は上のエラーのとおり); 既存のファイルはそのままです; 警告 20 "
        "件"},
       Left::earlier,
       Left::written},
      {"a picture cut short names its archive and picture, and the summary does not repeat it",
       [](const fs::path& game) {
         // Cutting the end leaves an archive that is still there to open. The failure comes only
         // when one of its pictures is inflated, so the expected error names that picture and does
         // not call the archive unreadable.
         const fs::path back = game / "Image" / "Back_c.pcd";
         fs::resize_file(back, fs::file_size(back) - 100);
       },
       "--game {game} --out {out}",
       1,
       {"vurovaz: error: picture Back_c/背景/祐美部屋: zlib inflate error: unexpected end of file",
        "wrote {out}/qlrscn.pdb (6 scripts); qlrimg.pdb not written (see the error above); existing file "
        "left "
        "unchanged"},
       {"vurovaz: エラー: 画像 Back_c/背景/祐美部屋: zlib:inflate error: unexpected end of file"},
       Left::earlier,
       Left::written},
      // Found before anything is read: the broken game's archives are never reached.
      {"a database that cannot be written fails the run before the work",
       [](const fs::path& game) { fs::remove(game / "Image" / "Back_c.pcd"); },
       "--game {game} --out {out}",
       1,
       {"vurovaz: error: cannot write {out}/qlrimg.pdb: is not a regular file",
        "qlrimg.pdb not written (see the error above); qlrscn.pdb not written; existing file left unchanged"},
       {"vurovaz: エラー: qlrimg.pdbの作成に失敗しました: {out}/qlrimg.pdb: is not a regular file"},
       Left::blocked,
       Left::earlier,
       true},
      {"archives that cannot be read fail the run, though the rest is converted",
       [](const fs::path& game) {
         // A larger game, so that there are more missing pictures than are told one by one: of 86
         // warnings, 66 are folded into the "and 66 more" line, which leaves 20 outside it.
         ASSERT_TRUE(gamewriter::writeSampleGame(game, {.pictures = 160, .scripts = 80}));
         removeArchive(game, "Back_c");
         removeArchive(game, "Event_c");
       },
       "--game {game} --out {out} --files scenario",
       1,
       {"vurovaz: error: cannot read {game}/Image/Back_c.pcd: No such file or directory; its pictures are "
        "left out",
        "vurovaz: warning: and 66 more pictures not found",
        "wrote {out}/qlrscn.pdb (80 scripts); incomplete: 2 picture archives not read; 86 warnings"},
       {"vurovaz: 警告: ほかに 66 枚の画像が見つかりません",
        "{out}/qlrscn.pdb (スクリプト 80 本) を書き出しました; 不完全: 画像アーカイブ 2 "
        "個を読み込めませんでした; "
        "警告 86 件"},
       Left::earlier,
       Left::written},
      {"game files in another letter case are found, each named in a note",
       renamedToOtherCases,
       "--game {game} --out {out}",
       0,
       {"vurovaz: note: reading {game}/Image/Back_c.pcd as {game}/image/back_c.pcd (another letter case)",
        "vurovaz: note: reading {game}/system/text_data.wbc as {game}/SYSTEM/TEXT_DATA.WBC (another letter "
        "case)",
        "wrote {out}/qlrimg.pdb (26 pictures, 43.6 KiB) and {out}/qlrscn.pdb (6 scripts)"},
       {"vurovaz: 注意: {game}/Image/Chr_c.pcd を {game}/image/Chr_c.pcd として読みます "
        "(大文字と小文字の違い)"},
       Left::written,
       Left::written},
      {"two names that differ only in letter case are refused by name",
       [](const fs::path& game) {
         // The copy gives two names for Back_c.pcd in one folder, which needs a file system that
         // tells letter cases apart.
         renamedToOtherCases(game);
         fs::copy_file(game / "image" / "back_c.pcd", game / "image" / "BACK_C.PCD");
       },
       "--game {game} --out {out}",
       2,
       {"vurovaz: error: {game}/Image/Back_c.pcd has names that differ only in letter case "
        "({game}/image/BACK_C.PCD, {game}/image/back_c.pcd); it cannot be told which to read: rename all but "
        "one"},
       {"vurovaz: エラー: {game}/Image/Back_c.pcd に当たる名前が大文字と小文字の違いだけで複数あります "
        "({game}/image/BACK_C.PCD, {game}/image/back_c.pcd); "
        "どれを読むか決められないので、一つを残して名前を変え"
        "て下さい"},
       Left::earlier,
       Left::earlier},
      {"warnings alone leave the status 0; mode names in any case",
       withoutOnePicture,
       "--game {game} --out {out} --files scenario --mode 320X320-8BPP",
       0,
       {"vurovaz: warning: script 0140 (record 4): picture 背景/教室２ not found; the script shows no "
        "picture there",
        "wrote {out}/qlrscn.pdb (6 scripts); 1 warning"},
       {},
       Left::earlier,
       Left::written},
      {"--strict makes warnings fail the run; hex codes in any case",
       withoutOnePicture,
       "--game {game} --out {out} --files scenario --strict --mode 0X90",
       1,
       {"wrote {out}/qlrscn.pdb (6 scripts); 1 warning"},
       {},
       Left::earlier,
       Left::written},
  };
}

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Holds no state of its own: it only ties the tests to Case as their parameter.
class ConvertReport : public testing::TestWithParam<Case> {};

// One run in a fresh folder: the sample game (changed as the case says), an output folder
// holding earlier databases (one of them a folder where the case cannot write it), the program.
void runCase(const Case& c, const std::vector<std::string>& expected, const std::string& env) {
  // Every call has its own root, so the Japanese run starts from the planted files again and not
  // from what the English run left.
  test::TempDir root;
  const fs::path game = root / "game";
  const fs::path out = root / "out";
  ASSERT_TRUE(gamewriter::writeSampleGame(game));
  // Comes after the sample is written, because the changes remove, cut or rename files that must
  // already be there.
  if (c.makeGame) c.makeGame(game);
  // A case can block only qlrimg.pdb, index 0. The scenario database starts as an earlier file in
  // every case.
  for (std::size_t i = 0; i < 2; ++i) {
    if (c.images == Left::blocked && i == 0) {
      // A folder under the database's name cannot be opened for writing as a file, whatever rights
      // the user running the tests has.
      fs::create_directories(out / kDatabases[i]);
    } else {
      writeText(out / kDatabases[i], kEarlier[i]);
    }
  }

  const test::ProgramRun run = test::runProgram(VUROVAZ_EXE, "convert " + replaced(c.args, root.path()), env);
  EXPECT_EQ(run.status, c.status) << run.err;
  // Everything convert says goes to standard error, the summary line included.
  EXPECT_TRUE(run.out.empty()) << run.out;
  const std::vector<std::string> lines = linesOf(run.err);
  // Each expected line must equal some printed line as a whole. Order and further lines are not
  // checked here, so a case may list just the lines it is about.
  for (const std::string& line : expected) {
    const std::string wanted = replaced(line, root.path());
    EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted << "\nin:\n" << run.err;
  }
  // Only the English list is complete, so the exact comparison, with order and count, is left out
  // for the Japanese run: the case of the database that cannot be written lists two lines in
  // English and one in Japanese.
  if (c.onlyThoseLines && expected == c.english) {
    std::vector<std::string> all;
    for (const std::string& line : expected) all.push_back(replaced(line, root.path()));
    EXPECT_EQ(lines, all);
  }
  // One line at each of 0, 10, 20 and so on up to 100 percent makes 11.
  EXPECT_LE(std::count_if(lines.begin(), lines.end(), isProgressLine), 11) << "at most one a tenth";

  const Left left[] = {c.images, c.scenario};
  for (std::size_t i = 0; i < 2; ++i) {
    // Handled before the read below, since a folder has no bytes to read. The same label in the
    // switch is there only to name every value of the enum.
    if (left[i] == Left::blocked) {
      EXPECT_TRUE(fs::is_directory(out / kDatabases[i])) << kDatabases[i];
      continue;
    }
    const std::string bytes = test::readFileBytes(out / kDatabases[i]);
    switch (left[i]) {
      case Left::written:
        // The planted texts are 21 bytes long, so the size alone already rules out an untouched
        // file; the comparison after it says so outright.
        EXPECT_GT(bytes.size(), 78u) << kDatabases[i];
        EXPECT_NE(bytes, kEarlier[i]) << kDatabases[i];
        break;
      case Left::earlier:
        EXPECT_EQ(bytes, kEarlier[i]) << kDatabases[i] << " must be left as it was";
        break;
      case Left::blocked:
        break;
    }
  }
  // Both names were there before the run, so the list must be exactly these two after a failed run
  // as well. It is sorted because a folder is listed in no set order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"qlrimg.pdb", "qlrscn.pdb"})) << "no temporary file is left";
}

// Each language runs in its own block, so a failure message carries that language's trace only. An
// ASSERT that fails inside runCase returns from there, and the second language is still run.
TEST_P(ConvertReport, LinesStatusAndFilesLeft) {
  const Case& c = GetParam();
  {
    SCOPED_TRACE("English");
    runCase(c, c.english, c.env);
  }
  if (!c.japanese.empty()) {
    SCOPED_TRACE("Japanese");
    runCase(c, c.japanese, "LANG=ja_JP.UTF-8");
  }
}

// GoogleTest allows only letters, digits and underscores in these names, so the rest is dropped:
// "quiet: the summary line alone" becomes "quietthesummarylinealone". The cast matters because
// isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertReport, testing::ValuesIn(cases()), [](const auto& info) {
  std::string name;
  for (const char ch : std::string(info.param.name))
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return name;
});

}  // namespace
}  // namespace vurovaz

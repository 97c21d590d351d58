// The command line's surface as a user meets it, through the built program: help, unknown
// commands, --mode, --jobs, --out and make-sample. Every case runs in a fresh folder holding an
// existing database, a folder with a file in it and a plain file; none of them may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/vector_level.h"
#include "gamewriter/sample_game.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Outcome = test::ProgramRun;
namespace fs = std::filesystem;

// In a case's arguments {dir} is the case's folder and {game} the sample game's, both quoted;
// in its expected lines they stand for the plain paths.
struct Case {
  // Names the case in failure traces. The tables use designated initializers, which must follow
  // the order of these members; a new member therefore needs a place that fits the existing cases,
  // and a default so that they can leave it out.
  const char* what = "";
  std::string args{};
  // Compared in every case, so a case that leaves it out demands success.
  int status = 0;
  // Other lines may stand between these, but each must match a whole line. An empty list checks
  // nothing, so it does not mean that the output is empty.
  std::vector<std::string> outLines{};  // lines that standard output holds, in this order
  std::vector<std::string> errLines{};  // the same for standard error
  std::vector<std::string> made{};      // files under {dir} that the run leaves
  std::vector<std::string> notMade{};   // files or folders under {dir} that it must not leave
  // Searched for as a plain substring, without replacing {dir} or {game}; null skips the check.
  const char* errNever = nullptr;       // text standard error must not hold
  // Handed to the shell as written: {dir} and {game} are not replaced here.
  std::string env{};                    // NAME=value assignments for the run
};

// Matched as whole lines, so the column spacing counts as well. The refused modes belong to the
// list too, since the program knows them and turns them down later than an unknown mode.
const std::vector<std::string> kModeLines = {
    "  160x160-4bpp    0x00",
    "  160x160-8bpp    0x10  (default)",
    "  160x160-16bpp   0x20",
    "  320x320-4bpp    0x80",
    "  320x320-8bpp    0x90",
    "  320x320-16bpp   0xA0  (refused: not supported yet)",
    "  240x320-4bpp    0xC0  (refused: not supported yet)",
};

[[nodiscard]] std::vector<std::string> withModes(std::string first) {
  std::vector<std::string> lines{std::move(first)};
  lines.insert(lines.end(), kModeLines.begin(), kModeLines.end());
  return lines;
}

[[nodiscard]] std::string replaced(std::string text, const std::string& key, const std::string& value) {
  // The search goes on behind the inserted value, so a value that contains the key is not expanded
  // again; replacing "a" with "aa" would otherwise never end. The key must not be empty, as an
  // empty key is found at every position.
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

[[nodiscard]] std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline and also yields a last line that has none. A carriage return stays
  // in its line and would make a comparison fail.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether every expected line is a whole line of text, in the expected order.
[[nodiscard]] bool holdsLinesInOrder(const std::string& text, const std::vector<std::string>& expected) {
  const std::vector<std::string> lines = linesOf(text);
  auto next = lines.begin();
  for (const auto& line : expected) {
    // Searching from the last match onward is what enforces the order. Against the lines A, B, C,
    // the expectation A, C holds, while C, A fails because the search for A starts behind C.
    next = std::find(next, lines.end(), line);
    if (next == lines.end()) return false;
    // Stepping past the match means that a line expected twice must also occur twice.
    ++next;
  }
  return true;
}

// Holds one sample game for the whole suite and a check() that plays a single case against it. The
// tests below are tables of cases fed to check(). Sharing the game is sound as long as cases
// merely read it: {game} is passed as the source of a conversion, and what a case writes belongs
// under {dir}.
class CommandLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = std::make_unique<test::TempDir>();
    ASSERT_TRUE(gamewriter::writeSampleGame(game_->path()));
  }
  // Gives up the folder when the suite ends rather than during the destruction of static objects
  // at program exit.
  static void TearDownTestSuite() { game_.reset(); }

  // Runs the case in a fresh folder and checks the status, the lines, the files left and that
  // the folder's existing files are unchanged.
  static void check(const Case& c) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    // Just these two folders are made. Cases that write to {dir}/new rely on its absence, to see
    // whether the program creates it.
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "full");
    // Each entry is also a target for some case: a database in the folder that refused conversions
    // name, a folder that is not empty for make-sample, and a plain file where a folder is wanted.
    const std::vector<std::pair<std::string, std::string>> existing = {
        {"out/qlrimg.pdb", "an existing database"}, {"full/keep.txt", "a user's file"}, {"file", "plain"}};
    // Each stream is a temporary that closes within its own loop step, so the files are complete
    // before the program starts.
    for (const auto& [name, bytes] : existing) std::ofstream(dir / name, std::ios::binary) << bytes;

    const std::string plainDir = dir.path().string();
    const std::string plainGame = game_->path().string();
    // Messages print paths without shell quoting, so expected lines get the plain form while the
    // arguments get the quoted one.
    const auto expanded = [&](const std::string& text) {
      return replaced(replaced(text, "{dir}", plainDir), "{game}", plainGame);
    };
    // A suffix may follow the placeholder: {dir}/out becomes a quoted path followed by plain /out,
    // which the shell joins into one word.
    const std::string args = replaced(replaced(c.args, "{dir}", test::shellQuoted(dir.path())), "{game}",
                                      test::shellQuoted(game_->path()));
    const Outcome run = test::runProgram(VUROVAZ_EXE, args, c.env);

    // The checks from here on are EXPECTs, so one run reports all that is wrong with a case, and
    // the cases after it still run.
    EXPECT_EQ(run.status, c.status) << run.err;
    std::vector<std::string> out, err;
    for (const auto& line : c.outLines) out.push_back(expanded(line));
    for (const auto& line : c.errLines) err.push_back(expanded(line));
    EXPECT_TRUE(holdsLinesInOrder(run.out, out)) << "standard output:\n" << run.out;
    EXPECT_TRUE(holdsLinesInOrder(run.err, err)) << "standard error:\n" << run.err;
    if (c.errNever) {
      EXPECT_EQ(run.err.find(c.errNever), std::string::npos) << run.err;
    }
    for (const auto& name : c.made) EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
    for (const auto& name : c.notMade) EXPECT_FALSE(fs::exists(dir / name)) << name;
    // Reads the files back after successful runs as well as refused ones, so a case must not be
    // written to replace one of them.
    for (const auto& [name, bytes] : existing) EXPECT_EQ(test::readFileBytes(dir / name), bytes) << name;
  }

  static std::unique_ptr<test::TempDir> game_;  // the sample game, written once for all cases
};

std::unique_ptr<test::TempDir> CommandLine::game_;

TEST_F(CommandLine, HelpAndCommands) {
  // An excerpt of the help, in its order; a new command or option can be added between these lines
  // without touching the test. Running without a command prints the same text to standard output
  // but ends with status 2, where help and --help end with 0.
  const std::vector<std::string> programHelp = {
      "Usage: vurovaz [OPTIONS] [COMMAND]",
      "Commands:",
      "  convert         Convert the game's data into qlrimg.pdb and qlrscn.pdb",
      "  make-sample     Write a small sample game in the game's own file formats",
      "  help            Show the help of the program or of one command",
      "  --game DIR    The game's installation folder (convert, catalog, preview and",
  };
  // Suggestions cover near spellings and also the start of a name: dump is nine letters short of
  // dump-scenario and still finds it. In the --mdoe case, the ban on 0x10 shows that the value
  // after an unknown option is not reported as a stray argument. The escape case has the shell's
  // printf turn \033 into the real byte, which must come back as the four visible characters \x1b.
  // The --lang ja case reaches the command itself, whose failure gives status 1.
  const Case cases[] = {
      {.what = "no command: the help, and nothing done", .args = "", .status = 2, .outLines = programHelp},
      {.what = "help", .args = "help", .status = 0, .outLines = programHelp},
      {.what = "--help", .args = "--help", .status = 0, .outLines = programHelp},
      {.what = "a command's help",
       .args = "help convert",
       .status = 0,
       .outLines = {"Usage: vurovaz convert [OPTIONS]"}},
      {.what = "the same through --help",
       .args = "convert --help",
       .status = 0,
       .outLines = {"Usage: vurovaz convert [OPTIONS]"}},
      {.what = "positionals in the usage line",
       .args = "help make-sample",
       .status = 0,
       .outLines = {"Usage: vurovaz make-sample [OPTIONS] DIR"}},
      {.what = "a typo",
       .args = "konvert --game {game}",
       .status = 2,
       .errLines = {"vurovaz: error: unknown command 'konvert'; did you mean 'convert'?"}},
      {.what = "two letters swapped",
       .args = "catalgo",
       .status = 2,
       .errLines = {"vurovaz: error: unknown command 'catalgo'; did you mean 'catalog'?"}},
      {.what = "the start of a name",
       .args = "dump",
       .status = 2,
       .errLines = {"vurovaz: error: unknown command 'dump'; did you mean 'dump-scenario'?"}},
      {.what = "nothing near",
       .args = "xyzzy",
       .status = 2,
       .errLines = {"vurovaz: error: unknown command 'xyzzy'; 'vurovaz help' lists the commands"},
       .errNever = "did you mean"},
      {.what = "a control character in a typed name is shown, not sent",
       .args = "\"$(printf 'kon\\033[2Jvert')\"",
       .status = 2,
       .errLines = {"vurovaz: error: unknown command 'kon\\x1b[2Jvert'; 'vurovaz help' lists the commands"},
       .errNever = "\033"},
      {.what = "help of a typo",
       .args = "help inpsect",
       .status = 2,
       .errLines = {"vurovaz: error: unknown command 'inpsect'; did you mean 'inspect'?"}},
      {.what = "an option error names the command's help",
       .args = "convert --game {game} --colour",
       .status = 2,
       .errLines =
           {"vurovaz: error: convert has no option --colour; 'vurovaz help convert' lists its options",
            "Run 'vurovaz help convert' for more information."}},
      {.what = "a mistyped option",
       .args = "convert --game {game} --mdoe 0x10",
       .status = 2,
       .errLines = {"vurovaz: error: convert has no option --mdoe; did you mean --mode?"},
       .errNever = "0x10"},
      {.what = "mistyped options with values, one far from any",
       .args = "preview x --out y --scael=2 --frobnicate",
       .status = 2,
       .errLines =
           {"vurovaz: error: preview has no option --scael; did you mean --scale?",
            "vurovaz: error: preview has no option --frobnicate; 'vurovaz help preview' lists its options"}},
      {.what = "an extra argument",
       .args = "inspect a.pdb b.pdb",
       .status = 2,
       .errLines = {"vurovaz: error: unexpected argument 'b.pdb': inspect takes FILE only"}},
      {.what = "a missing argument",
       .args = "inspect",
       .status = 2,
       .errLines = {"vurovaz: error: inspect needs FILE: the database file",
                    "Run 'vurovaz help inspect' for more information."}},
      {.what = "an option without its value",
       .args = "convert --game",
       .status = 2,
       .errLines = {"vurovaz: error: --game needs a value: DIR (the game's installation folder (default: "
                    "$VUROVAZ_GAME_DIR))"}},
      {.what = "a number out of range",
       .args = "preview x --out y --scale 9",
       .status = 2,
       .errLines = {"vurovaz: error: --scale: expected a whole number from 1 to 8, not '9'"}},
      {.what = "a negative number",
       .args = "convert --game {game} --jobs -1",
       .status = 2,
       .errLines = {"vurovaz: error: --jobs: expected a whole number, 0 or more, not '-1'"}},
      {.what = "a word not in the list",
       .args = "convert --game {game} --files pictures",
       .status = 2,
       .errLines = {"vurovaz: error: --files: expected one of all, scenario, images, not 'pictures'"}},
      {.what = "--lang after the command, for every command",
       .args = "check a b --lang ja",
       .status = 1,
       .errNever = "error:"},
      {.what = "a language it does not know",
       .args = "inspect x --lang de",
       .status = 2,
       .errLines = {"vurovaz: error: --lang: expected one of en, ja, not 'de'"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(CommandLine, ConvertOptions) {
  // The status tells the stages apart: a bad option, a refused mode or a folder without game data
  // gives 2, while an output folder that cannot be made gives 1. The notMade entries show that
  // those refusals come before the folder is created. For --jobs, 100 is lowered to 64 with a
  // note, 64 passes without a word, and --quiet drops the note but not the errors. The avx3 case
  // asks the library in the test process for the expected level, so its line suits the machine at
  // hand. The /proc case needs Linux, and its message names the first parent that failed.
  const Case cases[] = {
      {.what = "a mode that does not exist lists them all",
       .args = "convert --game {game} --out {dir}/out --mode 640x480",
       .status = 2,
       .errLines = withModes("vurovaz: error: --mode: unknown mode 640x480; the modes are:")},
      {.what = "an unlisted hex code lists them all",
       .args = "convert --game {game} --out {dir}/out --mode 0x30",
       .status = 2,
       .errLines = withModes("vurovaz: error: --mode: unknown mode 0x30; the modes are:")},
      {.what = "bare hex digits",
       .args = "convert --game {game} --out {dir}/out --mode 10",
       .status = 2,
       .errLines = {"vurovaz: error: --mode: unknown mode 10; a hex code needs 0x (did you mean 0x10?)"}},
      {.what = "a refused mode's bare code",
       .args = "convert --game {game} --out {dir}/out --mode c0",
       .status = 2,
       .errLines = {"vurovaz: error: --mode: unknown mode c0; a hex code needs 0x (did you mean 0xc0?)"}},
      {.what = "a refused mode is taken, and the job refuses it",
       .args = "convert --game {game} --out {dir}/new --mode 0xA0",
       .status = 2,
       .notMade = {"new"},
       .errNever = "unknown mode"},
      {.what = "no output folder is made for a game folder without game data",
       .args = "convert --game {dir}/full --out {dir}/new",
       .status = 2,
       .notMade = {"new"},
       .errNever = "created"},
      {.what = "a hex code with 0X, and --jobs capped",
       .args = "convert --game {game} --out {dir}/new --files scenario --mode 0X90 --jobs 100",
       .status = 0,
       .errLines = {"vurovaz: note: --jobs 100 is more than the conversion uses; using 64"},
       .made = {"new/qlrscn.pdb"},
       .notMade = {"new/qlrimg.pdb"}},
      {.what = "an empty --jobs is no number",
       .args = "convert --game {game} --out {dir}/new --jobs ''",
       .status = 2,
       .errLines = {"vurovaz: error: --jobs: expected a whole number, 0 or more, not ''"},
       .notMade = {"new"}},
      {.what = "an unknown vector level is warned of, and the run goes on",
       .args = "convert --game {game} --out {dir}/new --files scenario",
       .status = 0,
       .errLines =
           {"vurovaz: warning: VUROVAZ_VECTOR_LEVEL=avx3 is not a vector level (sse2, avx2 or avx512); "
            "using the processor's (" +
            std::string(vectorLevelName(vectorLevel())) + ")"},
       .made = {"new/qlrscn.pdb"},
       .env = "VUROVAZ_VECTOR_LEVEL=avx3"},
      {.what = "--jobs 64 is taken as it is",
       .args = "convert --game {game} --out {dir}/new --files scenario --jobs 64",
       .status = 0,
       .made = {"new/qlrscn.pdb"},
       .errNever = "--jobs"},
      {.what = "a missing output folder is made with its parents",
       .args = "convert --game {game} --out {dir}/new/deeper --files scenario",
       .status = 0,
       .errLines = {"vurovaz: note: created the output folder {dir}/new/deeper"},
       .made = {"new/deeper/qlrscn.pdb"}},
      {.what = "the output folder's note in Japanese",
       .args = "convert --game {game} --out {dir}/new/deeper --files scenario --lang ja",
       .status = 0,
       .errLines = {"vurovaz: 注意: 出力フォルダ {dir}/new/deeper を作成しました"},
       .made = {"new/deeper/qlrscn.pdb"}},
      {.what = "the output folder's error in Japanese (the reason as the C library has it)",
       .args = "convert --game {game} --out {dir}/file/sub --lang ja",
       .status = 1,
       .errNever = "cannot create"},
      {.what = "--quiet keeps the notes back, not the errors",
       .args = "convert --game {game} --out {dir}/new --files scenario --jobs 100 --quiet",
       .status = 0,
       .made = {"new/qlrscn.pdb"},
       .errNever = "note"},
      {.what = "an output folder under a plain file",
       .args = "convert --game {game} --out {dir}/file/sub",
       .status = 1,
       .errLines = {"vurovaz: error: cannot create the output folder {dir}/file/sub: Not a directory"}},
      {.what = "an output folder that is a plain file, said under --quiet too",
       .args = "convert --game {game} --out {dir}/file --quiet",
       .status = 1,
       .errLines = {"vurovaz: error: cannot create the output folder {dir}/file: Not a directory"}},
      {.what = "an output folder the system cannot make",
       .args = "convert --game {game} --out /proc/vurovaz-none/out",
       .status = 1,
       .errLines = {"vurovaz: error: cannot create the output folder /proc/vurovaz-none: No such file or "
                    "directory"}},
      {.what = "a control character in a mode",
       .args = "convert --game {game} --mode \"$(printf '8bpp\\r')\"",
       .status = 2,
       .errLines = withModes("vurovaz: error: --mode: unknown mode 8bpp\\x0d; the modes are:"),
       .errNever = "\r"},
      {.what = "an empty output folder name",
       .args = "convert --game {game} --out ''",
       .status = 2,
       .errLines = {"vurovaz: error: --out: the folder name is empty"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(CommandLine, MakeSample) {
  // The lower limits are the size of the standard set, 28 pictures and 6 scripts, and a smaller
  // number is refused before the folder exists. With 40 pictures the message says 38, because
  // convert leaves out 2 system pictures. The refusal of a folder with files in it must come
  // before any writing, so neither Image nor system may appear there. Under --force, it is check()
  // that proves keep.txt untouched.
  const Case cases[] = {
      {.what = "fewer pictures than the standard set",
       .args = "make-sample {dir}/game --pictures 3",
       .status = 2,
       .errLines = {"vurovaz: error: --pictures: expected a whole number from 28 to 2047, not '3'"},
       .notMade = {"game"}},
      {.what = "fewer scripts than the standard set",
       .args = "make-sample {dir}/game --scripts 2",
       .status = 2,
       .errLines = {"vurovaz: error: --scripts: expected a whole number from 6 to 1023, not '2'"},
       .notMade = {"game"}},
      {.what = "an option it does not know",
       .args = "make-sample {dir}/game --mode 0x10",
       .status = 2,
       .notMade = {"game"}},
      {.what = "a larger game",
       .args = "make-sample {dir}/game --pictures 40 --scripts 7",
       .status = 0,
       .outLines = {"Wrote a sample game of 38 pictures and 7 scripts to {dir}/game (its archives hold 40 "
                    "pictures; convert leaves out 2 system pictures, as it does the game's)"},
       .made = {"game/Image/Back_c.pcd", "game/system/text_data.wbc"}},
      {.what = "a folder with files in it",
       .args = "make-sample {dir}/full",
       .status = 1,
       .errLines = {"vurovaz: error: {dir}/full is not empty; --force writes the sample game into it"},
       .notMade = {"full/Image", "full/system"}},
      {.what = "--force writes into it, leaving other files",
       .args = "make-sample {dir}/full --force",
       .status = 0,
       .made = {"full/Image/Chr_c.pcd", "full/system/text_data.wbc"}},
      {.what = "a plain file",
       .args = "make-sample {dir}/file",
       .status = 1,
       .errLines = {"vurovaz: error: {dir}/file is not a folder"}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace vurovaz

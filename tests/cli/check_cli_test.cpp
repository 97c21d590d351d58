// What `vurovaz check` says of a pair, through the built program: what it checked without the
// game and what only --game tells, the problems it finds in a pair that does not belong
// together or that the handheld cannot hold, its cap on a flood of one kind, and --json.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gamewriter/sample_game.h"
#include "gamewriter/scenario_archive_writer.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;

std::string q(const fs::path& path) { return test::shellQuoted(path); }
ProgramRun vurovaz(const std::string& args, const std::string& env = "") {
  return test::runProgram(VUROVAZ_EXE, args, env);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A game written into dir/game and converted into dir; the conversion's run.
ProgramRun convertedGame(const fs::path& dir, const gamewriter::SampleGame& game) {
  EXPECT_TRUE(gamewriter::writeSampleGame(dir / "game", game));
  return vurovaz("convert --game " + q(dir / "game") + " --out " + q(dir) + " --lang en");
}

std::string pairOf(const fs::path& images, const fs::path& scenario) {
  return "check " + q(images / "qlrimg.pdb") + " " + q(scenario / "qlrscn.pdb");
}

// The sample game, and a bigger one whose scripts name pictures past the first one's.
class Check : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::TempDir();
    ASSERT_EQ(convertedGame(small(), gamewriter::sampleGame()).status, 0);
    ASSERT_EQ(convertedGame(big(), gamewriter::sampleGame({.pictures = 90, .scripts = 20})).status, 0);
    ASSERT_EQ(vurovaz("write-empty-db " + q(root_->path() / "empty.pdb")).status, 0);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static fs::path small() { return root_->path() / "small"; }
  static fs::path big() { return root_->path() / "big"; }

  static test::TempDir* root_;
};

test::TempDir* Check::root_ = nullptr;

TEST_F(Check, SaysWhatItCheckedAndWhatOnlyTheGameTells) {
  const struct {
    const char* what;
    std::string args;
    int status;
    std::vector<std::string> out;
    std::vector<std::string> notOut;
    std::string env = "";
  } cases[] = {
      {"without the game: the pair agrees with itself, nothing more is claimed",
       pairOf(small(), small()),
       0,
       {"Checked: every picture record decodes", "the pair agrees with itself",
        "check --game DIR compares it with the game", "No problems found."},
       {"ready", "Both databases are"}},
      {"in Japanese",
       pairOf(small(), small()),
       0,
       {"確認した事: ", "check --game DIR でゲームと比べます", "問題は見つかりませんでした。"},
       {"Checked", "No problems"},
       "LANG=ja_JP.UTF-8"},
      {"an empty image database is said to hold no pictures",
       "check " + q(root_->path() / "empty.pdb") + " " + q(small() / "qlrscn.pdb"),
       1,
       {"empty.pdb: the image database, no pictures, 80 bytes\n",
        "picture 2 (record 1) lies beyond the image database's 0 pictures"},
       {"records 0 to 0"}},
      {"with its game",
       pairOf(small(), small()) + " --game " + q(small() / "game"),
       0,
       {"Both databases are what this game converts to in mode 160x160-8bpp.", "No problems found."},
       {"Not checked"}},
      {"with a bigger game: what the pair lacks, by name",
       pairOf(small(), small()) + " --game " + q(big() / "game"),
       1,
       {"picture 27 (record 26) of the game, ", " is missing from the image database",
        "script 1190 (row 20, record 19) of the game is missing from the scenario database",
        "the image database was not made from this game in mode 160x160-8bpp"},
       {"No problems found"}},
  };
  for (const auto& c : cases) {
    const ProgramRun run = vurovaz(c.args, c.env);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
    for (const auto& part : c.out)
      EXPECT_NE(run.out.find(part), std::string::npos) << c.what << ": " << part << "\n" << run.out;
    for (const auto& part : c.notOut)
      EXPECT_EQ(run.out.find(part), std::string::npos) << c.what << ": " << part;
  }
}

// The scripts of the big game name pictures the small image database lacks: more than the cap
// of one kind, so the report shows 20 and counts the rest, while --json lists every one.
TEST_F(Check, AMixedPairIsFoundAndItsFloodCapped) {
  const std::string args = pairOf(small(), big());
  const ProgramRun text = vurovaz(args);
  const ProgramRun json = vurovaz(args + " --json");
  EXPECT_EQ(text.status, 1) << text.out;
  EXPECT_EQ(json.status, 1) << json.out;
  const auto document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["schema"], 1);
  EXPECT_EQ(document["command"], "check");
  EXPECT_EQ(document["ok"], false);
  EXPECT_EQ(document["compared_with_game"], false);
  EXPECT_EQ(document["images"]["pictures"], 26);
  EXPECT_EQ(document["scenario"]["scripts"], 20);
  std::size_t beyond = 0;
  for (const auto& problem : document["problems"]) beyond += problem["kind"] == "picture-beyond" ? 1 : 0;
  ASSERT_GT(beyond, 20u) << json.out;
  EXPECT_EQ(occurrences(text.out, "lies beyond the image database's 26 pictures"), 20u) << text.out;
  EXPECT_NE(text.out.find("  and " + std::to_string(beyond - 20) + " more like these (picture-beyond)\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(std::to_string(document["problems"].size()) + " problems:"), std::string::npos)
      << text.out;
}

// Pairs a conversion can write that the handheld cannot use, and pairs of two runs.
TEST(CheckPair, FlagsWhatTheHandheldCannotHoldAndPairsOfTwoRuns) {
  const auto everyScriptEmpty = [] {
    gamewriter::SampleGame game = gamewriter::sampleGame();
    for (auto& script : game.scripts) script.source.clear();
    return game;
  };
  const auto oneLongScript = [] {
    gamewriter::SampleGame game = gamewriter::sampleGame();
    gamewriter::ScriptSource source;
    for (int i = 0; i < 70; ++i) source.op(10).text(std::string(1000, 'x'));
    source.op(1);
    game.scripts.push_back({900, source.bytes()});
    return game;
  };
  const struct {
    const char* what;
    gamewriter::SampleGame game;
    std::function<void(const fs::path& dir)> change;  // of the converted pair
    int status;
    std::string out;  // "" when none
    std::string err;
  } cases[] = {
      {"every script record empty", everyScriptEmpty(), nullptr, 1,
       "scenario record 0 = script row 1: empty, as every script record is", ""},
      {"a script record past the handheld's limit", oneLongScript(), nullptr, 1,
       "scenario record 6 = script row 7: 70", "more than the 65534 the handheld holds in a record"},
      {"headers of two writers", gamewriter::sampleGame(),
       [](const fs::path& dir) {
         std::fstream file(dir / "qlrscn.pdb", std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(36);
         file.put(char(0xB0));  // the creation date's first byte
       },
       1, "the two files were not written by one run", ""},
      {"the scenario written after the images, as two runs do", gamewriter::sampleGame(),
       [](const fs::path& dir) {
         fs::last_write_time(dir / "qlrscn.pdb",
                             fs::last_write_time(dir / "qlrimg.pdb") + std::chrono::minutes(5));
       },
       0, "No problems found.", "vurovaz: note: qlrscn.pdb was written 300 s after qlrimg.pdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    (void)convertedGame(dir.path(), c.game);
    if (c.change) c.change(dir.path());
    const ProgramRun run = vurovaz(pairOf(dir.path(), dir.path()));
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.out), std::string::npos) << run.out;
    EXPECT_NE((run.out + run.err).find(c.err), std::string::npos) << run.out << run.err;
  }
}

// One rule for a game of more than 2047 pictures: convert writes the first 2047 and fails, check
// --game compares with those and reports the rest as missing, so both say status 1.
TEST(CheckPair, AGameOfMoreThan2047PicturesConvertsToItsFirst2047AndFailsTheSameWay) {
  test::TempDir dir;
  const ProgramRun converted = convertedGame(dir.path(), gamewriter::sampleGameOutline({.pictures = 2060}));
  EXPECT_EQ(converted.status, 1) << converted.err;
  EXPECT_NE(converted.err.find("(2047 pictures, "), std::string::npos) << converted.err;
  EXPECT_NE(converted.err.find("pictures past the 2047 the image database holds left out"), std::string::npos)
      << converted.err;
  const ProgramRun alone = vurovaz(pairOf(dir.path(), dir.path()));
  EXPECT_EQ(alone.status, 0) << alone.out;
  const ProgramRun withGame = vurovaz(pairOf(dir.path(), dir.path()) + " --game " + q(dir / "game"));
  EXPECT_EQ(withGame.status, 1) << withGame.out;
  EXPECT_NE(withGame.out.find("past the 2047 an image database holds; they are missing from it"),
            std::string::npos)
      << withGame.out;
  EXPECT_EQ(withGame.out.find("not made from this game"), std::string::npos) << withGame.out;
  EXPECT_EQ(occurrences(withGame.out, "\n  "), 1u) << "that one problem alone:\n" << withGame.out;
}

}  // namespace
}  // namespace vurovaz

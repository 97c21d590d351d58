/*
 * Runs the built program end to end and judges its exit status, standard output and standard
 * error. The tests share one status convention: 0 for success, 1 for work that was tried and
 * failed, 2 for a request that is refused. Tests that need input make it in a temporary folder
 * first: a two-record database for inspect, a hollow game folder for convert, or a sample game
 * that make-sample writes and convert then reads. The namespaces reopened at the end are the same
 * ones, so the last test uses the same helpers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pdb/palm_database.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Outcome = test::ProgramRun;
using test::readFileBytes;

[[nodiscard]] Outcome vurovaz(const std::string& args, const std::string& env = "") {
  return test::runProgram(VUROVAZ_EXE, args, env);
}

// Paths pass through here because the arguments and the environment assignments are both shell
// text.
[[nodiscard]] std::string quoted(const std::filesystem::path& path) { return test::shellQuoted(path); }

// The inspect tests depend on this exact layout. The 78-byte header and two 8-byte list entries
// end at 94, and two bytes of padding put the first record at 96 (0x60).
void writeDatabase(const std::filesystem::path& path) {
  PalmDatabasePtr database = makeDatabase();
  ASSERT_EQ(database->setHeader("PalmQuillmer2 scenario file", "aSCN", "pQLR"), 0);
  // Record ids count up from this seed, so the two records are expected as 0x34F300 and 0x34F301.
  database->nextUniqueId = 0x34F300;
  const std::uint8_t first[] = {1, 2, 3};
  const std::uint8_t second[] = {4, 5, 6, 7};
  ASSERT_EQ(database->appendRecord(first), 0);
  ASSERT_EQ(database->appendRecord(second), 0);
  ASSERT_TRUE(database->writeTo(path.string()).ok());
}

TEST(Cli, UsageErrorsExitWithTwo) {
  const char* cases[] = {
      "frobnicate",
      "convert --game /g --mode 800x600-8bpp",
      "convert --game /g --mode 0x30",
      "convert --game /g --mode 0x",
      "convert --game /g --files pictures",
      "convert --game /g --jobs many",
      "convert --game /g --colour",
      "inspect",
      "help frobnicate",
      "write-empty-db x.pdb --type TOOLONG",
  };
  // Just the status and the presence of some message are checked here, so rewording an error does
  // not break this test.
  for (const char* args : cases) {
    const Outcome run = vurovaz(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_FALSE(run.err.empty()) << args;
  }
}

TEST(Cli, VersionAndHelp) {
  const Outcome version = vurovaz("--version");
  EXPECT_EQ(version.status, 0);
  // The number of project() in CMakeLists.txt and its label ("Version.0.03" for 0.3.x).
  EXPECT_EQ(version.out, "vurovaz " VUROVAZ_PROJECT_VERSION " (" VUROVAZ_PROJECT_LABEL ")\n");

  const Outcome help = vurovaz("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("convert"), std::string::npos);
  EXPECT_NE(help.out.find("inspect"), std::string::npos);
  EXPECT_EQ(vurovaz("help convert").status, 0);
}

TEST(Cli, InspectListsHeaderAndRecords) {
  test::TempDir dir;
  writeDatabase(dir / "qlrscn.pdb");
  const Outcome run = vurovaz("inspect " + quoted(dir / "qlrscn.pdb"));
  ASSERT_EQ(run.status, 0) << run.err;
  // Record 0 was appended with 3 bytes but is listed with 4, and record 1 starts at 0x64, so an
  // odd length is filled up to an even one. The creation date is not set by writeDatabase;
  // 0xAF000000 counts seconds from 1904, which is also why a zero backup date reads 1904-01-01.
  for (const char* line :
       {"this is:    the scenario database (qlrscn.pdb)\n", "name:       PalmQuillmer2 scenario file\n",
        "type:       aSCN\n", "creator:    pQLR\n", "created:    0xAF000000 (1997-01-13 15:06:40)\n",
        "backed up:  0x00000000 (1904-01-01 00:00:00)\n", "records:    2\n",
        "     0  0x00000060           4  0x00   0x34F300   script row 1\n",
        "     1  0x00000064           4  0x00   0x34F301   script row 2\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
}

TEST(Cli, InspectRejectsDamagedFiles) {
  test::TempDir dir;
  writeDatabase(dir / "good.pdb");
  const std::string good = readFileBytes(dir / "good.pdb");
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"truncated header", good.substr(0, 40), "shorter than the 78-byte"},
      {"record list cut", good.substr(0, 85), "record list longer than the file"},
      {"offsets out of order", good.substr(0, 86) + std::string("\x00\x00\x00\x5F", 4) + good.substr(90),
       "not in ascending order"},
  };
  for (const auto& c : cases) {
    const auto path = dir / "damaged.pdb";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the program opens the file.
    std::ofstream(path, std::ios::binary) << c.bytes;
    const Outcome run = vurovaz("inspect " + quoted(path));
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_TRUE(run.out.empty()) << c.what;
    EXPECT_NE(run.err.find("not a well-formed PDB file"), std::string::npos) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
  }
  // A file that cannot be opened gives the system's reason, not the complaint about its format.
  const Outcome missing = vurovaz("inspect " + quoted(dir / "missing.pdb"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("missing.pdb: No such file or directory"), std::string::npos) << missing.err;
}

TEST(Cli, ConvertWithoutAGameFolderShowsTheMessageOnce) {
  for (const char* args : {"convert --game ''", "convert"}) {
    const Outcome run = vurovaz(args);
    EXPECT_EQ(run.status, 2) << args;
    // Comparing the whole of standard error is what proves that the message comes once. The bare
    // convert case needs VUROVAZ_GAME_DIR to be unset, as that variable would supply a folder.
    EXPECT_EQ(run.err,
              "vurovaz: error: no game folder given; pass --game with the folder that holds quillmer2.exe\n")
        << args;
  }
}

TEST(Cli, RefusedModesShowTheMessageAndDoNotStart) {
  const struct {
    const char* mode;
    const char* shown;
  } cases[] = {{"320x320-16bpp", "320x320-16bpp (0xA0)"},
               {"240x320-4bpp", "240x320-4bpp (0xC0)"},
               {"0xA0", "320x320-16bpp (0xA0)"},
               {"0xc0", "240x320-4bpp (0xC0)"}};
  for (const auto& c : cases) {
    // The game folder does not exist, yet the mode is the sole complaint, so the mode is refused
    // before the folder is looked at. Code and name lead to one message: 0xc0 is shown as
    // 240x320-4bpp (0xC0).
    const Outcome run = vurovaz(std::string("convert --game /nonexistent --mode ") + c.mode);
    EXPECT_EQ(run.status, 2) << c.mode;
    EXPECT_EQ(run.err, std::string("vurovaz: error: mode ") + c.shown + " is not supported yet\n") << c.mode;
  }
}

// A game folder whose only file is an empty scenario archive: the job starts, and fails.
void writeBrokenGame(const std::filesystem::path& game) {
  std::filesystem::create_directories(game / "system");
  // Constructing the stream is enough to create the empty file. Without it the folder would hold
  // no game data, and convert would refuse it with status 2 instead of starting the job.
  std::ofstream(game / "system" / "text_data.wbc", std::ios::binary);
}

TEST(Cli, AcceptedModesRunTheJobWhichReportsTheBrokenGame) {
  test::TempDir out;
  writeBrokenGame(out / "game");
  for (const char* mode : {"160x160-4bpp", "160x160-8bpp", "160x160-16bpp", "320x320-4bpp", "320x320-8bpp",
                           "0x10", "0x90", "0x00"}) {
    const Outcome run = vurovaz("convert --game " + quoted(out / "game") + " --out " + quoted(out.path()) +
                                " --mode " + mode);
    // Status 1 rather than 2 is what shows that the mode was accepted.
    EXPECT_EQ(run.status, 1) << mode << ": " << run.err;
    EXPECT_NE(run.err.find("vurovaz: error: no pictures found in "), std::string::npos)
        << mode << ": " << run.err;
    EXPECT_NE(run.err.find("\nqlrimg.pdb not written (see the error above)"), std::string::npos)
        << mode << ": " << run.err;
  }
}

TEST(Cli, GameFolderFromTheEnvironmentAndPlainOutput) {
  test::TempDir out;
  writeBrokenGame(out / "game");
  const Outcome run = vurovaz("convert --files images --jobs 2 --out " + quoted(out.path()),
                              "VUROVAZ_GAME_DIR=" + quoted(out / "game"));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("vurovaz: error: no pictures found in "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\nqlrimg.pdb not written (see the error above)"), std::string::npos) << run.err;
  // The cast matters: where char is signed, bytes of 0x80 and above would be negative and wrongly
  // count as control characters.
  for (const char c : run.out + run.err)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control character " << int(c);
}

TEST(Cli, WriteEmptyDbWritesAnInspectableFile) {
  test::TempDir dir;
  ASSERT_EQ(vurovaz("write-empty-db " + quoted(dir / "empty.pdb")).status, 0);
  // With no records the file is the 78-byte header and two bytes of padding.
  EXPECT_EQ(std::filesystem::file_size(dir / "empty.pdb"), 80u);
  const Outcome run = vurovaz("inspect " + quoted(dir / "empty.pdb"));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("records:    0\n"), std::string::npos);
  // Unlike convert with --out, this command does not create a missing parent folder.
  EXPECT_EQ(vurovaz("write-empty-db " + quoted(dir / "missing" / "empty.pdb")).status, 1);
}

}  // namespace
}  // namespace vurovaz

namespace vurovaz {
namespace {

// make-sample names the counts convert will write: the pictures of the image database (the
// catalog leaves some system pictures out) and the scripts.
TEST(MakeSample, SaysWhatConvertWillWrite) {
  for (const char* counts : {"", " --pictures 28", " --pictures 95 --scripts 9"}) {
    SCOPED_TRACE(counts);
    test::TempDir dir;
    const Outcome made = vurovaz("make-sample " + quoted(dir / "game") + counts);
    ASSERT_EQ(made.status, 0) << made.err;
    unsigned pictures = 0, scripts = 0;
    // The counts are taken from make-sample's own message, then looked for in convert's summary,
    // so the test holds no figures of its own and follows changes to the sample game.
    ASSERT_EQ(std::sscanf(made.out.c_str(), "Wrote a sample game of %u pictures and %u scripts", &pictures,
                          &scripts),
              2)
        << made.out;
    const Outcome converted =
        vurovaz("convert --game " + quoted(dir / "game") + " --out " + quoted(dir / "out") + " -q");
    ASSERT_EQ(converted.status, 0) << converted.err;
    // The opening parenthesis before the number keeps a shorter count from matching the tail of a
    // longer one, such as 8 in 38.
    EXPECT_NE(converted.err.find("qlrimg.pdb (" + std::to_string(pictures) + " pictures, "),
              std::string::npos)
        << made.out << converted.err;
    EXPECT_NE(converted.err.find("qlrscn.pdb (" + std::to_string(scripts) + " scripts)"), std::string::npos)
        << made.out << converted.err;
  }
}

}  // namespace
}  // namespace vurovaz

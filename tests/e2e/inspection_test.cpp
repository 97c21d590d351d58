// The commands that look inside a conversion, run as a user runs them: dump-scenario, preview,
// check, inspect and catalog on converted games, with the previews compared by their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "gamewriter/image_archive_writer.h"
#include "gamewriter/sample_game.h"
#include "preview/preview.h"
#include "support/cp932.h"
#include "support/generators.h"
#include "support/png_decode.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;
using gamewriter::ImageArchivePicture;
using test::ProgramRun;
using test::sj;

ProgramRun vurovaz(const std::string& args) { return test::runProgram(VUROVAZ_EXE, args); }
std::string q(const fs::path& path) { return test::shellQuoted(path); }

// Counts overlapping matches too, since the search resumes one character after the last match:
// "aa" is found twice in "aaa". The exact count tells a message given once from one repeated for
// each record.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::optional<preview::RgbaImage> png(const fs::path& path) {
  const std::string bytes = test::readFileBytes(path);
  return test::decodePng(ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Does not check x and y, which must lie inside the picture. The offset is row times width plus
// column, times 4 bytes: (80, 105) in a picture 160 wide is pixel 16880, byte 67520.
preview::Rgba8 pixel(const preview::RgbaImage& image, int x, int y) {
  const std::uint8_t* p =
      image.pixels.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// BGRA pixels of a w x h picture from a function of the position.
template <typename F>
std::vector<std::uint8_t> paint(int w, int h, F colour) {
  // Calls colour once per pixel, top row first and left to right. The order matters to a function
  // that keeps state, such as the noise further down, which takes the next random number at each
  // call.
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 4> bgra = colour(x, y);
      out.insert(out.end(), bgra.begin(), bgra.end());
    }
  return out;
}

// The pixels must be w * h * 4 bytes in BGRA order, as paint() makes them; nothing here compares
// the sizes. Right and bottom come out one past the last pixel: left 200 and width 400 give right
// 600.
ImageArchivePicture picture(std::string first, std::string second, int left, int top, int w, int h,
                            std::vector<std::uint8_t> pixels) {
  ImageArchivePicture p;
  p.firstName = std::move(first);
  p.secondName = std::move(second);
  p.left = left;
  p.top = top;
  p.right = left + w;
  p.bottom = top + h;
  p.pixels = std::move(pixels);
  return p;
}

// Pictures where guessing transparency from the values goes wrong most easily: an opaque
// picture with black borders, a dark opaque one, a character, and semi-transparent interface
// art with an opaque frame.
void writeTransparencyGame(const fs::path& game) {
  // Opaque black fills rows 0 to 99 and 500 to 599, corners included, so a guess that takes black
  // corners for clear ones goes wrong here.
  const auto letterbox = paint(800, 600, [](int x, int y) -> std::array<std::uint8_t, 4> {
    if (y < 100 || y >= 500) return {0, 0, 0, 255};
    return {std::uint8_t(x * 255 / 800), std::uint8_t(y * 255 / 600), std::uint8_t(255 - x * 255 / 800), 255};
  });
  const auto night = paint(800, 600, [](int x, int y) -> std::array<std::uint8_t, 4> {
    return {std::uint8_t(60 + x % 40), std::uint8_t(40 + y % 30), std::uint8_t(45), 255};
  });
  // An ellipse with half axes 150 and 250. The colour is the same inside and out and only alpha
  // changes: at (0, 0) dx and dy are both -1, their squares add up to 2, and the pixel is clear.
  const auto character = paint(300, 500, [](int x, int y) -> std::array<std::uint8_t, 4> {
    const double dx = (x - 150) / 150.0, dy = (y - 250) / 250.0;
    const bool inside = dx * dx + dy * dy < 1.0;
    return {120, 160, 230, std::uint8_t(inside ? 255 : 0)};
  });
  // An opaque frame 8 pixels wide around a middle of 384 x 134 pixels with alpha 128, which the
  // conversion has to turn into either clear or opaque.
  const auto window = paint(400, 150, [](int x, int y) -> std::array<std::uint8_t, 4> {
    const bool frame = x < 8 || y < 8 || x >= 392 || y >= 142;
    return frame ? std::array<std::uint8_t, 4>{240, 200, 200, 255}
                 : std::array<std::uint8_t, 4>{90, 30, 20, 128};
  });
  // The transparency test expects letterbox as picture 1 and window as picture 4, and 4 records in
  // all. A picture added to one of these archives would upset those numbers.
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(
      game, "Back_c",
      gamewriter::imageArchive(std::vector{picture(sj("背景"), "letterbox", 0, 0, 800, 600, letterbox)})
          .bytes));
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(
      game, "Event_c",
      gamewriter::imageArchive(std::vector{picture(sj("イベント"), "night", 0, 0, 800, 600, night)}).bytes));
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(
      game, "Chr_c",
      gamewriter::imageArchive(
          std::vector{picture(sj("祐美・制服"), sj("通常"), 250, 100, 300, 500, character)})
          .bytes));
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(
      game, "sys_c",
      gamewriter::imageArchive(std::vector{picture(sj("アイコン"), "c", 200, 420, 400, 150, window)}).bytes));
}

// Two converted games: the sample game (8-bit), and a bigger sample game whose scripts name
// pictures beyond the first one's image database.
class Inspection : public ::testing::Test {
 protected:
  // Converts both games once for the whole suite instead of once per test. The tests share the
  // folder and add files to it, so a new test needs file names of its own and must leave the
  // converted databases as they are.
  static void SetUpTestSuite() {
    root_ = new test::TempDir();
    // With pictures = 0 the sample game still has 26 pictures, the number the tests look for. With
    // 60 it has more, so its scripts name pictures that the small image database lacks.
    for (const auto& [name, pictures] : {std::pair{"small", 0}, std::pair{"big", 60}}) {
      const fs::path game = dir() / name / "game";
      ASSERT_TRUE(
          gamewriter::writeSampleGame(game, gamewriter::sampleGame({.pictures = pictures, .scripts = 0})));
      const ProgramRun run = vurovaz("convert --game " + q(game) + " --out " + q(dir() / name) +
                                     " --mode 160x160-8bpp --files all");
      ASSERT_EQ(run.status, 0) << run.err;
    }
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static fs::path dir() { return root_->path(); }
  static fs::path small(const char* file) { return dir() / "small" / file; }
  static fs::path big(const char* file) { return dir() / "big" / file; }

  // Owned by the suite: made before its first test and deleted after its last, so dir() works only
  // in between. A pointer keeps the folder from being created when the program runs only other
  // suites.
  static test::TempDir* root_;
};

test::TempDir* Inspection::root_ = nullptr;

// The tables fill the members by position, so their order matters. An empty list demands nothing
// of that stream; it does not say that the stream must be empty. notOut has a default so that rows
// may leave it out.
struct CommandCase {
  const char* what;
  std::string args;
  int status;
  std::vector<std::string> out;  // each found in stdout
  std::vector<std::string> err;  // each found in stderr
  std::vector<std::string> notOut = {};
};

// Runs the cases in order and goes on after a failure, so one run shows every row that is wrong.
// Files made by a case stay for the code after the call, and some tests use them.
void runCases(const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    const ProgramRun run = vurovaz(c.args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
    for (const auto& part : c.out)
      EXPECT_NE(run.out.find(part), std::string::npos) << c.what << ": " << part << "\n" << run.out;
    for (const auto& part : c.err)
      EXPECT_NE(run.err.find(part), std::string::npos) << c.what << ": " << part << "\n" << run.err;
    for (const auto& part : c.notOut)
      EXPECT_EQ(run.out.find(part), std::string::npos) << c.what << ": " << part;
  }
}

// Picture numbers and script rows start at 1 and records at 0, so picture=2 goes with record 1.
// The unique ids rise with the record: record 0 has 0x34F300, and record 4, script row 5, has
// 0x34F304.
TEST_F(Inspection, DumpScenarioNamesInstructionsAndPictures) {
  const std::string scn = q(small("qlrscn.pdb")), img = q(small("qlrimg.pdb"));
  // A database of the wrong kind is an error with status 1, while a catalog that does not fit the
  // image database gives only a note and status 0.
  runCases({
      {"mnemonics, named operands, both numberings",
       "dump-scenario " + scn,
       0,
       {"record 0 = script row 1  unique id 0x34F300", "  0000  05 pic layer=0 picture=2 (record 1)",
        "msg a=0 \"祐美「おはよう、", "script row=2 (record 1)"},
       {}},
      // The ids convert's warnings give ("script 0140 (record 4)"), beside the records.
      {"picture names and script ids from the game",
       "dump-scenario " + scn + " --game " + q(dir() / "small" / "game"),
       0,
       {"picture=1 (record 0) 背景/公園", "\nrecord 4 = script row 5 = script 0140  unique id 0x34F304"},
       {}},
      {"a fallback name is explained where it appears",
       "dump-scenario " + scn,
       0,
       {"(fallback name)\n",
        "\n(fallback name): the script names the picture without a \"１\" that the catalog's "
        "name has"},
       {}},
      {"inspect shows the script ids with --game",
       "inspect " + scn + " --game " + q(dir() / "small" / "game"),
       0,
       {"0x34F304   script row 5 = script 0140\n"},
       {}},
      {"raw bytes", "dump-scenario " + scn + " --raw", 0, {"  0000  05 20 02  pic layer=0"}, {}},
      {"pictures checked against the image database",
       "dump-scenario " + q(big("qlrscn.pdb")) + " --images " + img,
       0,
       {"(beyond the image database's 26 pictures)"},
       {}},
      {"the image database is named for what it is",
       "dump-scenario " + img,
       1,
       {},
       {"vurovaz: error: ",
        "this is the image database (qlrimg.pdb), not the scenario database; use preview or check"}},
      {"a catalog that does not match the image database",
       "dump-scenario " + scn + " --images " + img + " --game " + q(dir() / "big" / "game"),
       0,
       {},
       {"vurovaz: note: the game's catalog has",
        "pictures, the image database 26: the names may belong to other"}},
      {"--images must be the image database",
       "dump-scenario " + scn + " --images " + scn,
       1,
       {},
       {"this is the scenario database (qlrscn.pdb), not the image database"}},
  });
}

// Problems found in the pair are printed on stdout with status 1. Giving the two files in the
// wrong order also ends with status 1, but as an error on stderr.
TEST_F(Inspection, CheckReportsThePairAndItsProblems) {
  const std::string scn = q(small("qlrscn.pdb")), img = q(small("qlrimg.pdb"));
  const std::string game = q(dir() / "small" / "game");
  runCases({
      {"a good pair",
       "check " + img + " " + scn,
       0,
       {"26 pictures (records 0 to 25 = pictures 1 to 26)", "mode 160x160-8bpp (160 x 120 pixels)",
        "6 scripts and the decode table", "No problems found"},
       {}},
      {"made from this game",
       "check " + img + " " + scn + " --game " + game,
       0,
       {"Both databases are what this game converts to in mode 160x160-8bpp."},
       {}},
      {"from another game",
       "check " + img + " " + scn + " --game " + q(dir() / "big" / "game"),
       1,
       {"the image database was not made from this game in mode 160x160-8bpp",
        "picture 27 (record 26) of the game, "},
       {}},
      {"scripts that name pictures the image database lacks",
       "check " + img + " " + q(big("qlrscn.pdb")),
       1,
       {"lies beyond the image database's 26 pictures", "problems:"},
       {}},
      {"the files the wrong way round",
       "check " + scn + " " + img,
       1,
       {},
       {"this is the scenario database (qlrscn.pdb), not the image database; check takes the image database "
        "first, then the scenario database"}},
  });
}

TEST_F(Inspection, ADamagedScriptRecordIsReportedWithItsRecordNumber) {
  // The first script record's first opcode turned into one the handheld does not run.
  std::string bytes = test::readFileBytes(small("qlrscn.pdb"));
  const fs::path damaged = dir() / "damaged-qlrscn.pdb";
  // A Palm database has a 78-byte header, then 8-byte record entries that begin with a big-endian
  // file offset. The four bytes at 78 thus say where record 0 starts; those of record 1 would be
  // at 86.
  const std::size_t offset = loadBe32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 78);  // record 0
  // Changing one byte in place keeps the file's length and the record offsets valid, so the
  // database still opens and only this record fails to decode. The change goes into a copy because
  // other tests read the original.
  bytes[offset] = char(0x08);
  std::ofstream(damaged, std::ios::binary) << bytes;
  runCases({
      {"check",
       "check " + q(small("qlrimg.pdb")) + " " + q(damaged),
       1,
       {"scenario record 0 = script row 1, offset 0x0000: unknown opcode"},
       {}},
      {"dump-scenario",
       "dump-scenario " + q(damaged),
       1,
       {"  0000  damaged: unknown opcode"},
       {"1 damaged record(s)"}},
  });
}

TEST_F(Inspection, InspectAndCatalogSayWhichNumberingTheyShow) {
  // In the id 0x34F30D the last byte is 13, the record number, and the picture is one more, 14;
  // the catalog row shows the same pair. The write-empty-db row is there to make other.pdb for the
  // run after the table.
  runCases({
      {"inspect names the database and the picture of each record",
       "inspect " + q(small("qlrimg.pdb")),
       0,
       {"this is:    the image database (qlrimg.pdb)", "0x34F30D   picture 14\n",
        "Records count from 0; picture numbers"},
       {}},
      {"a database of another program",
       "write-empty-db " + q(dir() / "other.pdb") + " --type DATA --creator memo",
       0,
       {},
       {}},
      {"catalog lists picture and record",
       "catalog --game " + q(dir() / "small" / "game"),
       0,
       {"picture\trecord\tarchive", "\n14\t13\t"},
       {}},
  });
  const ProgramRun other = vurovaz("inspect " + q(dir() / "other.pdb"));
  EXPECT_EQ(other.status, 0);
  EXPECT_NE(other.out.find("this is:    a database of another program"), std::string::npos) << other.out;
}

TEST_F(Inspection, PreviewSaysWhatItGuessedAndWhatItWrote) {
  const std::string img = q(small("qlrimg.pdb"));
  // A regular file where a folder is needed: creating a-file/sub fails with "Not a directory"
  // whatever rights the user has, even for root.
  std::ofstream(dir() / "a-file") << "x";
  // Some rows leave files for the checks below: known holds the previews made with the catalog's
  // transparency, and only.png the sheet at scale 2. A missing option is a usage error with status
  // 2; a wrong or unwritable file gives 1.
  runCases({
      {"the guess is announced once",
       "preview " + img + " --out " + q(dir() / "guessed"),
       0,
       {"Wrote 26 of 26 pictures", "record 0 = picture 1 = 0001.png"},
       {"transparency guessed from the pixel values for 26 of 26 records"}},
      {"the catalog's transparency",
       "preview " + img + " --out " + q(dir() / "known") + " --game " + q(dir() / "small" / "game"),
       0,
       {"Wrote 26 of 26"},
       {}},
      {"an unwritable folder stops at once, with the reason",
       "preview " + img + " --out " + q(dir() / "a-file" / "sub") + " --sheet " + q(dir() / "never.png"),
       1,
       {},
       {"cannot create the output folder", "a-file/sub: Not a directory"},
       {"Contact sheet", "Wrote"}},
      {"a sheet without --out",
       "preview " + img + " --sheet " + q(dir() / "only.png") + " --scale 2",
       0,
       {"Contact sheet: "},
       {},
       {"Wrote"}},
      {"neither --out nor --sheet", "preview " + img, 2, {}, {"--out"}},
      {"the scenario database is named for what it is",
       "preview " + q(small("qlrscn.pdb")) + " --out " + q(dir() / "x"),
       1,
       {},
       {"this is the scenario database (qlrscn.pdb), not the image database; use dump-scenario or check"}},
  });
  // The game folder from the environment counts as --game: nothing is guessed.
  const ProgramRun fromEnvironment =
      test::runProgram(VUROVAZ_EXE, "preview " + img + " --out " + q(dir() / "env"),
                       "VUROVAZ_GAME_DIR=" + q(dir() / "small" / "game"));
  EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
  EXPECT_EQ(fromEnvironment.err.find("guessed"), std::string::npos) << fromEnvironment.err;
  for (int picture = 1; picture <= 26; ++picture) {
    const auto known = png(dir() / "known" / preview::previewFileName(std::size_t(picture)));
    const auto env = png(dir() / "env" / preview::previewFileName(std::size_t(picture)));
    ASSERT_TRUE(known && env) << picture;
    EXPECT_EQ(known->pixels, env->pixels) << "picture " << picture;
  }
  // The table can only show that the message is there. This run, into a folder that already holds
  // the previews, counts it: once, not once for each of the 26 records.
  const ProgramRun guessed = vurovaz("preview " + img + " --out " + q(dir() / "guessed"));
  EXPECT_EQ(occurrences(guessed.err, "transparency guessed"), 1u) << guessed.err;
  const ProgramRun failed = vurovaz("preview " + img + " --out " + q(dir() / "a-file" / "sub"));
  EXPECT_EQ(occurrences(failed.err, "vurovaz: error:"), 1u) << failed.err;
  // A folder that exists but where a picture's file cannot be made: the first failure stops it.
  fs::create_directories(dir() / "blocked" / preview::previewFileName(1));
  // The sheet's own path is free, and so is that of picture 2. That neither file exists afterwards
  // therefore comes from the early stop, not from a second obstacle.
  const ProgramRun blocked =
      vurovaz("preview " + img + " --out " + q(dir() / "blocked") + " --sheet " + q(dir() / "blocked.png"));
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(occurrences(blocked.err, "vurovaz: error: cannot write"), 1u) << blocked.err;
  EXPECT_NE(blocked.err.find("0001.png: is not a regular file"), std::string::npos) << blocked.err;
  EXPECT_EQ(blocked.out.find("Contact sheet"), std::string::npos) << blocked.out;
  EXPECT_FALSE(fs::exists(dir() / "blocked" / preview::previewFileName(2)));
  EXPECT_FALSE(fs::exists(dir() / "blocked.png"));
  EXPECT_FALSE(fs::exists(dir() / "never.png"));

  // The sheet honours --scale: its cells are twice as large.
  ASSERT_EQ(vurovaz("preview " + img + " --sheet " + q(dir() / "one.png")).status, 0);
  const auto one = png(dir() / "one.png"), two = png(dir() / "only.png");
  ASSERT_TRUE(one && two);
  // Less than four times the area, since the gaps and label strips do not scale: a 160 x 120
  // picture takes 168 x 144 pixels with them, and 328 x 264 at scale 2, about 3.6 times as much.
  EXPECT_GT(two->width * two->height, 3 * one->width * one->height);
}

// On pictures that make the guess hard, in every depth, the guessed previews match those taken
// from the catalog pixel for pixel, and these say what the pictures are.
TEST(PreviewTransparency, TheGuessMatchesTheCatalogOnHardPictures) {
  test::TempDir dir;
  const fs::path game = dir.path() / "game";
  writeTransparencyGame(game);
  for (const char* mode : {"160x160-4bpp", "160x160-8bpp", "160x160-16bpp"}) {
    const fs::path out = dir.path() / mode;
    fs::create_directories(out);
    // Only the images are converted, as writeTransparencyGame() makes no scripts. A folder for
    // each mode keeps the previews of one depth from standing in for those of another.
    const ProgramRun converted =
        vurovaz("convert --game " + q(game) + " --out " + q(out) + " --mode " + mode + " --files images");
    ASSERT_EQ(converted.status, 0) << mode << converted.err;
    ASSERT_EQ(
        vurovaz("preview " + q(out / "qlrimg.pdb") + " --out " + q(out / "known") + " --game " + q(game))
            .status,
        0);
    const ProgramRun guessed = vurovaz("preview " + q(out / "qlrimg.pdb") + " --out " + q(out / "guessed"));
    ASSERT_EQ(guessed.status, 0) << guessed.err;
    // The two taken as transparent are the character and the window; the letterbox and the night
    // picture must be found opaque.
    EXPECT_NE(guessed.err.find("for 4 of 4 records (2 taken as transparent)"), std::string::npos)
        << mode << guessed.err;
    for (int picture = 1; picture <= 4; ++picture) {
      const auto known = png(out / "known" / preview::previewFileName(std::size_t(picture)));
      const auto guess = png(out / "guessed" / preview::previewFileName(std::size_t(picture)));
      ASSERT_TRUE(known && guess) << mode << " picture " << picture;
      EXPECT_EQ(known->pixels, guess->pixels) << mode << " picture " << picture;
    }
    const auto letterbox = png(out / "known" / "0001.png");
    const auto window = png(out / "known" / "0004.png");
    EXPECT_EQ(pixel(*letterbox, 0, 0).a, 255) << mode << ": the black border is opaque";
    // The screen shrinks from 800 x 600 to 160 x 120, a fifth. So (80, 105) is (400, 525) in the
    // game, in the window's middle, where alpha 128 becomes 0, and (40, 90) is (200, 450), on the
    // left edge of its frame.
    EXPECT_EQ(pixel(*window, 80, 105).a, 0) << mode << ": the window's semi-transparent middle is clear";
    EXPECT_EQ(pixel(*window, 40, 90).a, 255) << mode << ": its frame is opaque";
  }
}

// A noisy background in the 320-pixel 8-bit mode needs more than 64K: the record is cut (an
// error of the conversion, which still writes it), and the preview shows what it holds instead
// of failing.
TEST(PreviewCutRecords, ShowWhatDecodesAndSaySo) {
  test::TempDir dir;
  const fs::path game = dir.path() / "game";
  test::Lcg lcg(7);
  // Captures the generator by reference so that each pixel moves it on. Noise leaves the
  // compressor little to save, and 320 x 240 pixels of one byte are 76,800 bytes, more than the
  // 64K a record may hold.
  const auto noise = paint(800, 600, [&lcg](int, int) -> std::array<std::uint8_t, 4> {
    const std::uint32_t seed = lcg.next();
    return {std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8), 255};
  });
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(
      game, "Back_c",
      gamewriter::imageArchive(std::vector{picture(sj("背景"), "noise", 0, 0, 800, 600, noise)}).bytes));
  for (const char* archive : {"Event_c", "Chr_c", "sys_c"})
    ASSERT_TRUE(gamewriter::writeImageArchiveFile(game, archive, gamewriter::imageArchive({}).bytes));
  const ProgramRun converted = vurovaz("convert --game " + q(game) + " --out " + q(dir.path()) +
                                       " --mode 320x320-8bpp --files images");
  // The status is 1 because of the cut, but qlrimg.pdb has been written. The preview that reads it
  // reports the cut as well, yet ends with 0.
  ASSERT_EQ(converted.status, 1) << converted.err;
  ASSERT_NE(converted.err.find("; incomplete: 1 picture cut at 64K"), std::string::npos) << converted.err;
  const ProgramRun run = vurovaz("preview " + q(dir.path() / "qlrimg.pdb") + " --out " + q(dir.path() / "p") +
                                 " --game " + q(game));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("record 0 = picture 1: cut at 65534 bytes"), std::string::npos) << run.err;
  const auto image = png(dir.path() / "p" / "0001.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 320);
  const auto striped = [](preview::Rgba8 c) {
    return c == preview::Rgba8{200, 0, 160, 255} || c == preview::Rgba8{60, 0, 50, 255};
  };
  // Row 239 is the last of 240, so it is among the first to be lost when a record is cut.
  EXPECT_TRUE(striped(pixel(*image, 0, 239))) << "the missing rows are striped";
  EXPECT_TRUE(striped(pixel(*image, 4, 239)));
  EXPECT_FALSE(striped(pixel(*image, 0, 0)) && striped(pixel(*image, 4, 0))) << "the first row decodes";
}

}  // namespace
}  // namespace vurovaz

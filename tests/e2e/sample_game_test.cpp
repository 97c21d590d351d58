// The sample game through the whole program: catalog, both conversions in the job for every
// accepted mode and file set, the written databases read back, and every picture record
// compared with a plain box downscale of the picture placed on the stage.
#include "gamewriter/sample_game.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "image/catalog.h"
#include "image/convert_images.h"
#include "imaging/record_format.h"
#include "imaging/record_reader.h"
#include "job/conversion_job.h"
#include "job/job_steps.h"
#include "jobapi/job_context.h"
#include "pdb/pdb_reader.h"
#include "preview/preview.h"
#include "scenario/convert_scenario.h"
#include "support/cp932.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using gamewriter::SamplePicture;

// Both members are built before the constructor body runs, so the body can already use the folder
// and the game. The check is an EXPECT because ASSERT returns from its function and cannot be used
// in a constructor.
struct WrittenGame {
  WrittenGame() { EXPECT_TRUE(gamewriter::writeSampleGame(dir.path(), game)); }
  test::TempDir dir;
  gamewriter::SampleGame game = gamewriter::sampleGame();
};

// Written once for all tests here; read only.
const WrittenGame& sample() {
  // Built on the first call and kept until the program ends, so pointers into its pictures stay
  // valid across tests. A test that changed the folder would disturb the tests after it.
  static const WrittenGame written;
  return written;
}

// A file that cannot be opened gives an empty vector instead of an error, so the caller's
// comparison or parser has to notice it.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Joins the parts with one zero byte between them in a name that starts out all zero. Parts of 4
// and 6 bytes land at offsets 0 and 5. Nothing checks the length, so the parts with their
// separators must fit in a PictureName.
PictureName nameOf(const std::vector<std::string>& parts) {
  PictureName name{};
  std::size_t at = 0;
  for (const auto& part : parts) {
    std::memcpy(name.data() + at, part.data(), part.size());
    at += part.size() + 1;
  }
  return name;
}

// The result of buildCatalog is dropped; what counts here is that the panel received no message.
// Callers check the number of entries themselves.
ImageCatalog catalogOf(const std::string& gameFolder) {
  JobSettings settings;
  settings.gameFolder = gameFolder;
  test::RecordingPanel panel;
  std::atomic<int> cancel{0};
  JobContext context(settings, panel, cancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  EXPECT_TRUE(panel.messages().empty());
  return catalog;
}

// The sample picture a catalog entry came from.
const SamplePicture* pictureOf(const CatalogEntry& entry) {
  // Dropped pictures are skipped, and archive and full name must both agree. The result points
  // into the shared sample, so it can serve as a map key; null means no match, which callers
  // assert against before using it.
  for (const auto& picture : sample().game.pictures)
    if (picture.catalogued && picture.archive == entry.archive && nameOf(picture.parts) == entry.name)
      return &picture;
  return nullptr;
}

TEST(SampleGame, SameBytesOnEveryRun) {
  test::TempDir again;
  ASSERT_TRUE(gamewriter::writeSampleGame(again.path()));
  std::size_t files = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(sample().dir.path())) {
    if (!file.is_regular_file()) continue;
    const auto relative = std::filesystem::relative(file.path(), sample().dir.path());
    EXPECT_EQ(readFile(file.path()), readFile(again.path() / relative)) << relative;
    ++files;
  }
  // The loop would also pass over an empty folder without comparing anything; the count rules that
  // out.
  EXPECT_EQ(files, 5u) << "four image archives and the scenario archive";
}

// A large game is drawn a few pictures at a time as it is written, and comes out as the same
// bytes as the game drawn whole first, flat or painted.
TEST(SampleGame, DrawnAsWrittenIsTheGameDrawnFirst) {
  for (const auto art : {gamewriter::SampleArt::flat, gamewriter::SampleArt::painted}) {
    const gamewriter::SampleGameOptions options{.pictures = 45, .scripts = 8, .art = art};
    const gamewriter::SampleGame outline = gamewriter::sampleGameOutline(options);
    // A deferred picture has a draw function and no pixels yet. Of the 45 pictures asked for,
    // those in the standard set are drawn already, so just the remainder may be waiting.
    EXPECT_EQ(
        std::count_if(outline.pictures.begin(), outline.pictures.end(),
                      [](const SamplePicture& p) { return p.draw != nullptr && p.stored.pixels.empty(); }),
        45 - static_cast<std::ptrdiff_t>(sample().game.pictures.size()))
        << "the pictures beyond the standard set wait to be drawn";
    test::TempDir drawnFirst, drawnAsWritten;
    // This overload takes a finished game with all its pixels, while the next call takes the
    // options alone and draws during writing.
    ASSERT_TRUE(gamewriter::writeSampleGame(drawnFirst.path(), gamewriter::sampleGame(options)));
    ASSERT_TRUE(gamewriter::writeSampleGame(drawnAsWritten.path(), options));
    for (const char* file : {"Image/Back_c.pcd", "Image/Event_c.pcd", "Image/Chr_c.pcd", "Image/sys_c.pcd",
                             "system/text_data.wbc"})
      EXPECT_TRUE(readFile(drawnFirst / file) == readFile(drawnAsWritten / file)) << file;
  }
}

TEST(SampleGame, CatalogHoldsExactlyThePicturesTheFilterKeeps) {
  const ImageCatalog catalog = catalogOf(sample().dir.folder());
  const std::size_t count = catalogCount(catalog);
  std::size_t kept = 0, dropped = 0;
  for (const auto& picture : sample().game.pictures) (picture.catalogued ? kept : dropped) += 1;
  EXPECT_EQ(count, kept);
  // At least two pictures must be dropped, otherwise the filter would hardly be tested.
  EXPECT_GE(dropped, 2u);
  // Keyed by sample picture. Every entry must match a kept picture and there are as many entries
  // as kept pictures, so if the number of distinct keys also equals that count, no picture is
  // repeated and none is left out.
  std::map<const SamplePicture*, int> seen;
  for (std::size_t i = 0; i < count; ++i) {
    const CatalogEntry& entry = catalog.entries[i];
    const SamplePicture* picture = pictureOf(entry);
    // Must be an ASSERT, as the checks below dereference the picture.
    ASSERT_NE(picture, nullptr) << "entry " << i + 1 << " " << entry.archive;
    EXPECT_EQ(entry.hasAlpha, picture->hasAlpha) << "entry " << i + 1;
    EXPECT_EQ(entry.left, picture->stored.left);
    EXPECT_EQ(entry.bottom, picture->stored.bottom);
    ++seen[picture];
  }
  EXPECT_EQ(seen.size(), kept) << "every kept picture once";

  // Pairs stored the wrong way round come out with the "１" picture first, its partner behind.
  const auto at = [&](const std::vector<std::string>& parts) { return findImage(catalog, nameOf(parts)); };
  const std::string bg = test::sj("背景");
  // The partner must sit exactly one place behind. Two lookups that gave the same answer would
  // fail as well.
  EXPECT_EQ(at({bg, test::sj("教室２")}), at({bg, test::sj("教室１")}) + 1);
  EXPECT_EQ(at({test::sj("祐美"), test::sj("制服２"), test::sj("通常")}),
            at({test::sj("祐美"), test::sj("制服１"), test::sj("通常")}) + 1);
  const std::string move = test::sj("移動画面");
  // Here the slash belongs to a single part, so no zero byte separates the folder-like prefix from
  // the rest of the name.
  EXPECT_EQ(at({move, test::sj("キャラ絵/祐美2")}), at({move, test::sj("キャラ絵/祐美1")}) + 1);
}

TEST(SampleGame, LargerGamesConvertWithoutAMessage) {
  const gamewriter::SampleGame game = gamewriter::sampleGame({.pictures = 45, .scripts = 12});
  ASSERT_EQ(game.pictures.size(), 45u);
  ASSERT_EQ(game.scripts.size(), 12u);
  test::TempDir dir;
  ASSERT_TRUE(gamewriter::writeSampleGame(dir.path(), game));
  std::size_t kept = 0;
  for (const auto& picture : game.pictures) kept += picture.catalogued ? 1 : 0;
  EXPECT_EQ(catalogCount(catalogOf(dir.folder())), kept);

  test::TempDir out;
  test::RecordingPanel panel;
  // Mode and file set keep their default settings here; the parameterised test further down sets
  // them explicitly.
  ConversionJob job(panel, productionSteps());
  job.settings().gameFolder = dir.folder();
  job.settings().outputFolder = out.path().string();
  ASSERT_EQ(job.startOrCancel(), StartResult::started);
  job.waitUntilIdle();
  // The whole list is compared, so the closing "conversion finished" message must be there and any
  // additional message fails the test.
  EXPECT_EQ(panel.messages(), std::vector<std::string>{test::sj("変換終了しました")});
  PdbFileView file;
  const auto bytes = readFile(out.path() / "qlrscn.pdb");
  ASSERT_EQ(readPdb(bytes, file), PdbError::none);
  // One record for each of the 12 scripts and one more at the end, the same rule
  // checkScenarioDatabase applies.
  EXPECT_EQ(file.records.size(), 13u);
}

// Painted art is the same game with textured pixels: every name, place and transparent pixel
// stays, and the archives deflate like painted artwork rather than like flat shapes.
TEST(SampleGame, PaintedArtTexturesThePicturesOnly) {
  const gamewriter::SampleGame& flat = sample().game;
  const gamewriter::SampleGame painted = gamewriter::sampleGame({.art = gamewriter::SampleArt::painted});
  // The loops below index both games with the flat game's sizes, so differing counts have to stop
  // the test here.
  ASSERT_EQ(painted.pictures.size(), flat.pictures.size());
  ASSERT_EQ(painted.scripts.size(), flat.scripts.size());
  for (std::size_t i = 0; i < flat.scripts.size(); ++i)
    EXPECT_EQ(painted.scripts[i].source, flat.scripts[i].source);
  for (std::size_t i = 0; i < flat.pictures.size(); ++i) {
    const SamplePicture &a = flat.pictures[i], &b = painted.pictures[i];
    EXPECT_EQ(b.parts, a.parts) << i;
    EXPECT_EQ(b.hasAlpha, a.hasAlpha) << i;
    EXPECT_EQ(b.catalogued, a.catalogued) << i;
    EXPECT_EQ(std::tie(b.stored.left, b.stored.top, b.stored.right, b.stored.bottom),
              std::tie(a.stored.left, a.stored.top, a.stored.right, a.stored.bottom))
        << i;
    ASSERT_EQ(b.stored.pixels.size(), a.stored.pixels.size()) << i;
    // Pixels are four bytes with alpha last, so offsets 3, 7, 11 and so on count as alpha and the
    // others as colour.
    std::size_t changed = 0, alphaChanged = 0;
    int largest = 0;
    for (std::size_t at = 0; at < a.stored.pixels.size(); ++at) {
      const int d = std::abs(int(b.stored.pixels[at]) - int(a.stored.pixels[at]));
      (at % 4 == 3 ? alphaChanged : changed) += d != 0 ? 1 : 0;
      largest = std::max(largest, d);
    }
    EXPECT_EQ(alphaChanged, 0u) << i;
    // The limit is a sixteenth of all bytes. A picture of 100 pixels has 400 bytes, so more than
    // 25 colour bytes must differ.
    EXPECT_GT(changed, a.stored.pixels.size() / 16) << i << ": texture over the picture";
    EXPECT_LE(largest, 48) << i << ": the same scene under the texture";
  }
  // Draws the painted game a second time to show that the texture is repeatable, with the last
  // picture as the probe.
  EXPECT_EQ(gamewriter::sampleGame({.art = gamewriter::SampleArt::painted}).pictures.back().stored.pixels,
            painted.pictures.back().stored.pixels);

  test::TempDir dir;
  ASSERT_TRUE(gamewriter::writeSampleGame(dir.path(), painted));
  // Raw pixel bytes divided by archive bytes, so a higher figure means better compression. Dropped
  // pictures count too, since they are stored in the archives like the others.
  const auto ratio = [](const std::filesystem::path& game, const gamewriter::SampleGame& of) {
    std::uintmax_t stored = 0, pixels = 0;
    for (const char* archive : gamewriter::kSampleArchives)
      stored += std::filesystem::file_size(game / "Image" / (std::string(archive) + ".pcd"));
    for (const auto& picture : of.pictures) pixels += picture.stored.pixels.size();
    return double(pixels) / double(stored);
  };
  const double paintedRatio = ratio(dir.path(), painted);
  // For 40 MB of pixels these bounds mean painted archives between 10 and 20 MB, and flat ones
  // below 4 MB.
  EXPECT_GT(paintedRatio, 2.0);
  EXPECT_LT(paintedRatio, 4.0);
  EXPECT_GT(ratio(sample().dir.path(), flat), 10.0);
}

// ---- Picture records against a plain box downscale ----

struct Plane {
  int width = 0, height = 0;
  // Rows follow each other without padding. Doubles keep the fractions that arise when an output
  // pixel covers half a stage pixel.
  std::vector<double> rgba;  // red, green, blue, alpha per pixel, 0 to 255
};

// The picture on the 800 x 600 stage, zero where it does not reach.
Plane placed(const SamplePicture& p) {
  Plane stage{800, 600, std::vector<double>(800 * 600 * 4, 0.0)};
  // Right and bottom are exclusive, so the differences are the size, and the stored rows are
  // exactly w pixels wide.
  const int w = p.stored.right - p.stored.left, h = p.stored.bottom - p.stored.top;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const int sx = x - p.stored.left, sy = y - p.stored.top;
      // Walking over the stage instead of the picture clips whatever hangs over an edge. With left
      // at -10, stage column 0 reads picture column 10.
      if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
      const std::uint8_t* s = &p.stored.pixels[(std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 4];
      double* d = &stage.rgba[(std::size_t(y) * 800 + std::size_t(x)) * 4];
      // Stored pixels are in blue, green, red, alpha order; the plane wants red first.
      d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
    }
  }
  return stage;
}

// Every output pixel the average of the stage area it covers (a step of 5 or 2.5 pixels).
Plane boxDownscale(const Plane& stage, int outWidth, int outHeight) {
  // One step serves both directions, so the output must keep the 4:3 shape: 320 x 240 gives 2.5
  // and 160 x 120 gives 5.
  const double step = 800.0 / outWidth;
  Plane out{outWidth, outHeight,
            std::vector<double>(std::size_t(outWidth) * std::size_t(outHeight) * 4, 0.0)};
  for (int oy = 0; oy < outHeight; ++oy) {
    for (int ox = 0; ox < outWidth; ++ox) {
      double* d = &out.rgba[(std::size_t(oy) * std::size_t(outWidth) + std::size_t(ox)) * 4];
      const double x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
      // Pixels cut by the border count by the part covered. At step 2.5, output column 1 spans 2.5
      // to 5 and takes columns 2, 3 and 4 with weights 0.5, 1 and 1. The weights of both
      // directions multiply to a total of 6.25, which is what the division by step * step removes.
      for (int y = int(y0); y < int(std::ceil(y1)); ++y) {
        const double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
        for (int x = int(x0); x < int(std::ceil(x1)); ++x) {
          const double wx = std::min(x1, x + 1.0) - std::max(x0, double(x));
          const double* s = &stage.rgba[(std::size_t(y) * 800 + std::size_t(x)) * 4];
          for (int c = 0; c < 4; ++c) d[c] += wx * wy * s[c] / (step * step);
        }
      }
    }
  }
  return out;
}

struct Agreement {
  double meanError = 0;  // mean over 4 x 4 blocks of the largest channel difference of their averages
  double worstError = 0;
  int alphaMismatches = 0;  // pixels clearly opaque or clearly transparent that came out the other way
};

// How well a decoded record matches the expected picture. Grey records compare luminance.
Agreement compare(const Plane& expected, const preview::RgbaImage& decoded, bool hasAlpha, bool grey) {
  // Both pictures must have the same size. The alpha check runs on every pixel, the colour check
  // on blocks that are opaque throughout. Averaging a block first lets dithering cancel out, so
  // what remains is a real shift in colour.
  Agreement a;
  int blocks = 0;
  for (int by = 0; by + 4 <= decoded.height; by += 4) {
    for (int bx = 0; bx + 4 <= decoded.width; bx += 4) {
      double sumExpected[3] = {0, 0, 0}, sumDecoded[3] = {0, 0, 0};
      bool allOpaque = true;
      for (int y = by; y < by + 4; ++y) {
        for (int x = bx; x < bx + 4; ++x) {
          const double* e =
              &expected.rgba[(std::size_t(y) * std::size_t(expected.width) + std::size_t(x)) * 4];
          const std::uint8_t* d =
              &decoded.pixels[(std::size_t(y) * std::size_t(decoded.width) + std::size_t(x)) * 4];
          // A picture without alpha is expected to be opaque everywhere, so any transparent pixel
          // in its record is a mismatch.
          const double alpha = hasAlpha ? e[3] : 255.0;
          // Averages from 244 to 250 are accepted either way. An edge pixel half covered by the
          // picture averages about 127 and must therefore come out transparent.
          if ((alpha < 244 && d[3] != 0) || (alpha > 250 && d[3] == 0)) ++a.alphaMismatches;
          if (alpha <= 250 || d[3] == 0) allOpaque = false;
          // The 16 greys are 17 apart; opaque pictures step every 16 luminance units, transparent
          // ones (15 levels) every 18, both dithered upwards by 6 units on average.
          const double y = (19595 * e[0] + 38470 * e[1] + 7471 * e[2]) / 65536;
          // Rounding down to a step loses half of it on average, 8 or 9, and the dither returns 6,
          // hence the 2 and 3 subtracted. An opaque luminance of 130 becomes 17 * 128 / 16 = 136,
          // the grey of level 8. In this scope y is the luminance and hides the row counter.
          const double luminance = std::min(255.0, hasAlpha ? 17 * (y - 3) / 18 : 17 * (y - 2) / 16);
          for (int c = 0; c < 3; ++c) {
            sumExpected[c] += grey ? luminance : e[c];
            sumDecoded[c] += d[c];
          }
        }
      }
      // Colour under transparent pixels has no defined counterpart in the record, so a block
      // containing any is left out of the error figures.
      if (!allOpaque) continue;
      double worst = 0;
      // Sums over 16 pixels: 1600 against 1440 is an error of 10. The worst of the three channels
      // stands for the block.
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(sumExpected[c] - sumDecoded[c]) / 16);
      a.meanError += worst;
      a.worstError = std::max(a.worstError, worst);
      ++blocks;
    }
  }
  // With no opaque block both errors stay 0, and the alpha count alone decides.
  if (blocks > 0) a.meanError /= blocks;
  return a;
}

struct Limits {
  double mean, worst;
  // Both bounds are inclusive, while a single alpha mismatch is enough to fail.
  [[nodiscard]] bool pass(const Agreement& a) const {
    return a.alphaMismatches == 0 && a.meanError <= mean && a.worstError <= worst;
  }
};

// ---- Runs of the job ----

struct RunResult {
  test::TempDir out;
  test::RecordingPanel panel;
  [[nodiscard]] std::filesystem::path images() const { return out.path() / "qlrimg.pdb"; }
  [[nodiscard]] std::filesystem::path scenario() const { return out.path() / "qlrscn.pdb"; }
};

// Fills a result owned by the caller, because ASSERT needs a function returning void. A failed
// ASSERT leaves only this function, and the calling test carries on with its own checks. The panel
// outlives the job, which is destroyed on return.
void runJob(RunResult& run, ModeCode mode, FileSet files) {
  ConversionJob job(run.panel, productionSteps());
  job.settings().gameFolder = sample().dir.folder();
  job.settings().outputFolder = run.out.path().string();
  job.settings().modeCode = mode;
  job.settings().fileSet = files;
  ASSERT_EQ(job.startOrCancel(), StartResult::started);
  job.waitUntilIdle();
}

// The parameter is the mode first and the file set second; runName reads them in the same order.
class SampleGameConversion : public ::testing::TestWithParam<std::tuple<ModeCode, FileSet>> {};

void checkScenarioDatabase(const std::filesystem::path& path) {
  const auto bytes = readFile(path);
  PdbFileView file;
  ASSERT_EQ(readPdb(bytes, file), PdbError::none);
  EXPECT_EQ(file.name(), "PalmQuillmer2 scenario file");
  ASSERT_EQ(file.records.size(), sample().game.scripts.size() + 1);
  // Covers all records but the last, which has an id outside the running series. Record 2 must
  // carry 0x34F302.
  for (std::size_t r = 0; r + 1 < file.records.size(); ++r)
    EXPECT_EQ(file.records[r].uniqueId, 0x34F300u + r);
  EXPECT_EQ(file.records.back().uniqueId, 0x35F500u);
}

void checkImageDatabase(const std::filesystem::path& path, ModeCode mode) {
  const auto bytes = readFile(path);
  PdbFileView file;
  ASSERT_EQ(readPdb(bytes, file), PdbError::none);
  EXPECT_EQ(file.name(), "PalmQuillmer2 image file");
  // Record r is the picture of catalog entry r, so the catalog is built again here to tell which
  // sample picture each record should show.
  const ImageCatalog catalog = catalogOf(sample().dir.folder());
  ASSERT_EQ(file.records.size(), catalogCount(catalog));

  // Bit 0x80 selects the large size, and no bit set in 0x70 means grey. Mode 0x90 is thus 320 x
  // 240 with 6 levels a channel and gets the limits 12 and 24.
  const bool wide = (mode & 0x80) != 0, grey = (mode & 0x70) == 0;
  const int width = wide ? 320 : 160, height = wide ? 240 : 120;
  // How close block averages stay through the quantisation: 16 greys (their response modelled
  // below), 6 levels a channel with dithering, 32 or 64 levels without.
  const Limits limits = grey ? Limits{3, 8} : (mode & 0x70) == 0x10 ? Limits{12, 24} : Limits{10, 16};
  std::size_t swapsCaught = 0, movesCaught = 0;
  for (std::size_t r = 0; r < file.records.size(); ++r) {
    SCOPED_TRACE(testing::Message() << "record " << r << " (" << catalog.entries[r].archive << ")");
    EXPECT_EQ(file.records[r].uniqueId, 0x34F300u + r);
    DecodedPicture decoded;
    ASSERT_EQ(readImageRecord(file.records[r].bytes, decoded), RecordError::none);
    EXPECT_EQ(decoded.format, std::uint8_t(mode | record_format::kType3));
    const SamplePicture* picture = pictureOf(catalog.entries[r]);
    ASSERT_NE(picture, nullptr);
    const auto rgba = preview::toRgba(decoded, picture->hasAlpha != 0);
    ASSERT_TRUE(rgba);
    ASSERT_EQ(rgba->width, width);
    ASSERT_EQ(rgba->height, height);

    const Plane expected = boxDownscale(placed(*picture), width, height);
    const Agreement a = compare(expected, *rgba, picture->hasAlpha != 0, grey);
    EXPECT_EQ(a.alphaMismatches, 0);
    EXPECT_LE(a.meanError, limits.mean);
    EXPECT_LE(a.worstError, limits.worst);

    // The limits are tight enough to see red and blue exchanged, or the picture 10 pixels off.
    Plane swapped = expected;
    for (std::size_t k = 0; k < swapped.rgba.size(); k += 4) std::swap(swapped.rgba[k], swapped.rgba[k + 2]);
    // Shifting all four edges keeps width and height, so the pixels still fit the rectangle. Ten
    // stage pixels are 2 output pixels at width 160 and 4 at width 320.
    SamplePicture moved = *picture;
    moved.stored.left += 10, moved.stored.right += 10, moved.stored.top += 10, moved.stored.bottom += 10;
    // Adds one when the wrong picture is rejected, which is the desired outcome.
    swapsCaught += !limits.pass(compare(swapped, *rgba, picture->hasAlpha != 0, grey));
    movesCaught += !limits.pass(
        compare(boxDownscale(placed(moved), width, height), *rgba, picture->hasAlpha != 0, grey));
  }
  // Nine tenths in whole numbers: of 20 records at least 18 must be caught. The rest leaves room
  // for pictures that barely change, such as one whose red and blue are nearly equal.
  EXPECT_GE(swapsCaught * 10, file.records.size() * 9);
  EXPECT_GE(movesCaught * 10, file.records.size() * 9);
}

TEST_P(SampleGameConversion, WritesTheDatabasesOfTheFileSetWithoutAMessage) {
  const auto [mode, files] = GetParam();
  RunResult run;
  runJob(run, mode, files);
  EXPECT_EQ(run.panel.messages(), std::vector<std::string>{test::sj("変換終了しました")});
  EXPECT_TRUE(run.panel.callsOf("warning:").empty());
  // Checked in both directions: a database that the file set leaves out must not exist either.
  EXPECT_EQ(std::filesystem::exists(run.scenario()), files != kFileSetImagesOnly);
  EXPECT_EQ(std::filesystem::exists(run.images()), files != kFileSetScenarioOnly);
  if (files != kFileSetImagesOnly) checkScenarioDatabase(run.scenario());
  if (files != kFileSetScenarioOnly) checkImageDatabase(run.images(), mode);
}

// Builds names such as Mode90_ImagesOnly, since GoogleTest wants unique names of letters, digits
// and underscores. The file set is used as an index, so its values must stay 0, 1 and 2 in the
// order of the table.
std::string runName(const ::testing::TestParamInfo<std::tuple<ModeCode, FileSet>>& info) {
  static const char* const sets[] = {"All", "ScenarioOnly", "ImagesOnly"};
  char name[32];
  std::snprintf(name, sizeof name, "Mode%02X_%s", std::get<0>(info.param), sets[std::get<1>(info.param)]);
  return name;
}

// Five modes times three file sets give 15 runs. The modes cover grey and 6-level colour in both
// sizes, and 0x20 in the small size.
INSTANTIATE_TEST_SUITE_P(ModesAndFileSets, SampleGameConversion,
                         ::testing::Combine(::testing::Values(0x00u, 0x10u, 0x20u, 0x80u, 0x90u),
                                            ::testing::Values(kFileSetAll, kFileSetScenarioOnly,
                                                              kFileSetImagesOnly)),
                         runName);

}  // namespace
}  // namespace vurovaz

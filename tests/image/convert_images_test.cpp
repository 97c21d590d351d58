/*
 * Runs the image conversion from catalogue entries and archive bytes to the finished qlrimg.pdb,
 * and then its stages one by one. A fixture writes archives to a temporary folder, fills the
 * catalogue by hand and checks the return code, the panel's calls and the database. The later
 * tests follow one picture: its data block is inflated into the canvas pixels, placed on the 800 x
 * 600 stage, scaled and converted for a mode, and packed into a record. Expected results come from
 * slower, plainer computations or from a second record that must be equal or different.
 */
#include "image/convert_images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "gamewriter/image_archive_writer.h"
#include "image/canvas.h"
#include "image/catalog.h"
#include "image/picture_data.h"
#include "imaging/pixels.h"
#include "imaging/resample.h"
#include "jobapi/job_context.h"
#include "pdb/pdb_reader.h"
#include "support/cp932.h"
#include "support/generators.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using gamewriter::ImageArchivePicture;
using gamewriter::testPattern;
using test::sj;

// Lays the parts one after another with a zero byte between them, so {"pic", "2"} becomes p i c 0
// 2 and then zeros, because the array starts zeroed. No length is checked here: the parts and
// their separators have to fit into PictureName.
PictureName nameOf(std::initializer_list<std::string_view> parts) {
  PictureName name{};
  std::size_t at = 0;
  for (const auto part : parts) {
    std::memcpy(name.data() + at, part.data(), part.size());
    at += part.size() + 1;
  }
  return name;
}

// Takes just the rectangle from the picture, not its pixels, so a test can pair an entry with a
// stream of another length. The coordinates are narrowed to 16 bits and have to fit there.
CatalogEntry entryFor(std::string_view archive, const ImageArchivePicture& picture, std::uint32_t dataOffset,
                      std::uint8_t hasAlpha, const PictureName& name) {
  CatalogEntry entry;
  std::memcpy(entry.archive, archive.data(), archive.size());
  entry.hasAlpha = hasAlpha;
  entry.left = std::int16_t(picture.left);
  entry.top = std::int16_t(picture.top);
  entry.right = std::int16_t(picture.right);
  entry.bottom = std::int16_t(picture.bottom);
  entry.dataOffset = dataOffset;
  entry.name = name;
  return entry;
}

// The pattern has the size of the rectangle, 4 bytes a pixel; a different seed gives pictures of
// equal size that can still be told apart.
ImageArchivePicture picture(int left, int top, int right, int bottom, std::uint8_t seed = 0) {
  ImageArchivePicture p;
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  p.pixels = testPattern(right - left, bottom - top, seed);
  return p;
}

std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& data) {
  // compressBound gives the worst case, so the buffer cannot be too small. compress2 then
  // overwrites size with the length it really used, and the resize cuts the unused tail, which
  // would otherwise stand behind the stream as stray bytes.
  uLongf size = compressBound(uLong(data.size()));
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// A data block as the archives hold it: 32 skipped bytes, then the zlib stream.
std::vector<std::uint8_t> dataBlock(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> block(32, 0x5A);
  const auto stream = deflated(data);
  block.insert(block.end(), stream.begin(), stream.end());
  return block;
}

// A file that cannot be opened reads as an empty vector, so tests about a missing database ask
// exists() instead.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A game folder whose archives are written by the test, with a catalog made by hand from the
// archives' real data offsets, so the conversion is tested apart from the catalog builder.
class ImageConversion : public ::testing::Test {
 protected:
  // The catalogue starts at full capacity with blank entries, and addArchive fills it from the
  // front. Left untouched it counts as holding no picture, which is what the empty catalogue test
  // relies on.
  void SetUp() override {
    settings.gameFolder = dir.folder() + "game" + kPathSeparator;
    settings.outputFolder = (dir.path() / "out").string();
    std::filesystem::create_directories(dir.path() / "out");
    catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  }

  // Writes the pictures as one archive and catalogues them after the entries already there,
  // named (archive's first letter, number).
  void addArchive(std::string_view archive, const std::vector<ImageArchivePicture>& pictures,
                  std::uint8_t hasAlpha = 0, const gamewriter::ImageArchiveOptions& options = {}) {
    // The assertion in here leaves this helper alone, not the calling test, which runs on with
    // whatever was catalogued before.
    const auto written = gamewriter::imageArchive(pictures, options);
    ASSERT_TRUE(gamewriter::writeImageArchiveFile(dir.path() / "game", archive, written.bytes));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      // A picture that carries its own offset keeps it in the catalogue too, so an entry can point
      // outside the file; otherwise the offset is the one the writer really used.
      const std::uint32_t offset = pictures[i].dataOffset.value_or(written.dataOffsets[i]);
      // Numbering goes on across archives: after two pictures in the first archive, the next
      // archive starts with "3".
      const std::string number = std::to_string(count + 1);
      catalog.entries[count++] = entryFor(archive, pictures[i], offset, hasAlpha, nameOf({"pic", number}));
    }
    archives.push_back(written.bytes);
  }

  // base and span are thousandths of the progress bar: 1000 from 0 covers the whole bar, 500 from
  // 500 its second half. Settings and the cancel flag can be changed up to this call, as the
  // context is made here.
  int run(int span = 1000, int base = 0) {
    JobContext context(settings, panel, cancel);
    return convertImages(context, catalog, span, base);
  }

  // Stays on the folder made in SetUp, even when a test points settings.outputFolder elsewhere.
  [[nodiscard]] std::filesystem::path output() const { return dir.path() / "out" / "qlrimg.pdb"; }

  test::TempDir dir;
  JobSettings settings;
  test::RecordingPanel panel;
  std::atomic<int> cancel{0};
  ImageCatalog catalog;
  std::size_t count = 0;
  std::vector<std::vector<std::uint8_t>> archives;
};

// No picture means no archive could be read: a database of no records would replace a good one.
TEST_F(ImageConversion, EmptyCatalogFailsAndLeavesAnExistingDatabase) {
  const std::string existing = "an earlier qlrimg.pdb";
  std::ofstream(output(), std::ios::binary) << existing;
  EXPECT_EQ(run(), 1);
  const auto bytes = readFile(output());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), existing);
  EXPECT_EQ(panel.messages(),
            std::vector<std::string>{test::sj("画像が見つからないため qlrimg.pdb を作成しませんでした")});
  EXPECT_TRUE(panel.progressTexts().empty());
}

TEST_F(ImageConversion, OneRecordPerPictureInCatalogOrderFromItsOwnDataBlock) {
  addArchive("Back_c", {picture(0, 0, 800, 600, 1), picture(100, 50, 300, 250, 2)});
  addArchive("Chr_c", {picture(-40, 20, 260, 620, 3)}, 1);
  // Names are joined with slashes in the status line, however many parts they have; the third
  // entry checks this with three parts instead of two.
  catalog.entries[2].name = nameOf({"X", "Y", "Z"});

  EXPECT_EQ(run(500, 500), 0);
  EXPECT_TRUE(panel.messages().empty());
  // Three pictures share 500 steps from 500 on: 500, 500 + 166, 500 + 333 and 1000 at the end. The
  // fractions are cut off, not rounded, hence 66.6 and not 66.7.
  EXPECT_EQ(panel.progressTexts(), (std::vector<std::string>{"50.0%", "66.6%", "83.3%", "100.0%"}));
  EXPECT_EQ(panel.callsOf("status:"),
            (std::vector<std::string>{"Back_c/pic/1", "Back_c/pic/2", "Chr_c/X/Y/Z", "output PDB"}));

  const auto bytes = readFile(output());
  PdbFileView file;
  ASSERT_EQ(readPdb(bytes, file), PdbError::none);
  ASSERT_EQ(file.records.size(), 3u);
  PictureBuffers buffers;
  for (std::size_t r = 0; r < 3; ++r) {
    // The ids follow the catalogue order without gaps from 0x34F300, so the third record has
    // 0x34F302.
    EXPECT_EQ(file.records[r].uniqueId, 0x34F300u + r);
    const CatalogEntry& entry = catalog.entries[r];
    const auto& archive = archives[r < 2 ? 0 : 1];
    // The source begins at the entry's data block and runs to the end of the archive, so the zlib
    // stream itself has to say where the picture ends.
    MemoryByteSource source(ByteSpan(archive).subspan(entry.dataOffset));
    const PictureResult expected = convertPictureData(source, entry, settings.modeCode, buffers, nullptr);
    ASSERT_EQ(expected.status, PictureStatus::ok);
    const auto record = ByteSpan(buffers.recordBuffer()).first(expected.recordLength);
    // A record in the file may be longer than the converted bytes, so just the leading part is
    // compared.
    ASSERT_GE(file.records[r].bytes.size(), record.size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), file.records[r].bytes.begin())) << "record " << r;
  }
  // Guards the loop above: if each picture were read from the same block, equal records could hide
  // it. The two pictures differ in place and pattern.
  EXPECT_FALSE(std::equal(file.records[0].bytes.begin(), file.records[0].bytes.end(),
                          file.records[1].bytes.begin(), file.records[1].bytes.end()));
}

TEST_F(ImageConversion, CancelStopsBeforeTheNextPictureAndWritesNothing) {
  addArchive("Back_c", {picture(0, 0, 80, 60), picture(0, 0, 80, 60, 5), picture(0, 0, 80, 60, 9)});
  // The flag is raised from inside the second progress call, 33.3%, which comes after the first
  // picture and before the status line of the second. That makes the stopping point exact, without
  // threads or timing.
  panel.onProgress = [&](int, std::string_view) {
    if (panel.progressTexts().size() == 2) cancel = 1;
  };
  // A cancelled run returns 0 and shows no message, unlike a failed one, which returns 1.
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(std::filesystem::exists(output()));
  EXPECT_EQ(panel.callsOf("status:"), std::vector<std::string>{"Back_c/pic/1"});
  EXPECT_EQ(panel.progressTexts(), (std::vector<std::string>{"0.0%", "33.3%"}));
  EXPECT_TRUE(panel.messages().empty());
}

TEST_F(ImageConversion, UnwritableOutputFolderIsReportedAndStillSucceeds) {
  addArchive("Back_c", {picture(0, 0, 80, 60)});
  // Neither folder of this path is created, so the database cannot be opened for writing although
  // the conversion itself succeeded.
  settings.outputFolder = (dir.path() / "missing" / "folder").string();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(panel.messages(), std::vector<std::string>{sj("qlrimg.pdbの作成に失敗しました")});
}

TEST_F(ImageConversion, OversizedType3RecordWarnsThroughThePanel) {
  ImageArchivePicture noise = picture(0, 0, 800, 600);
  test::Lcg lcg(12345);
  // Noise hardly compresses, which is what drives the record over the limit; a regular pattern
  // would shrink well below it.
  for (auto& byte : noise.pixels) byte = std::uint8_t(lcg.next() >> 23);
  addArchive("Event_c", {noise});
  // This mode gives 320 x 240 pixels of one byte, 76800 bytes before packing, more than the 65534
  // (0xFFFE) at which the record is found to end.
  settings.modeCode = 0x90;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(panel.callsOf("warning:"), std::vector<std::string>{"VGLPalmImageCompress/Type3:over 64K"});
  PdbFileView file;
  const auto bytes = readFile(output());
  ASSERT_EQ(readPdb(bytes, file), PdbError::none);
  ASSERT_EQ(file.records.size(), 1u);
  EXPECT_EQ(file.records[0].bytes.size(), 0xFFFEu);
}

TEST_F(ImageConversion, MissingArchiveIsReportedWithItsFullPath) {
  addArchive("Back_c", {picture(0, 0, 80, 60)});
  const ImageArchivePicture lost = picture(0, 0, 80, 60);
  // The entry names an archive that is never written to the game folder. The first picture is
  // sound, yet one unreadable archive is enough to leave no database at all.
  catalog.entries[count++] = entryFor("Chr_c", lost, 14, 1, nameOf({"A", "B"}));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(panel.messages(), std::vector<std::string>{imageArchivePath(settings.gameFolder, "Chr_c") +
                                                       sj(" が読み込めませんでした")});
  EXPECT_FALSE(std::filesystem::exists(output()));
}

// damage may change the second picture and the writer's options. goodBlockEnd is the offset where
// the first picture's block ends and the second one's begins, which lets a case cut the file
// inside the second block.
struct FailureCase {
  const char* what;
  std::function<void(ImageArchivePicture&, gamewriter::ImageArchiveOptions&, std::uint32_t goodBlockEnd)>
      damage;
  std::string message;
};

class ImageConversionFailure : public ImageConversion, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImageConversionFailure, ReportsOnceAndWritesNothing) {
  const FailureCase& c = GetParam();
  ImageArchivePicture good = picture(0, 0, 40, 30);
  ImageArchivePicture bad = picture(10, 10, 50, 40, 7);
  gamewriter::ImageArchiveOptions options;
  // A first, undamaged layout is needed to learn the offset. The cases that use it change nothing
  // but the file length, so it still holds in the archive written afterwards.
  const auto layout = gamewriter::imageArchive(std::vector{good, bad});
  c.damage(bad, options, layout.dataOffsets[1]);
  addArchive("Back_c", {good, bad}, 0, options);

  EXPECT_EQ(run(), 1);
  EXPECT_EQ(panel.messages(), std::vector<std::string>{c.message});
  EXPECT_FALSE(std::filesystem::exists(output()));
  // The status line comes before the work on a picture, so two lines mean that the first went
  // through and the second was begun.
  EXPECT_EQ(panel.callsOf("status:").size(), 2u) << "fails at the second picture";
}

// Cut inside the stream, cut inside the 32 skipped bytes and an offset past the end share this one
// text: running out of input reads the same wherever it happens.
const std::string kEndOfFile = "zlib:inflate error\nunexpected end of file";

// Each message is the fixed first line and then the inflater's own detail, except for the size
// refusal, which names the picture. The buffer holds 4 MiB, so the stream of 0x400001 bytes is one
// byte too long, while its rectangle of 40 x 30 would have fitted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageConversionFailure,
    ::testing::Values(
        FailureCase{"CorruptStream",
                    [](auto& bad, auto&, auto) {
                      // A zlib header read as a 16-bit number must divide by 31. 'n', 'o' is
                      // 0x6E6F = 28271, which leaves 30, so the stream is refused at its first two
                      // bytes.
                      bad.rawStream = std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'z'};
                    },
                    "zlib:inflate error\nincorrect header check"},
        FailureCase{"BrokenDeflateData",
                    [](auto& bad, auto&, auto) {
                      // Bytes 0 and 1 are the zlib header and stay valid, so inflating gets as far
                      // as the first deflate block. In 0xFF the two bits for the block type are
                      // both set, a value the format reserves.
                      auto stream = deflated(bad.pixels);
                      stream[2] = 0xFF;  // an invalid block type
                      bad.rawStream = stream;
                    },
                    "zlib:inflate error\ninvalid block type"},
        FailureCase{"TooLargeForTheBuffer",
                    [](auto& bad, auto&, auto) {
                      // The stream still holds the 40 x 30 picture, so the refusal has to come
                      // from the rectangle in the entry and not from the inflated length.
                      bad.right = bad.left + 1025;  // 1025 x 1024 pixels of 4 bytes: 4 KiB too many
                      bad.bottom = bad.top + 1024;
                    },
                    sj("Back_c/pic/2 の画像が大きすぎます")},
        FailureCase{
            "InflatesBeyondTheBuffer",
            [](auto& bad, auto&, auto) { bad.rawStream = deflated(std::vector<std::uint8_t>(0x400001, 1)); },
            "zlib:inflate error\nz.avail_out == 0"},
        FailureCase{"BlockCutShortByTheEndOfTheFile",
                    [](auto&, auto& options, std::uint32_t block) { options.fileBytes = block + 32 + 20; },
                    kEndOfFile},
        FailureCase{"BlockHeadCutShort",
                    [](auto&, auto& options, std::uint32_t block) { options.fileBytes = block + 10; },
                    kEndOfFile},
        FailureCase{"DataOffsetBeyondTheFile", [](auto& bad, auto&, auto) { bad.dataOffset = 0x7FFFFFF0u; },
                    kEndOfFile}),
    [](const auto& info) { return std::string(info.param.what); });

// Canvas pixel (x, y) by the inverse mapping: the picture's pixel at (x - left, y - top) when
// it lies inside the picture and inside what the stream gave, else zero.
void expectPlaced(Canvas& canvas, const CatalogEntry& e, ByteSpan pixels, std::size_t pixelBytes) {
  // Asked for through placedStage and not read from canvas.stage, because a picture that is
  // exactly the stage may stay where it was inflated.
  const ByteSpan placed = placedStage(canvas);
  ASSERT_EQ(placed.size(), kStageBytes);
  const int w = e.right - e.left;
  const int h = e.bottom - e.top;
  int wrong = 0;
  for (int y = 0; y < kStageHeight; ++y) {
    for (int x = 0; x < kStageWidth; ++x) {
      const int sx = x - e.left;
      const int sy = y - e.top;
      std::uint8_t expected[4] = {0, 0, 0, 0};
      // A rectangle with no or negative width or height covers nothing, so the whole stage is
      // expected to be zero.
      if (w > 0 && h > 0 && sx >= 0 && sx < w && sy >= 0 && sy < h) {
        // Rows lie without padding at the picture's full width, including columns that are cut
        // off. In a picture 200 wide, column 3 of row 2 starts at (2 * 200 + 3) * 4 = 1612.
        const std::size_t at = (std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 4;
        if (at + 4 <= pixelBytes) std::memcpy(expected, pixels.data() + at, 4);
      }
      const std::size_t p = std::size_t(y) * kStageWidth + std::size_t(x);
      const bool same = std::equal(expected, expected + 4, placed.begin() + std::ptrdiff_t(p * 4));
      // One misplaced row would fail at hundreds of pixels, so just the first three are reported.
      if (!same && ++wrong <= 3) ADD_FAILURE() << "canvas pixel (" << x << ", " << y << ")";
    }
  }
}

// A left edge of -100 means that stage column 0 shows picture column 100 and column 699 shows the
// last one, 799. Mixing up the two directions would still pass for the picture that is the stage
// exactly, hence the many offsets.
TEST(PlaceOnCanvas, ClipsToTheStage) {
  struct Case {
    int left, top, right, bottom;
    const char* what;
  };
  const Case cases[] = {
      {-100, 0, 700, 600, "first 100 columns cut off, the rest fills columns 0 to 699"},
      {100, 0, 900, 40, "columns past 799 cut off"},
      {30, -20, 90, 50, "rows above the stage cut off"},
      {30, 580, 90, 640, "rows below the stage cut off"},
      {-100, -100, 900, 700, "larger than the stage on every side"},
      {800, 0, 900, 10, "wholly right of the stage"},
      {-60, 10, 0, 20, "wholly left of the stage"},
      {10, 600, 20, 610, "wholly below the stage"},
      {20, 10, 10, 30, "negative width"},
      {10, 10, 30, 10, "no height"},
      {0, 0, 800, 600, "the stage exactly"},
  };
  PictureBuffers buffers;
  Canvas& canvas = buffers.canvas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageArchivePicture p = picture(c.left, c.top, c.right, c.bottom, 3);
    const CatalogEntry entry = entryFor("Back_c", p, 0, 0, {});
    std::fill(canvas.stage.begin(), canvas.stage.end(), 0xEE);  // leftovers of an earlier picture
    std::copy(p.pixels.begin(), p.pixels.end(), canvas.pixels.begin());
    // Set by hand here, since no stream is inflated: placing relies on it to know how many bytes
    // of the buffer belong to this picture.
    canvas.pixelBytes = p.pixels.size();
    EXPECT_EQ(placeOnCanvas(canvas, entry), 0);
    EXPECT_EQ(canvas.width, 800);
    EXPECT_EQ(canvas.height, 600);
    expectPlaced(canvas, entry, p.pixels, p.pixels.size());
  }
}

TEST(PlaceOnCanvas, PlacesOnlyThePixelsTheStreamGave) {
  PictureBuffers buffers;
  Canvas& canvas = buffers.canvas();
  // The second covers the stage exactly but its stream stops short, so it cannot stay in place.
  for (const ImageArchivePicture& p : {picture(-10, 5, 90, 65, 1), picture(0, 0, 800, 600, 2)}) {
    const CatalogEntry entry = entryFor("Chr_c", p, 0, 1, {});
    std::fill(canvas.stage.begin(), canvas.stage.end(), 0xEE);
    std::copy(p.pixels.begin(), p.pixels.end(), canvas.pixels.begin());
    // Half the rows and a pixel cut in two; the buffer behind holds leftovers that must not show.
    canvas.pixelBytes = p.pixels.size() / 2 + 6;
    std::fill(canvas.pixels.begin() + std::ptrdiff_t(canvas.pixelBytes), canvas.pixels.end(), 0x77);
    EXPECT_EQ(placeOnCanvas(canvas, entry), 0);
    EXPECT_EQ(canvas.hasAlpha, 1);
    // For the 800 x 600 picture 960006 bytes are valid: 300 rows, then pixel (0, 300) whole and
    // two bytes of pixel (1, 300). That last one must come out as zero, neither half filled nor
    // completed with 0x77.
    expectPlaced(canvas, entry, p.pixels, canvas.pixelBytes);
  }
}

// What scaleAndConvert must leave at the start of the stage: the placed stage scaled by the
// general float path, split into its colour and alpha planes and converted as a whole.
std::vector<std::uint8_t> convertedByPlanes(ByteSpan placed, ModeCode mode, bool hasAlpha) {
  // Bit 0x80 chooses the larger output and the bits 0x70 the depth. The depth is used as an index
  // into a table of three, so modes passed here must have 0, 1 or 2 there.
  const bool wide = (mode & 0x80) != 0;
  std::vector<std::uint8_t> scaled(placed.size());
  ResampleParams scale;
  scale.source = placed;
  scale.channels = 4;
  scale.sourceWidth = scale.regionWidth = kStageWidth;
  scale.sourceHeight = scale.regionHeight = kStageHeight;
  scale.dest = scaled;
  // 800 x 600 becomes 320 x 240 at 0.4 and 160 x 120 at 0.2.
  scale.scaleX = scale.scaleY = wide ? 0.4f : 0.2f;
  EXPECT_EQ(resampleAreaGeneral(scale), 0);
  // outWidth and outHeight are filled in by the resampling call, so they can be read only after
  // it.
  const std::size_t pixels = std::size_t(scale.outWidth) * std::size_t(scale.outHeight);
  std::vector<std::uint8_t> colour, alpha;
  for (std::size_t i = 0; i < pixels; ++i) {
    colour.insert(colour.end(), scaled.begin() + std::ptrdiff_t(4 * i),
                  scaled.begin() + std::ptrdiff_t(4 * i + 3));
    alpha.push_back(scaled[4 * i + 3]);
  }
  struct Method {
    std::uint8_t method, dither;
  };
  static constexpr Method kByDepth[] = {{kMethodGrey4, 1}, {kMethodColour8, 1}, {kMethodColour16, 0}};
  const Method m = kByDepth[(mode & 0x70) >> 4];
  // Three bytes a pixel is more than these three formats take; the resize after the conversion
  // cuts the buffer to the real row length times the height.
  std::vector<std::uint8_t> out(colour.size());
  PixelParams p;
  p.source = colour;
  p.alpha = alpha;
  p.dest = out;
  p.width = scale.outWidth;
  p.height = scale.outHeight;
  p.method = m.method;
  p.dither = m.dither;
  // Alpha below the threshold is transparent: with 248, 247 is and 248 is not. No byte lies below
  // 0, so an opaque picture loses no pixel whatever its alpha bytes say.
  p.threshold = hasAlpha ? 248 : 0;
  EXPECT_EQ(convertPixels(p), 0);
  out.resize(convertedRowBytes(m.method, std::size_t(scale.outWidth)) * std::size_t(scale.outHeight));
  return out;
}

// Scaling and converting a row at a time gives what scaling the whole placed stage and converting
// its planes gives, for every mode, with and without transparency: for a picture that is the
// stage, one whose rows fill stage rows, and one whose rows are put together. The pixels are
// noise, a quarter of them near white, and alpha lies around the threshold, so sums meet the
// truncation points and both sides of 248. The stage holds leftovers when scaling starts.
TEST(ScaleAndConvert, GivesTheConversionOfTheScaledPlanes) {
  test::Lcg lcg(5);
  const auto noisy = [&lcg](ImageArchivePicture p) {
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
      // With a 32-bit draw r has 24 bits, so r >> 20 is 0 to 15 and alpha runs from 236 to 251, on
      // both sides of 248.
      const std::uint32_t r = lcg.next() >> 8;
      p.pixels[i] = i % 4 == 3     ? std::uint8_t(236 + (r >> 20))
                    : (r & 3) == 0 ? std::uint8_t(250 + (r >> 21))
                                   : std::uint8_t(r >> 16);
    }
    return p;
  };
  PictureBuffers buffers;
  Canvas& canvas = buffers.canvas();
  for (const ImageArchivePicture& p : {noisy(picture(0, 0, 800, 600)), noisy(picture(0, 100, 800, 500)),
                                       noisy(picture(-30, 45, 610, 590))}) {
    for (const ModeCode mode : {0x00u, 0x10u, 0x20u, 0x80u, 0x90u}) {
      for (const std::uint8_t hasAlpha : {0, 1}) {
        SCOPED_TRACE("picture at " + std::to_string(p.left) + ", " + std::to_string(p.top) + ", mode " +
                     std::to_string(mode) + ", hasAlpha " + std::to_string(hasAlpha));
        std::copy(p.pixels.begin(), p.pixels.end(), canvas.pixels.begin());
        canvas.pixelBytes = p.pixels.size();
        // Placed anew in each round, because scaling leaves the output's width and height in the
        // canvas and the converted picture at the start of the stage.
        ASSERT_EQ(placeOnCanvas(canvas, entryFor("Back_c", p, 0, hasAlpha, {})), 0);
        const std::vector<std::uint8_t> expected =
            convertedByPlanes(placedStage(canvas), mode, hasAlpha == 1);
        // The expected bytes are already computed at this point. Overwriting the stage shows that
        // scaling takes its input from the canvas pixels and writes over each output byte, so this
        // must not move above the call that reads the placed stage.
        std::fill(canvas.stage.begin(), canvas.stage.end(), 0xEE);
        scaleAndConvert(canvas, mode);
        const bool wide = (mode & 0x80) != 0;
        EXPECT_EQ(canvas.height, wide ? 240 : 120);
        // Width counts bytes just for the 4-bit modes: 160 pixels give 80, and 320 give 160. For
        // mode 0x20 it stays the pixel count, 160, though each pixel takes two bytes.
        EXPECT_EQ(canvas.width, ((mode & 0x70) == 0 ? 80 : 160) * (wide ? 2 : 1)) << "4-bit rows in bytes";
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), canvas.stage.begin()));
      }
    }
  }
}

// Takes the whole path of one picture without archive or panel. The buffers are new in each call,
// so two records can be compared without leftovers of an earlier one, and the result is copied out
// because it lies inside them.
std::vector<std::uint8_t> recordOf(const ImageArchivePicture& p, std::uint8_t hasAlpha, ModeCode mode) {
  PictureBuffers buffers;
  const CatalogEntry entry = entryFor("Back_c", p, 0, hasAlpha, {});
  const auto block = dataBlock(p.pixels);
  MemoryByteSource source(block);
  const PictureResult result = convertPictureData(source, entry, mode, buffers, nullptr);
  EXPECT_EQ(result.status, PictureStatus::ok);
  const auto record = buffers.recordBuffer().first(result.recordLength);
  return {record.begin(), record.end()};
}

// Sets the fourth byte of each pixel and leaves the colours as they are.
ImageArchivePicture withAlpha(ImageArchivePicture p, std::uint8_t alpha) {
  for (std::size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = alpha;
  return p;
}

TEST(PictureRecord, TransparencyOnlyForPicturesWithAlpha) {
  const ImageArchivePicture base = picture(100, 100, 600, 500, 4);
  const ImageArchivePicture otherColours = picture(100, 100, 600, 500, 90);
  for (const ModeCode mode : {0x00u, 0x10u, 0x20u, 0x80u, 0x90u}) {
    SCOPED_TRACE(mode);
    const auto opaque = recordOf(withAlpha(base, 255), 0, mode);
    EXPECT_EQ(recordOf(withAlpha(base, 0), 0, mode), opaque)
        << "alpha bytes of an opaque picture are ignored";
    // Outside the rectangle the stage is zero, alpha included, so with alpha in use and each pixel
    // at 0 the complete picture is transparent. This record is the yardstick for the ones below.
    const auto clear = recordOf(withAlpha(base, 0), 1, mode);
    EXPECT_NE(clear, opaque);
    EXPECT_EQ(recordOf(withAlpha(otherColours, 0), 1, mode), clear) << "transparent pixels carry no colour";
    EXPECT_EQ(recordOf(withAlpha(base, 247), 1, mode), clear) << "below the threshold 248";
    EXPECT_NE(recordOf(withAlpha(base, 248), 1, mode), clear) << "at the threshold, opaque";
  }
}

TEST(PictureRecord, HeaderGivesTheFormatAndTheCompressorsRowLength) {
  struct Case {
    ModeCode mode;
    std::uint8_t format, halfWidth, height;
  };
  // 4-bit rows are handed over in bytes: 80 at 160 pixels, 160 at 320 pixels.
  const Case cases[] = {
      {0x00, 0x03, 40, 120}, {0x10, 0x13, 80, 120},  {0x20, 0x23, 80, 120},
      {0x80, 0x83, 80, 240}, {0x90, 0x93, 160, 240},
  };
  const ImageArchivePicture p = picture(0, 0, 800, 600, 2);
  for (const Case& c : cases) {
    const auto record = recordOf(p, 0, c.mode);
    ASSERT_GE(record.size(), 6u);
    // The format byte is the mode with 3 in its low bits: 0x90 gives 0x93. The width is stored
    // halved, which lets 320 fit into one byte as 160, while the height of 240 fits as it is.
    EXPECT_EQ(record[0], c.format);
    EXPECT_EQ(record[1], 6);
    EXPECT_EQ(record[2], c.halfWidth) << "mode " << c.mode;
    EXPECT_EQ(record[3], c.height) << "mode " << c.mode;
  }
}

TEST(InflateDataBlock, AnyReadSizeGivesThePicture) {
  const auto pixels = testPattern(37, 23, 5);
  const auto block = dataBlock(pixels);
  for (const std::size_t chunk :
       {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{32}, std::size_t{33}}) {
    for (const std::size_t readBytes : {std::size_t{1}, std::size_t{31}, std::size_t{0x40000}}) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", read buffer " << readBytes);
      // The chunk size limits what one read delivers. 32 ends a read exactly behind the skipped
      // bytes and 33 brings the first stream byte along with them; a read buffer of 31 cannot even
      // hold the skipped part at once.
      MemoryByteSource source(block, chunk);
      std::vector<std::uint8_t> read(readBytes);
      // The 100 spare bytes make sure that the reported length comes from the end of the stream
      // and not from the size of the buffer.
      std::vector<std::uint8_t> output(pixels.size() + 100, 0xCC);
      const InflateResult result = inflateDataBlock(source, read, output);
      ASSERT_EQ(result.status, PictureStatus::ok) << result.detail;
      EXPECT_EQ(result.inflatedBytes, pixels.size());
      EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), output.begin()));
    }
  }
}

TEST(InflateDataBlock, APictureMayFillTheBufferExactly) {
  const std::vector<std::uint8_t> pixels(4096, 0x42);
  const auto block = dataBlock(pixels);
  // Fed byte by byte, the output is full while the checksum at the end of the stream is still to
  // come. A full buffer alone is therefore no error; the stream has to be read on to its end
  // first.
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
    std::vector<std::uint8_t> read(0x40000);
    std::vector<std::uint8_t> exact(pixels.size());
    MemoryByteSource fits(block, chunk);
    const InflateResult ok = inflateDataBlock(fits, read, exact);
    EXPECT_EQ(ok.status, PictureStatus::ok) << "chunk " << chunk << ": " << ok.detail;
    EXPECT_EQ(ok.inflatedBytes, pixels.size());

    // One byte less and the last pixel byte has no room, which is reported as a full output and
    // not as broken data.
    std::vector<std::uint8_t> short1(pixels.size() - 1);
    MemoryByteSource overflows(block, chunk);
    const InflateResult full = inflateDataBlock(overflows, read, short1);
    EXPECT_EQ(full.status, PictureStatus::outputFull) << "chunk " << chunk;
    EXPECT_EQ(full.detail, "z.avail_out == 0");
  }
}

TEST(InflateDataBlock, DataThatEndsEarlyIsAnInflateError) {
  const auto block = dataBlock(testPattern(20, 20));
  // Nothing at all, inside the skipped bytes, right behind them, one stream byte, and the last
  // checksum byte missing. In the last case the pixels can be complete already, but a stream
  // without its end still counts as an error.
  const std::size_t cuts[] = {0, 5, 32, 33, block.size() - 1};
  for (const std::size_t cut : cuts) {
    MemoryByteSource source(ByteSpan(block).first(cut));
    std::vector<std::uint8_t> read(0x40000);
    // Far more than the 1600 bytes of the picture, so a full output cannot be what stops these
    // runs.
    std::vector<std::uint8_t> output(0x10000);
    const InflateResult result = inflateDataBlock(source, read, output);
    EXPECT_EQ(result.status, PictureStatus::inflateError) << "cut at " << cut;
    EXPECT_EQ(result.detail, "unexpected end of file") << "cut at " << cut;
  }
}

TEST(PictureRecord, ShortStreamPlacesWhatItGave) {
  // A 100 x 100 rectangle whose stream holds 30 rows: the rest stays zero, as if it were black.
  const ImageArchivePicture full = withAlpha(picture(0, 0, 100, 100, 6), 255);
  ImageArchivePicture shortStream = full;
  shortStream.pixels.resize(100 * 30 * 4);
  ImageArchivePicture padded = shortStream;
  // Writes the 70 missing rows into the stream as zeros. Equal records then show that rows never
  // delivered and rows delivered as zero end up the same, and the comparison with the full picture
  // shows that these rows do matter.
  padded.pixels.resize(full.pixels.size(), 0);
  EXPECT_EQ(recordOf(shortStream, 1, 0x10), recordOf(padded, 1, 0x10));
  EXPECT_NE(recordOf(shortStream, 1, 0x10), recordOf(full, 1, 0x10));
}

}  // namespace
}  // namespace vurovaz

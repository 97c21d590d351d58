/*
 * Checks the making of previews from the bottom up: palettes, conversion to RGBA, the transparency
 * guess, the PNG writer and the contact sheet, then previewDatabase() in this process and last the
 * built program in a child process. What the PNG writer makes is read back by the decoder in the
 * test support code, so the writer is not checked against itself. The in-process tests compress
 * their own records and pass them on as views, so the record bytes must outlive the call. The
 * program tests share one converted sample game, which they read or copy but do not change, and
 * write into folders of their own.
 */
#include "preview/preview.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "gamewriter/sample_game.h"
#include "imaging/compress.h"
#include "imaging/record_reader.h"
#include "pdb/palm_database.h"
#include "preview/png_writer.h"
#include "support/generators.h"
#include "support/png_decode.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

// The program under test is built with the same sanitizers, which reserve terabytes of address
// space at start: a limit on it cannot be tested there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VUROVAZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The inner #if stands on its own because a compiler without __has_feature could not parse the
// call, even behind a defined() test in the same condition.
#define VUROVAZ_SANITIZED 1
#endif
#endif

namespace vurovaz::preview {
namespace {

TEST(Palettes, HandheldColours) {
  struct Case {
    Rgba8 got, want;
    const char* what;
  };
  // Grey is 255 - 17 * n, so 8 gives 119. The cube counts down from white in steps of 51, green
  // fastest: index = 108 * (b / 3) + 18 * r + 6 * (b % 3) + g, with r, g and b the steps taken.
  // For 196, 88 is left after 108, which gives r = 4, b = 3 + 2 = 5 and g = 4: red 51, green 51,
  // blue 0.
  const Case cases[] = {
      {greyColour(0), {255, 255, 255, 255}, "grey 0 is white"},
      {greyColour(8), {119, 119, 119, 255}, "grey 8"},
      {greyColour(15), {0, 0, 0, 255}, "grey 15 is black"},
      {cubeColour(0), {255, 255, 255, 255}, "cube 0 is white"},
      {cubeColour(5), {255, 0, 255, 255}, "cube 5"},
      {cubeColour(6), {255, 255, 204, 255}, "cube 6"},
      {cubeColour(18), {204, 255, 255, 255}, "cube 18"},
      {cubeColour(108), {255, 255, 102, 255}, "cube 108"},
      {cubeColour(196), {51, 51, 0, 255}, "cube 196, where the pixel (blue 0x10, green 0x20, red 0x30) goes"},
      {cubeColour(215), {0, 0, 0, 255}, "cube 215 is black"},
      {cubeColour(216), {0, 0, 0, 255}, "beyond the cube"},
      {rgb565Colour(0xFFFF), {255, 255, 255, 255}, "RGB565 white"},
      {rgb565Colour(0xF800), {255, 0, 0, 255}, "RGB565 red in the top bits"},
      {rgb565Colour(0x07E0), {0, 255, 0, 255}, "RGB565 green"},
      {rgb565Colour(0x001F), {0, 0, 255, 255}, "RGB565 blue in the low bits"},
      {rgb565Colour(0x3102), {49, 32, 16, 255}, "RGB565 of (blue 0x10, green 0x20, red 0x30)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

DecodedPicture picture(std::uint8_t format, std::int32_t widthBytes, std::int32_t height,
                       std::vector<std::uint8_t> pixels) {
  DecodedPicture p;
  p.format = format;
  p.method = format & 0x0F;
  // Bits 0x70 of the format give the depth and the low four the method. At depth 0x20 a pixel is
  // two bytes, so 4 bytes make a width of 2. At 4 bits the unit stays one byte, so width counts
  // bytes, each holding two pixels.
  p.unit = (format & 0x70) == 0x20 ? 2 : 1;
  p.widthBytes = widthBytes;
  p.width = widthBytes / p.unit;
  p.height = height;
  p.pixels = std::move(pixels);
  return p;
}

std::vector<Rgba8> pixelsOf(const RgbaImage& image) {
  std::vector<Rgba8> out;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4)
    out.push_back({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]});
  return out;
}

TEST(ToRgba, EveryDepthOpaqueAndTransparent) {
  constexpr Rgba8 white{255, 255, 255, 255}, black{0, 0, 0, 255}, clear{0, 0, 0, 0};
  struct Case {
    DecodedPicture p;
    bool transparent;
    std::vector<Rgba8> want;
    const char* what;
  };
  // In an opaque 8-bit picture a byte is the cube index itself; in a transparent one it is 255
  // minus the index and 0 is clear, so 255 is white and 40 is index 215, black. The 4-bit and
  // 16-bit values keep their meaning and only 0 becomes clear.
  const Case cases[] = {
      {picture(0x03, 2, 1, {0x0F, 0x80}),
       false,
       {white, black, {119, 119, 119, 255}, white},
       "4-bit, high nibble first"},
      {picture(0x03, 2, 1, {0x0F, 0x80}),
       true,
       {clear, black, {119, 119, 119, 255}, clear},
       "4-bit, 0 transparent"},
      {picture(0x13, 3, 1, {0, 215, 5}), false, {white, black, {255, 0, 255, 255}}, "8-bit cube indices"},
      {picture(0x13, 3, 1, {0, 255, 40}), true, {clear, white, black}, "8-bit complements"},
      {picture(0x23, 4, 1, {0xF8, 0x00, 0x00, 0x00}),
       false,
       {{255, 0, 0, 255}, black},
       "16-bit, high byte first"},
      {picture(0x23, 4, 1, {0x00, 0x01, 0x00, 0x00}), true, {{0, 0, 8, 255}, clear}, "16-bit, 0 transparent"},
  };
  for (const Case& c : cases) {
    const auto image = toRgba(c.p, c.transparent);
    ASSERT_TRUE(image) << c.what;
    // The number of wanted pixels can serve as the width because each picture in the table is one
    // row high.
    EXPECT_EQ(image->width, int(c.want.size())) << c.what;
    EXPECT_EQ(pixelsOf(*image), c.want) << c.what;
  }
  EXPECT_FALSE(toRgba(picture(0x33, 2, 1, {1, 2}), false)) << "no palette for depth 0x30";
  EXPECT_FALSE(toRgba(picture(0x13, 4, 2, {1, 2, 3}), false)) << "rows incomplete";
}

// 16-bit rows of a 4 x 4 picture, 0 where '.', 0x1234 elsewhere.
std::vector<std::uint8_t> rgb565Rows(std::initializer_list<const char*> rows) {
  // Each character becomes two bytes, high byte first, so a row of four characters is 8 bytes, the
  // widthBytes the callers pass.
  std::vector<std::uint8_t> out;
  for (const char* row : rows)
    for (const char* c = row; *c != '\0'; ++c)
      out.insert(out.end(), {std::uint8_t(*c == '.' ? 0 : 0x12), std::uint8_t(*c == '.' ? 0 : 0x34)});
  return out;
}

// For 4-bit pictures the four corners decide: the bytes 00 00 / 05 50 are the pixels 0000 / 0550
// with 0 in every corner, and 51 at the end spoils the last one. For 16-bit pictures the shape of
// the 0 areas decides: whole rows at top and bottom or whole columns at the sides are black
// borders, while holes inside a frame or outline mean transparency.
TEST(LooksTransparent, FromTheValuesTheyCanHold) {
  struct Case {
    DecodedPicture p;
    bool want;
    const char* what;
  };
  // In 8 bits, opaque pictures use 0 to 215 and transparent ones 0 and 40 to 255. A value from 1
  // to 39 therefore proves a picture opaque and one from 216 up proves it transparent. When the
  // values fit both, a 0 tips the guess to transparent.
  const Case cases[] = {
      {picture(0x13, 4, 1, {0, 0, 250, 120}), true, "8-bit complements and 0"},
      {picture(0x13, 4, 1, {0, 0, 39, 120}), false, "8-bit 1 to 39 only in opaque pictures"},
      {picture(0x13, 4, 1, {215, 215, 216, 255}), true, "8-bit values past the cube"},
      {picture(0x13, 4, 1, {100, 120, 215, 140}), false, "8-bit dark opaque picture: no 0, nothing clear"},
      {picture(0x13, 4, 1, {0, 120, 130, 140}), true, "8-bit either way, with 0: clear stage"},
      {picture(0x03, 2, 2, {0x00, 0x00, 0x05, 0x50}), true, "4-bit corners 0"},
      {picture(0x03, 2, 2, {0x00, 0x00, 0x05, 0x51}), false, "4-bit a corner not 0"},
      {picture(0x23, 8, 4, rgb565Rows({"....", "xxxx", "xxxx", "...."})), false, "16-bit black borders"},
      {picture(0x23, 8, 4, rgb565Rows({".xx.", ".xx.", ".xx.", ".xx."})), false, "16-bit pillarbox"},
      {picture(0x23, 8, 4, rgb565Rows({"....", ".x..", "x.xx", "x..x"})), true, "16-bit outline with holes"},
      {picture(0x23, 8, 4, rgb565Rows({"xxxx", "x..x", "x..x", "xxxx"})), true, "16-bit frame, clear middle"},
      {picture(0x23, 8, 4, rgb565Rows({"....", "....", "....", "...."})), true, "16-bit nothing opaque"},
      {picture(0x23, 8, 4, rgb565Rows({"xxxx", "xxxx", "xxxx", "xxxx"})), false, "16-bit no 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(looksTransparent(c.p), c.want) << c.what;
}

// Walks the chunks: the signature, IHDR first, IEND last, every CRC right; the IDAT count.
std::size_t checkedIdatChunks(ByteSpan png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(png.size() > 8 && std::equal(std::begin(kSignature), std::end(kSignature), png.begin()));
  std::size_t at = 8, idat = 0;
  std::string order;
  // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. The condition keeps these
  // reads inside the file, and a length that runs past the end leaves the loop early, so the check
  // of at below fails.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = loadBe32(&png[at]);
    if (at + 12 + length > png.size()) break;
    const std::string type(asText(png.subspan(at + 4, 4)));
    // The CRC covers the type and the data but not the length field, hence the start at at + 4 and
    // the length + 4 bytes.
    const auto crc = std::uint32_t(crc32(0, &png[at + 4], uInt(length + 4)));
    EXPECT_EQ(loadBe32(&png[at + 8 + length]), crc) << type << " at " << at;
    idat += type == "IDAT" ? 1 : 0;
    // A run of IDAT chunks is written down once, so IHDR IDAT IDAT IEND still gives "IHDR IDAT
    // IEND ". IDAT chunks with another chunk between them would appear twice and fail the
    // comparison, as the format wants them together.
    order += type == "IDAT" ? (order.ends_with("IDAT ") ? "" : "IDAT ") : type + " ";
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
  EXPECT_EQ(order, "IHDR IDAT IEND ");
  return idat;
}

// Fails every write from the nth on.
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(int n) : left_(n) {}
  // left_ is the number of writes that still succeed: with 2, the first two pass and the third and
  // later ones fail.
  [[nodiscard]] bool write(ByteSpan) override { return left_-- > 0; }

 private:
  int left_;
};

TEST(Png, FilesReadBackExactlyByAnotherDecoder) {
  const RgbaImage small{
      3, 2, {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 1}};
  // Noise that no filter flattens: its compressed rows fill several IDAT chunks.
  RgbaImage noisy{300, 300, test::noise(300 * 300 * 4, 7)};
  // Gradients and flat areas, where each filter wins somewhere.
  RgbaImage smooth{64, 40, {}};
  for (int y = 0; y < smooth.height; ++y)
    for (int x = 0; x < smooth.width; ++x)
      smooth.pixels.insert(smooth.pixels.end(), {std::uint8_t(x * 4), std::uint8_t(y * 6),
                                                 std::uint8_t(x < 32 ? 0 : x + y), std::uint8_t(255 - y)});
  for (const RgbaImage* image : std::initializer_list<const RgbaImage*>{&small, &noisy, &smooth}) {
    VectorSink sink;
    ASSERT_TRUE(writePng(sink, *image));
    const auto idat = checkedIdatChunks(sink.bytes());
    if (image == &noisy) {
      EXPECT_GT(idat, 1u) << "several IDAT chunks";
    }
    const auto back = test::decodePngFile(sink.bytes());
    ASSERT_TRUE(back) << image->width;
    EXPECT_TRUE(back->rgba8) << "8-bit RGBA, colour type 6";
    EXPECT_EQ(back->image.width, image->width);
    EXPECT_EQ(back->image.height, image->height);
    EXPECT_EQ(back->image.pixels, image->pixels) << image->width;
    EXPECT_FALSE(test::decodePng(ByteSpan(sink.bytes()).first(sink.bytes().size() / 2)));
  }

  VectorSink sink;
  ASSERT_TRUE(writePng(sink, small, 2));
  const auto big = test::decodePng(sink.bytes());
  ASSERT_TRUE(big);
  ASSERT_EQ(big->width, 6);
  ASSERT_EQ(big->height, 4);
  // Each pixel of the doubled picture must equal the one at half its coordinates: (5, 3) comes
  // from (2, 1), which is pixel 1 * 3 + 2 = 5 of the small picture.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      ASSERT_TRUE(std::equal(&big->pixels[std::size_t(y * 6 + x) * 4],
                             &big->pixels[std::size_t(y * 6 + x) * 4 + 4],
                             &small.pixels[std::size_t(y / 2 * 3 + x / 2) * 4]))
          << x << "," << y << ": each pixel a 2 x 2 square";
}

TEST(Png, FailuresAreReportedAndFinal) {
  const RgbaImage image{2, 2, std::vector<std::uint8_t>(16, 9)};
  // Expects even a 2 x 2 picture to take at least eight writes to the sink, so that each n here
  // hits one of them. A writer that gathered its output into fewer writes would succeed for the
  // larger n and fail this test.
  for (int n = 0; n < 8; ++n) {
    FailingSink sink(n);
    EXPECT_FALSE(writePng(sink, image)) << "sink failing from write " << n;
  }
  VectorSink sink;
  EXPECT_FALSE(writePng(sink, RgbaImage{})) << "no pixels";
  EXPECT_FALSE(writePng(sink, RgbaImage{2, 2, std::vector<std::uint8_t>(15)})) << "rows incomplete";

  // A row is 2 pixels of 4 bytes, so 8 bytes. After the short row the writer stays failed and
  // refuses even a correct one. The writers share the sink, which does no harm since only their
  // return values are checked.
  PngWriter rows(sink, 2, 2);
  const std::vector<std::uint8_t> row(8, 1);
  EXPECT_FALSE(rows.writeRow(ByteSpan(row).first(4))) << "a row of the wrong size";
  EXPECT_FALSE(rows.writeRow(row)) << "nothing after a failure";
  PngWriter short_(sink, 2, 2);
  ASSERT_TRUE(short_.writeRow(row));
  EXPECT_FALSE(short_.finish()) << "a row missing";
  PngWriter tooMany(sink, 2, 1);
  ASSERT_TRUE(tooMany.writeRow(row));
  EXPECT_FALSE(tooMany.writeRow(row)) << "a row past the last";
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Tiles are labelled with their picture number and name in the label font; characters it lacks
// are left out, and the name stays within its tile.
TEST(ContactSheet, LabelsTilesWithNumberAndNameInTheFont) {
  // A glyph is 16 rows high, so 32 hex digits make it 8 pixels wide and 64 make it 16. Digits that
  // are all F set every pixel, which turns the pixel counts below into plain areas. The other
  // lines must be skipped without losing the good ones, one of which ends in a carriage return.
  const LabelFont font =
      LabelFont::fromHex("0031:" + std::string(32, 'F') + "\n80CC:" + std::string(64, 'F') +
                         "\r\nnot a glyph\n0032:12\nZZ:" + std::string(32, '0') + "\n");
  ASSERT_NE(font.glyph(U'1'), nullptr);
  EXPECT_EQ(font.glyph(U'1')->width, 8);
  ASSERT_NE(font.glyph(U'\u80CC'), nullptr);
  EXPECT_EQ(font.glyph(U'\u80CC')->width, 16);
  EXPECT_EQ(font.glyph(U'2'), nullptr) << "a glyph of the wrong length is left out";

  const RgbaImage tile{40, 6, std::vector<std::uint8_t>(40 * 6 * 4, 255)};
  // Draws a sheet of one tile numbered 1 and counts the pixels in the label's grey, 220, which the
  // white tile does not contain. Returns -1 if the sheet does not decode, a count no caller
  // expects.
  const auto labelPixels = [&](const std::string& name, int cellWidth) {
    VectorSink sink;
    const auto one = [&](std::size_t, std::size_t, std::vector<SheetCell>& cells) {
      cells.push_back({1, tile, name});
    };
    EXPECT_TRUE(writeContactSheet(sink, {1, cellWidth, 6, 1, &font}, one));
    const auto sheet = test::decodePng(sink.bytes());
    if (!sheet) return -1;
    int count = 0;
    for (std::size_t i = 0; i < sheet->pixels.size(); i += 4)
      count += sheet->pixels[i] == 220 && sheet->pixels[i + 1] == 220 && sheet->pixels[i + 2] == 220 ? 1 : 0;
    return count;
  };
  EXPECT_EQ(labelPixels("", 40), 8 * 16) << "the number alone";
  // The solid "1" covers 128 pixels and the wide character 256, together 384. In a tile 20 pixels
  // wide these two need 24 even without the space, so only the number is left.
  EXPECT_EQ(labelPixels("\xE8\x83\x8C", 40), 8 * 16 + 16 * 16) << "1, a space without a glyph, 背";
  EXPECT_EQ(labelPixels("\xE8\x83\x8C", 20), 8 * 16) << "a name that does not fit the tile is cut";
}

std::vector<std::uint8_t> compressed(std::vector<std::uint8_t> pixels, int width, int height,
                                     std::uint8_t format) {
  pixels.resize(pixels.size() + 32);  // room for the compressor's look-ahead
  // Sized for the largest possible result first, because the compressor writes into it; the length
  // it returns then trims the record to the bytes in use.
  std::vector<std::uint8_t> record(compressBound(width, height, format));
  CompressParams params;
  params.source = pixels;
  params.dest = record;
  params.width = width;
  params.height = height;
  params.format = format;
  record.resize(VGLPalmImageCompress(params, nullptr));
  return record;
}

// Records as a database holds them: views of the bytes.
std::vector<PdbRecordView> views(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<PdbRecordView> out;
  for (const auto& record : records) out.push_back({0, 0, 0, record});
  return out;
}

// One good 8-bit record of a 40 x 6 picture and one cut short.
std::vector<std::vector<std::uint8_t>> smallRecords() {
  std::vector<std::uint8_t> pixels(40 * 6);
  // Values stay at 215 or below, the range of an opaque picture, and include 1 to 39, so the
  // transparency guess has to find it opaque. Row 0 holds 0 to 39; the last pixel, number 239,
  // wraps round to 23.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i % 216);
  const auto good = compressed(pixels, 40, 6, 0x13);
  return {good, {good.begin(), good.begin() + 8}};
}

Rgba8 pixelAt(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p =
      image.pixels.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(PreviewDatabase, WritesGoodRecordsByPictureNumberAndReportsDamagedOnes) {
  test::TempDir out;
  std::filesystem::create_directories(out.path() / "pictures");
  PreviewOptions options;
  options.outFolder = (out.path() / "pictures").string();
  options.scale = 3;
  options.sheet = (out.path() / "sheet.png").string();
  // Kept in a variable because views() does not copy the bytes: the records must live until
  // previewDatabase() returns.
  const auto records = smallRecords();
  const PreviewReport report = previewDatabase(views(records), options);
  EXPECT_EQ(report.records, 2u);
  EXPECT_EQ(report.written, 1u);
  // Only the record that decodes counts as guessed; the damaged one is listed under problems and
  // has a cell on the sheet but no file.
  EXPECT_EQ(report.guessed, 1u);
  EXPECT_TRUE(report.writeFailure.empty()) << report.writeFailure;
  EXPECT_TRUE(report.sheetWritten);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].record, 1u);
  EXPECT_TRUE(report.problems[0].error.has_value());

  const auto first = test::decodePng(readFile(out.path() / "pictures" / "0001.png"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 120);
  EXPECT_EQ(first->height, 18);
  // At scale 3, (2, 2) still belongs to the first pixel and (3, 0) to the second. (119, 17)
  // divides down to (39, 5), the last pixel, with index 239 % 216 = 23.
  EXPECT_EQ(pixelAt(*first, 2, 2), cubeColour(0));
  EXPECT_EQ(pixelAt(*first, 3, 0), cubeColour(1)) << "3 x 3 per pixel";
  EXPECT_EQ(pixelAt(*first, 119, 17), cubeColour((5 * 40 + 39) % 216));
  EXPECT_FALSE(std::filesystem::exists(out.path() / "pictures" / "0000.png"));
  EXPECT_FALSE(std::filesystem::exists(out.path() / "pictures" / "0002.png"));
  const auto sheet = test::decodePng(readFile(out.path() / "sheet.png"));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->width, 8 + 2 * (120 + 8)) << "two cells of the scaled size";
  // A gap of 8, the picture's 18 rows, a label strip of 16 and a gap of 8 make 50. The second cell
  // starts 128 to the right of the first: 120 for the picture and 8 for the gap.
  EXPECT_EQ(sheet->height, 8 + 18 + 16 + 8);
  EXPECT_EQ(pixelAt(*sheet, 8, 8), cubeColour(0)) << "the first cell's picture";
  EXPECT_EQ(pixelAt(*sheet, 8 + 128, 8), (Rgba8{150, 30, 30, 255})) << "the damaged record's cell is red";
  EXPECT_EQ(pixelAt(*sheet, 0, 0), (Rgba8{40, 40, 48, 255})) << "the sheet's ground";
}

TEST(PreviewDatabase, StopsAtTheFirstFileItCannotWrite) {
  test::TempDir out;
  const auto records = smallRecords();
  // Both records are good, so a missing second file can only come from stopping after the first.
  std::vector<std::vector<std::uint8_t>> two = {records[0], records[0]};
  std::filesystem::create_directories(out.path() / previewFileName(1));  // a folder where the file goes
  PreviewOptions options;
  options.outFolder = out.path().string();
  options.sheet = (out.path() / "sheet.png").string();
  const PreviewReport report = previewDatabase(views(two), options);
  EXPECT_EQ(report.written, 0u);
  EXPECT_NE(report.writeFailure.find("0001.png: is not a regular file"), std::string::npos)
      << report.writeFailure;
  EXPECT_FALSE(std::filesystem::exists(out.path() / previewFileName(2)));
  EXPECT_FALSE(report.sheetWritten);
  EXPECT_FALSE(std::filesystem::exists(out.path() / "sheet.png"));
}

// A 320 x 240 8-bit picture of noise compresses to more than 64K: the compressor keeps 65,534
// bytes, and the preview shows the rows they hold and stripes the rest.
TEST(PreviewDatabase, ShowsARecordCutAtTheSizeLimitAsCut) {
  std::vector<std::uint8_t> pixels(320 * 240);
  test::Lcg lcg(12345);
  // The upper bits are used because the low bits of such a generator repeat quickly. Below 216,
  // each value is a valid index of an opaque picture.
  for (auto& p : pixels) p = std::uint8_t((lcg.next() >> 16) % 216);
  const auto record = compressed(pixels, 320, 240, 0x93);
  ASSERT_EQ(record.size(), kType3SizeLimit);
  test::TempDir out;
  PreviewOptions options;
  options.outFolder = out.path().string();
  // One entry for the one record, so nothing is guessed. It must mean opaque, as the first row is
  // compared with plain cube indices, not with their complements.
  options.transparency = {0};
  // The vector passed to views() is a temporary, but it lasts until the end of the full statement
  // and so outlives the preview that reads it.
  const PreviewReport report = previewDatabase(views({record}), options);
  EXPECT_TRUE(report.problems.empty()) << report.problems[0].record;
  ASSERT_EQ(report.cut.size(), 1u);
  EXPECT_EQ(report.cut[0].record, 0u);
  EXPECT_EQ(report.cut[0].height, 240);
  EXPECT_GT(report.cut[0].shownRows, 0u);
  EXPECT_LT(report.cut[0].shownRows, 240u);
  const auto image = test::decodePng(readFile(out.path() / previewFileName(1)));
  ASSERT_TRUE(image);
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = image->pixels.data() + (std::size_t(y) * 320 + std::size_t(x)) * 4;
    return Rgba8{p[0], p[1], p[2], p[3]};
  };
  // Stops at the first wrong pixel, where an EXPECT could report 320 of them.
  for (int x = 0; x < 320; ++x)
    ASSERT_EQ(at(x, 0), cubeColour(pixels[std::size_t(x)])) << "first row, x " << x;
  // Neither stripe colour is in the cube, whose components are multiples of 51, so a decoded pixel
  // cannot be taken for a stripe.
  const Rgba8 last = at(0, 239);
  EXPECT_TRUE(last == (Rgba8{200, 0, 160, 255}) || last == (Rgba8{60, 0, 50, 255}))
      << "the missing rows are striped";
}

// The built program at the system's edge: every file preview writes goes through the safe
// writer, the game is checked before anything is written, and the status matches the messages.
// Each case runs the program in a child process whose wait is bounded.
class PreviewProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::TempDir();
    // root_ must be set before this, since game() and database() build their paths from it. The
    // program makes the sample and converts it itself; the other game, with 40 pictures asked for,
    // serves as one the database was not made from.
    ASSERT_EQ(run("make-sample " + q(game())).status, 0);
    ASSERT_EQ(run("convert --game " + q(game()) + " --out " + q(root_->path())).status, 0);
    ASSERT_TRUE(
        gamewriter::writeSampleGame(root_->path() / "other", gamewriter::sampleGame({.pictures = 40})));
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static test::ProgramRun run(const std::string& args, const std::string& env = "") {
    return test::runProgram(VUROVAZ_EXE, args, env);
  }
  // The program under a shell's limits: "ulimit -f 8" and so on, SIGXFSZ ignored so that a
  // write past the file-size limit fails as on a full disk instead of killing the program.
  static test::ProgramRun limited(const std::string& limits, const std::string& args) {
    // The shell script receives the program as $0 and its arguments as "$@". exec replaces the
    // shell, so the limits and the ignored signal carry over and the status is the program's own.
    // With && the program does not run at all when a limit cannot be set, instead of running
    // without it.
    return test::runProgram("/bin/sh", "-c " + q("trap '' XFSZ; " + limits + " && exec \"$0\" \"$@\"") + " " +
                                           q(VUROVAZ_EXE) + " " + args);
  }
  static std::string q(const std::filesystem::path& path) { return test::shellQuoted(path); }
  static std::filesystem::path game() { return root_->path() / "game"; }
  static std::filesystem::path database() { return root_->path() / "qlrimg.pdb"; }
  static test::TempDir* root_;
};
test::TempDir* PreviewProgram::root_ = nullptr;

namespace fs = std::filesystem;

TEST_F(PreviewProgram, RefusesEveryTargetButARegularFileAndLeavesItsTargetsAlone) {
  struct Case {
    const char* what;
    // May be empty, when the folder needs no more than the loop's common set-up; after must be
    // given, because the loop calls it without a check.
    std::function<void(const fs::path& dir)> prepare;
    std::function<std::string(const fs::path& dir)> args;
    const char* message;  // after "vurovaz: error: cannot write DIR/"
    std::function<void(const fs::path& dir)> after;
  };
  const std::string victimText = "not to be overwritten";
  const auto victimKept = [&](const fs::path& dir) {
    EXPECT_EQ(test::readFileBytes(dir / "victim"), victimText);
  };
  // Hides the fixture's function of the same name, so the shared original is written
  // PreviewProgram::database() in this test.
  const auto database = [](const fs::path& dir) { return dir / "qlrimg.pdb"; };
  const Case cases[] = {
      {"the database as the sheet",
       {},
       [&](const fs::path& dir) { return q(database(dir)) + " --sheet " + q(database(dir)); },
       "qlrimg.pdb: it is the database being previewed",
       [&](const fs::path& dir) {
         EXPECT_EQ(readFile(database(dir)), readFile(PreviewProgram::database()));
       }},
      {"the database as a picture's file",
       [&](const fs::path& dir) { fs::copy_file(database(dir), dir / "0002.png"); },
       [&](const fs::path& dir) { return q(dir / "0002.png") + " --out " + q(dir); },
       "0002.png: it is the database being previewed",
       [&](const fs::path& dir) {
         EXPECT_EQ(readFile(dir / "0002.png"), readFile(PreviewProgram::database()));
       }},
      {"a link as a picture's file",
       [&](const fs::path& dir) { fs::create_symlink(dir / "victim", dir / "out" / "0001.png"); },
       [&](const fs::path& dir) { return q(database(dir)) + " --out " + q(dir / "out"); },
       "out/0001.png: is not a regular file",
       [&](const fs::path& dir) {
         victimKept(dir);
         EXPECT_TRUE(fs::is_symlink(dir / "out" / "0001.png"));
       }},
      {"a link as the sheet",
       [&](const fs::path& dir) { fs::create_symlink(dir / "victim", dir / "sheet.png"); },
       [&](const fs::path& dir) { return q(database(dir)) + " --sheet " + q(dir / "sheet.png"); },
       "sheet.png: is not a regular file", victimKept},
      {"a FIFO as a picture's file",
       [&](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "out" / "0002.png").c_str(), 0600), 0); },
       [&](const fs::path& dir) { return q(database(dir)) + " --out " + q(dir / "out"); },
       "out/0002.png: is not a regular file",
       [&](const fs::path& dir) {
         // Opening a FIFO for writing can wait for a reader that never comes, so the program has
         // to look at the file's type instead of just opening it. The FIFO must still be there
         // afterwards.
         EXPECT_TRUE(fs::is_fifo(dir / "out" / "0002.png"));
         EXPECT_FALSE(fs::exists(dir / "out" / "0003.png")) << "nothing after the first failure";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder and a new copy of the database for each case, so damage done in one cannot
    // reach the next or the shared original.
    test::TempDir dir;
    fs::create_directories(dir.path() / "out");
    fs::copy_file(PreviewProgram::database(), database(dir.path()));
    std::ofstream(dir.path() / "victim") << victimText;
    if (c.prepare) c.prepare(dir.path());
    const test::ProgramRun r = run("preview " + c.args(dir.path()));
    EXPECT_EQ(r.status, 1) << r.err;
    // The message begins with the file's path relative to the folder, so joining it on as if it
    // were a path gives the full text.
    EXPECT_NE(r.err.find("vurovaz: error: cannot write " + (dir.path() / c.message).string()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Contact sheet"), std::string::npos) << r.out;
    c.after(dir.path());
  }
}

// A disk that fills while the sheet is written: the file that was there stays, with its mode,
// and no temporary file is left behind.
TEST_F(PreviewProgram, AWriteThatFailsLeavesTheOldFile) {
  test::TempDir dir;
  const fs::path sheet = dir.path() / "sheet.png";
  std::ofstream(sheet) << "the old sheet";
  fs::permissions(sheet, fs::perms::owner_read | fs::perms::owner_write);
  // Scale 4 makes the sheet larger than the few kilobytes the limit allows, so a write fails
  // partway with the system's "File too large".
  const test::ProgramRun full =
      limited("ulimit -f 16", "preview " + q(database()) + " --sheet " + q(sheet) + " --scale 4");
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("cannot write " + sheet.string() + ": cannot write the file: File too large"),
            std::string::npos)
      << full.err;
  EXPECT_EQ(test::readFileBytes(sheet), "the old sheet");
  // One entry, the old sheet itself: a temporary file left in the folder would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "a temporary left";

  const test::ProgramRun room = run("preview " + q(database()) + " --sheet " + q(sheet));
  ASSERT_EQ(room.status, 0) << room.err;
  EXPECT_TRUE(test::decodePng(readFile(sheet)));
  EXPECT_EQ(fs::status(sheet).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "a replaced file keeps its mode";
}

// The sheet is written a row of pictures at a time: a database of many empty records, whose
// sheet would once take gigabytes, fits in a small address space.
TEST_F(PreviewProgram, TheSheetOfManyRecordsFitsInBoundedMemory) {
#ifdef VUROVAZ_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space at start";
#endif
  test::TempDir dir;
  const std::vector<std::uint8_t> real = readFile(database());
  constexpr std::size_t kRecords = 8000, kHeader = 78, kEntry = 8;
  // The real header supplies the type and creator that mark an image database; only its last two
  // bytes, the record count, are replaced.
  std::vector<std::uint8_t> hostile(real.begin(), real.begin() + kHeader);
  storeBe16(&hostile[kHeader - 2], std::uint16_t(kRecords));
  // The offset just past the entries and the two filler bytes: 78 + 8000 * 8 + 2 = 64080, which is
  // the file's length. With every record starting there, all of them are empty.
  const auto end = std::uint32_t(kHeader + kRecords * kEntry + 2);
  for (std::size_t r = 0; r < kRecords; ++r) {
    // Four bytes of offset, filled in below, then the attributes and a three-byte unique id that
    // holds the record number: 7999 ends in 0x1F 0x3F.
    std::uint8_t entry[kEntry] = {0, 0, 0, 0, 0x40, 0, std::uint8_t(r >> 8), std::uint8_t(r)};
    storeBe32(entry, end);
    hostile.insert(hostile.end(), entry, entry + kEntry);
  }
  hostile.insert(hostile.end(), {0, 0});
  std::ofstream(dir.path() / "many.pdb", std::ios::binary)
      .write(reinterpret_cast<const char*>(hostile.data()), std::streamsize(hostile.size()));

  // 8000 cells of 160 x 120 in rows of 8: 1,000 rows of 144 pixels of 1,400, 800 MB at once.
  const test::ProgramRun r = limited("ulimit -v 262144", "preview " + q(dir.path() / "many.pdb") +
                                                             " --sheet " + q(dir.path() / "sheet.png"));
  EXPECT_EQ(r.status, 1) << "the records are damaged";
  // The last record is reported, so the run went through to the end instead of stopping at the
  // first damaged one.
  EXPECT_NE(r.err.find("record 7999 = picture 8000: "), std::string::npos) << r.err.substr(0, 400);
  EXPECT_EQ(r.err.find("memory"), std::string::npos) << r.err.substr(r.err.size() - 400);
  const auto sheet = test::decodePng(readFile(dir.path() / "sheet.png"));
  ASSERT_TRUE(sheet);
  // Damaged records still get cells of full size: eight to a row make 1352 pixels, and 1000 rows
  // of 144 with the top gap make 144,008.
  EXPECT_EQ(sheet->width, 8 + 8 * (160 + 8));
  EXPECT_EQ(sheet->height, 8 + 1000 * (120 + 16 + 8));
}

// The game folder is checked before anything is written; a wrong one writes nothing.
TEST_F(PreviewProgram, AWrongGameWritesNothing) {
  struct Case {
    const char* what;
    std::string args, env;
    int status;
    const char* message;
  };
  test::TempDir dir;
  const fs::path out = dir.path() / "out";
  const std::string preview =
      "preview " + q(database()) + " --out " + q(out) + " --sheet " + q(dir.path() / "s.png");
  // A folder without game data is a usage error with status 2, whether it comes from the option or
  // the environment. A real game that does not match the database gives 1.
  const Case cases[] = {
      {"a folder without the game", preview + " --game " + q(dir.path()), "", 2, "no game data in "},
      {"the same from the environment", preview, "VUROVAZ_GAME_DIR=" + q(dir.path() / "nowhere"), 2,
       "no game data in "},
      {"another game", preview + " --game " + q(root_->path() / "other"), "", 1,
       "it was not made from this game; nothing written"},
  };
  for (const Case& c : cases) {
    const test::ProgramRun r = run(c.args, c.env);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.what;
    EXPECT_FALSE(fs::exists(dir.path() / "s.png")) << c.what;
  }
  // The same command with the right game succeeds, so the refusals above came from the game and
  // not from the rest of the command line.
  const test::ProgramRun right = run(preview + " --game " + q(game()));
  EXPECT_EQ(right.status, 0) << right.err;
  EXPECT_EQ(right.err.find("error"), std::string::npos) << right.err;
}

// A game of more than 2047 pictures: the database holds its first 2047, which preview shows with
// the catalog's transparency; the catalog's error about the rest ends it with status 1.
TEST_F(PreviewProgram, AGameOfMoreThan2047PicturesShowsItsFirst2047AndFails) {
  test::TempDir dir;
  ASSERT_TRUE(gamewriter::writeSampleGame(dir.path() / "game", gamewriter::sampleGame({.pictures = 2050})));
  // Status 1 is expected here as well: the conversion reports the pictures it leaves out but still
  // writes the database that preview reads next.
  ASSERT_EQ(
      run("convert --game " + q(dir.path() / "game") + " --out " + q(dir.path()) + " --files images").status,
      1);
  const test::ProgramRun r = run("preview " + q(dir.path() / "qlrimg.pdb") + " --sheet " +
                                 q(dir.path() / "s.png") + " --game " + q(dir.path() / "game"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("vurovaz: error: too many pictures: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the previews show the database's 2047 pictures"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("guessed"), std::string::npos) << r.err;
  // The status is 1, yet the work was done: the sheet exists.
  EXPECT_TRUE(fs::exists(dir.path() / "s.png"));
}

// What preview says after its work, in the run's language.
TEST_F(PreviewProgram, SaysWhatItWroteInTheRunsLanguage) {
  struct Case {
    const char* lang;
    std::vector<std::string> out, err, absent;
  };
  // The absent texts belong to the other language, so a message left untranslated is noticed even
  // when the expected ones are there.
  const Case cases[] = {
      {"en",
       {"Wrote 26 of 26 pictures to ", "Contact sheet: "},
       {"vurovaz: note: transparency guessed from the pixel values for 26 of 26 records"},
       {"枚"}},
      {"ja",
       {" に 26 枚のうち 26 枚の絵を書きました", "一覧: "},
       {"透過を画素の値から推測しました: 26 個のレコードのうち 26 個"},
       {"Wrote", "Contact sheet", "transparency"}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const test::ProgramRun r = run(std::string("--lang ") + c.lang + " preview " + q(database()) + " --out " +
                                   q(dir.path() / "p") + " --sheet " + q(dir.path() / "s.png"));
    EXPECT_EQ(r.status, 0) << c.lang << "\n" << r.err;
    for (const auto& text : c.out) EXPECT_NE(r.out.find(text), std::string::npos) << c.lang << ": " << r.out;
    for (const auto& text : c.err) EXPECT_NE(r.err.find(text), std::string::npos) << c.lang << ": " << r.err;
    for (const auto& text : c.absent)
      EXPECT_EQ((r.out + r.err).find(text), std::string::npos) << c.lang << ": " << r.out << r.err;
  }
}

}  // namespace
}  // namespace vurovaz::preview

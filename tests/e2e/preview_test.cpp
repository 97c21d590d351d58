#include "preview/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "imaging/compress.h"
#include "imaging/record_reader.h"
#include "pdb/palm_database.h"
#include "support/temp_dir.h"

namespace vurovaz::preview {
namespace {

TEST(Palettes, HandheldColours) {
  struct Case {
    Rgba8 got, want;
    const char* what;
  };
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
    EXPECT_EQ(image->width, int(c.want.size())) << c.what;
    EXPECT_EQ(pixelsOf(*image), c.want) << c.what;
  }
  EXPECT_FALSE(toRgba(picture(0x33, 2, 1, {1, 2}), false)) << "no palette for depth 0x30";
  EXPECT_FALSE(toRgba(picture(0x13, 4, 2, {1, 2, 3}), false)) << "rows incomplete";
}

TEST(LooksTransparent, FromTheValuesTheyCanHold) {
  struct Case {
    DecodedPicture p;
    bool want;
    const char* what;
  };
  const Case cases[] = {
      {picture(0x13, 4, 1, {0, 0, 250, 120}), true, "8-bit complements and 0"},
      {picture(0x13, 4, 1, {0, 0, 39, 120}), false, "8-bit 1 to 39 only in opaque pictures"},
      {picture(0x13, 4, 1, {215, 215, 216, 255}), true, "8-bit values past the cube"},
      {picture(0x03, 2, 2, {0x00, 0x00, 0x05, 0x50}), true, "4-bit corners 0"},
      {picture(0x03, 2, 2, {0x00, 0x00, 0x05, 0x51}), false, "4-bit a corner not 0"},
      {picture(0x23, 4, 2, {0, 0, 0, 0, 0, 0, 0, 0}), true, "16-bit corners 0"},
      {picture(0x23, 4, 2, {0, 0, 0, 0, 0, 0, 0, 1}), false, "16-bit a corner not 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(looksTransparent(c.p), c.want) << c.what;
}

TEST(Png, RoundTripAndEnlargement) {
  RgbaImage image{
      3, 2, {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 1}};
  const auto png = encodePng(image);
  ASSERT_FALSE(png.empty());
  const auto back = decodePng(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->pixels, image.pixels);
  EXPECT_FALSE(decodePng(ByteSpan(png).first(20)));

  const RgbaImage big = enlarged(image, 2);
  ASSERT_EQ(big.width, 6);
  ASSERT_EQ(big.height, 4);
  const auto at = [&](int x, int y) { return big.pixels[(std::size_t(y) * 6 + std::size_t(x)) * 4]; };
  EXPECT_EQ(at(0, 0), 1);
  EXPECT_EQ(at(1, 1), 1);
  EXPECT_EQ(at(2, 1), 4);
  EXPECT_EQ(at(5, 3), 16);
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A database of one good 8-bit record of a 40 x 6 picture and one cut short.
std::vector<std::uint8_t> smallDatabase(const char* type) {
  std::vector<std::uint8_t> pixels(40 * 6);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i % 216);
  pixels.resize(pixels.size() + 32);  // room for the compressor's look-ahead
  std::vector<std::uint8_t> record(compressBound(40, 6, 0x13));
  CompressParams params;
  params.source = pixels;
  params.dest = record;
  params.width = 40;
  params.height = 6;
  params.format = 0x13;
  record.resize(VGLPalmImageCompress(params, nullptr));

  test::TempDir dir;
  PalmDatabasePtr database = makeDatabase();
  EXPECT_EQ(database->setHeader("PalmQuillmer2 image file", type, "pQLR"), 0);
  EXPECT_EQ(database->appendRecord(record), 0);
  EXPECT_EQ(database->appendRecord(ByteSpan(record).first(8)), 0);
  EXPECT_TRUE(database->writeTo((dir.path() / "db.pdb").string()).ok());
  return readFile(dir.path() / "db.pdb");
}

TEST(PreviewDatabase, WritesGoodRecordsAndReportsDamagedOnes) {
  test::TempDir out;
  PreviewOptions options;
  options.outFolder = out.path() / "pictures";
  options.scale = 3;
  options.sheet = out.path() / "sheet.png";
  std::string error;
  const auto report = previewDatabase(smallDatabase("aIMG"), options, error);
  ASSERT_TRUE(report) << error;
  EXPECT_EQ(report->records, 2u);
  EXPECT_EQ(report->written, 1u);
  ASSERT_EQ(report->problems.size(), 1u);
  EXPECT_EQ(report->problems[0].rfind("record 0001: ", 0), 0u) << report->problems[0];

  const auto first = decodePng(readFile(out.path() / "pictures" / "0000.png"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 120);
  EXPECT_EQ(first->height, 18);
  EXPECT_FALSE(std::filesystem::exists(out.path() / "pictures" / "0001.png"));
  const auto sheet = decodePng(readFile(out.path() / "sheet.png"));
  ASSERT_TRUE(sheet);
  EXPECT_GT(sheet->width, 2 * 40);
}

TEST(PreviewDatabase, RefusesWhatIsNotAnImageDatabase) {
  test::TempDir out;
  PreviewOptions options;
  options.outFolder = out.path();
  std::string error;
  EXPECT_FALSE(previewDatabase(smallDatabase("aSCN"), options, error));
  EXPECT_EQ(error, "not an image database (type aSCN)");
  const std::uint8_t junk[] = {1, 2, 3};
  EXPECT_FALSE(previewDatabase(junk, options, error));
  EXPECT_EQ(error.rfind("not a well-formed PDB file", 0), 0u) << error;
}

}  // namespace
}  // namespace vurovaz::preview

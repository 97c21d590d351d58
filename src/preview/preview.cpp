/*
 * Turns image records into pictures a person can look at: single PNG files, a contact sheet, or
 * both. previewDatabase drives the work: each record is decoded, its transparency is looked up or
 * guessed, and its raw pixels become RGBA through one of three colour rules chosen by depth. A
 * record that fails is noted in the report and the loop goes on, while a failed write ends the
 * run. Pictures keep the index of their record throughout, so names, transparency flags and sheet
 * cells line up. LabelFont supplies the text under the sheet cells, with built-in digits as the
 * fallback.
 */
#include "preview/preview.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "base/c_file.h"
#include "imaging/compress.h"
#include "imaging/record_reader.h"

namespace vurovaz::preview {
namespace {

// These three bits of the format byte select the depth; the other bits are ignored here.
constexpr std::uint8_t kDepthMask = 0x70;
constexpr std::uint8_t kGrey4 = 0x00;
constexpr std::uint8_t kColour8 = 0x10;
constexpr std::uint8_t kColour16 = 0x20;
constexpr int kCubeColours = 216;
constexpr int kMaxScale = 16;

// The value of every pixel of a decoded picture, whatever its depth.
class PixelValues {
 public:
  // Width is derived from the row length: 80 bytes are 160 grey, 80 indexed or 40 16-bit pixels.
  // An unknown depth, or 16-bit data whose unit is not 2, leaves the width at 0, which valid()
  // rejects. Only a reference is kept, so the picture must outlive this object.
  explicit PixelValues(const DecodedPicture& p) : p_(p), depth_(std::uint8_t(p.format & kDepthMask)) {
    if (depth_ == kGrey4) width_ = p.widthBytes * 2;
    if (depth_ == kColour8) width_ = p.widthBytes;
    if (depth_ == kColour16 && p.unit == 2) width_ = p.widthBytes / 2;
  }
  [[nodiscard]] bool valid() const {
    return width_ > 0 && p_.height > 0 &&
           p_.pixels.size() >= std::size_t(p_.widthBytes) * std::size_t(p_.height);
  }
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return p_.height; }
  [[nodiscard]] std::uint8_t depth() const { return depth_; }
  // Checks no bounds, so valid() must have returned true and x and y must lie inside the picture.
  // In 4-bit data the high half is the left pixel: byte 0x3A reads as 3, then 10.
  [[nodiscard]] std::uint16_t at(int x, int y) const {
    const std::uint8_t* row = p_.pixels.data() + std::size_t(y) * std::size_t(p_.widthBytes);
    switch (depth_) {
      case kGrey4:
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
      case kColour8:
        return row[x];
      default:
        return loadBe16(row + std::size_t(x) * 2);
    }
  }

 private:
  const DecodedPicture& p_;
  std::uint8_t depth_;
  int width_ = 0;
};

// Raw value 0 is the hole at every depth. Transparent 8-bit pictures store 255 minus the palette
// index, so 255 stands for index 0 and 250 for index 5; this keeps 0 free for the hole.
Rgba8 colourOf(std::uint8_t depth, std::uint16_t value, bool transparent) {
  if (transparent && value == 0) return {0, 0, 0, 0};
  switch (depth) {
    case kGrey4:
      return greyColour(std::uint8_t(value));
    case kColour8:
      return cubeColour(std::uint8_t(transparent ? 255 - value : value));
    default:
      return rgb565Colour(value);
  }
}

// Writes bytes to path; the reason from the system when that fails, else an empty string.
[[nodiscard]] std::string writeFile(const std::filesystem::path& path, ByteSpan bytes) {
  // encodePng reports failure as an empty vector, so it is caught before fopen can empty an
  // existing file.
  if (bytes.empty()) return path.string() + ": the PNG encoder failed";
  CFile file(std::fopen(path.c_str(), "wb"));
  if (!file) return path.string() + ": " + std::strerror(errno);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    return path.string() + ": " + std::strerror(errno);
  // Closed by hand because buffered bytes may reach the disk only now, and a full disk would
  // otherwise go unnoticed.
  if (std::fclose(file.release()) != 0) return path.string() + ": " + std::strerror(errno);
  return {};
}

// No bounds check: x and y must lie inside the image, whose pixels must already have their full
// size.
void put(RgbaImage& image, int x, int y, Rgba8 c) {
  std::uint8_t* p = image.pixels.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// Digits of 3 x 5 dots, one row per 3 bits, top row first.
constexpr std::uint16_t kDigits[10] = {
    0b111101101101111, 0b010110010010111, 0b111001111100111, 0b111001111001111, 0b101101111001001,
    0b111100111001111, 0b111100111101111, 0b111001001001001, 0b111101111101111, 0b111101111001111};
constexpr int kDot = 2;  // sheet pixels per font dot

// Pads to at least four digits. Each digit advances by 4 dots, 3 for the glyph and 1 blank, which
// is 8 sheet pixels.
void drawNumber(RgbaImage& sheet, int x, int y, std::size_t number, Rgba8 colour) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%04zu", number);
  for (const char* d = digits; *d != '\0'; ++d, x += 4 * kDot) {
    const std::uint16_t glyph = kDigits[*d - '0'];
    // Bit 14 is the top left dot and bit 0 the bottom right: row 1, column 2 is bit 14 - 3 - 2 =
    // 9.
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if ((glyph >> (14 - row * 3 - col)) & 1)
          for (int dy = 0; dy < kDot; ++dy)
            for (int dx = 0; dx < kDot; ++dx) put(sheet, x + col * kDot + dx, y + row * kDot + dy, colour);
  }
}

}  // namespace

// Level 0 is white and 15 is black, in steps of 17 because 15 * 17 = 255. Higher levels are held
// at 15, which keeps the result from wrapping.
Rgba8 greyColour(std::uint8_t level) {
  const auto v = std::uint8_t(255 - 17 * std::min<int>(level, 15));
  return {v, v, v, 255};
}

Rgba8 cubeColour(std::uint8_t index) {
  if (index >= kCubeColours) return {0, 0, 0, 255};
  // Green changes fastest, then the lower blue steps every 6 and red every 18; the second half of
  // the table adds 3 to blue. Index 150 gives red 42 / 18 = 2, green 0 and blue 3 + 6 / 6 = 4, so
  // the colour is 153, 255, 51.
  const int red = (index % 108) / 18, green = index % 6, blue = 3 * (index / 108) + (index % 18) / 6;
  const auto level = [](int l) { return std::uint8_t(255 - 51 * l); };
  return {level(red), level(green), level(blue), 255};
}

// The top bits are repeated in the low ones so that full intensity reaches 255: red 31 gives 248 |
// 7 = 255, and red 16 gives 128 | 4 = 132.
Rgba8 rgb565Colour(std::uint16_t value) {
  const int r = value >> 11, g = (value >> 5) & 0x3F, b = value & 0x1F;
  return {std::uint8_t((r << 3) | (r >> 2)), std::uint8_t((g << 2) | (g >> 4)),
          std::uint8_t((b << 3) | (b >> 2)), 255};
}

// Guesses from the pixel values alone whether value 0 means a hole, with a separate test for each
// depth. Pixel data that PixelValues cannot read counts as opaque.
bool looksTransparent(const DecodedPicture& picture) {
  const PixelValues values(picture);
  if (!values.valid()) return false;
  const int w = values.width(), h = values.height();
  if (values.depth() == kColour8) {
    const ByteSpan all = ByteSpan(picture.pixels).first(std::size_t(picture.widthBytes) * std::size_t(h));
    // Palette indices end at 215, so a value from 216 up makes sense only as a complement. In
    // turn, complements of 0 to 215 run from 255 down to 40, so 1 to 39 can only be plain indices.
    const bool complement =
        std::any_of(all.begin(), all.end(), [](std::uint8_t v) { return v >= kCubeColours; });
    const bool index = std::any_of(all.begin(), all.end(), [](std::uint8_t v) { return v >= 1 && v <= 39; });
    if (complement != index) return complement;
    // Neither kind of evidence, or both at once, settles nothing; then a single 0 anywhere decides
    // for transparent.
    return std::find(all.begin(), all.end(), 0) != all.end();
  }
  // Grey values give no such hint, so all four corners must be 0. An opaque picture with white
  // corners looks the same to this test.
  if (values.depth() == kGrey4)
    return values.at(0, 0) == 0 && values.at(w - 1, 0) == 0 && values.at(0, h - 1) == 0 &&
           values.at(w - 1, h - 1) == 0;
  // 16-bit: zeros inside the box around the other pixels, more than 1 in 50 of its pixels.
  int left = w, right = -1, top = h, bottom = -1;
  // The first pass counts zeros and finds the box around all other pixels; the second counts only
  // the zeros inside that box. A plain zero border therefore does not make a picture transparent.
  std::size_t zeros = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (values.at(x, y) == 0) {
        ++zeros;
        continue;
      }
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
      bottom = std::max(bottom, y);
    }
  }
  if (zeros == 0) return false;
  if (right < 0) return true;  // nothing but zeros: nothing opaque
  std::size_t holes = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) holes += values.at(x, y) == 0 ? 1 : 0;
  const auto box = std::size_t(right - left + 1) * std::size_t(bottom - top + 1);
  // Multiplying avoids a rounded division: in a box of 100 x 50 = 5000 pixels, 100 zeros are not
  // enough and 101 are.
  return holes * 50 > box;
}

// Gives nullopt when the depth is unknown or the pixels are fewer than the rows need;
// previewDatabase reports that as a missing palette.
std::optional<RgbaImage> toRgba(const DecodedPicture& picture, bool transparent) {
  const PixelValues values(picture);
  if (!values.valid()) return std::nullopt;
  RgbaImage image{values.width(), values.height(), {}};
  image.pixels.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      put(image, x, y, colourOf(values.depth(), values.at(x, y), transparent));
  return image;
}

// Repeats pixels without blending, so edges stay sharp: at scale 3, target columns 0 to 2 copy
// source column 0 and 3 to 5 copy column 1. A scale outside 1 to 16 is clamped.
RgbaImage enlarged(const RgbaImage& image, int scale) {
  scale = std::clamp(scale, 1, kMaxScale);
  RgbaImage out{image.width * scale, image.height * scale, {}};
  out.pixels.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* source = image.pixels.data() + std::size_t(y / scale) * std::size_t(image.width) * 4;
    std::uint8_t* target = out.pixels.data() + std::size_t(y) * std::size_t(out.width) * 4;
    for (int x = 0; x < out.width; ++x)
      std::copy_n(source + std::size_t(x / scale) * 4, 4, target + std::size_t(x) * 4);
  }
  return out;
}

std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // This libpng macro takes the struct itself, not its address, and runs the encoder without
  // storing anything to learn the size. The row stride of 0 means tightly packed rows.
  if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr)) return {};
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::optional<RgbaImage> decodePng(ByteSpan bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  // Must come after the begin call, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which depends on it. libpng then converts whatever the file holds to RGBA.
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image{int(png.width), int(png.height), {}};
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The next code point of UTF-8 text at i; a broken byte reads as U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  // Needs i inside the text, and moves it on by at least one byte, so drawText's loop ends even on
  // broken input.
  const auto b = static_cast<std::uint8_t>(text[i++]);
  const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) return U'\uFFFD';
  // Drops the length marker of the first byte: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9. A wrong
  // follow-up byte is not consumed but read again as the start of the next character.
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80) return U'\uFFFD';
    c = (c << 6) | (static_cast<std::uint8_t>(text[i++]) & 0x3F);
  }
  return c;
}

// Draws text from (x, y) up to maxX, one glyph after another; characters without a glyph are
// left out.
void drawText(RgbaImage& sheet, int x, int y, int maxX, std::string_view text, const LabelFont& font,
              Rgba8 colour) {
  for (std::size_t i = 0; i < text.size();) {
    const LabelFont::Glyph* glyph = font.glyph(nextCodePoint(text, i));
    if (glyph == nullptr) continue;
    // Only whole glyphs are drawn; the first one that would cross maxX ends the text, even if a
    // narrower one follows.
    if (x + glyph->width > maxX) return;
    for (int row = 0; row < LabelFont::kHeight; ++row)
      for (int col = 0; col < glyph->width; ++col)
        if ((glyph->rows[std::size_t(row)] >> (glyph->width - 1 - col)) & 1)
          put(sheet, x + col, y + row, colour);
    x += glyph->width;
  }
}

}  // namespace

// Reads lines of the form code:bits in hex, with the rows of the glyph from top to bottom. A
// malformed line is skipped without notice, and a later line for the same code replaces the
// earlier one.
LabelFont LabelFont::fromHex(std::string_view text) {
  LabelFont font;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may have no line feed; the limit keeps remove_prefix within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 6) continue;
    char32_t code = 0;
    bool ok = true;
    for (const char c : line.substr(0, colon)) {
      ok = ok && hexDigit(c) >= 0;
      code = code * 16 + char32_t(std::max(hexDigit(c), 0));
    }
    const std::string_view bits = line.substr(colon + 1);
    // Each hex digit is 4 dots, so 2 digits per row make a glyph 8 wide and 4 make one 16 wide,
    // the most a 16-bit row can hold.
    const std::size_t digitsPerRow = bits.size() / kHeight;
    if (!ok || bits.size() % kHeight != 0 || (digitsPerRow != 2 && digitsPerRow != 4)) continue;
    Glyph glyph;
    glyph.width = int(digitsPerRow) * 4;
    for (std::size_t row = 0; row < kHeight && ok; ++row) {
      for (std::size_t d = 0; d < digitsPerRow; ++d) {
        const int v = hexDigit(bits[row * digitsPerRow + d]);
        ok = ok && v >= 0;
        glyph.rows[row] = std::uint16_t((glyph.rows[row] << 4) | std::max(v, 0));
      }
    }
    if (ok) font.glyphs_[code] = glyph;
  }
  return font;
}

const LabelFont::Glyph* LabelFont::glyph(char32_t character) const {
  const auto found = glyphs_.find(character);
  return found == glyphs_.end() ? nullptr : &found->second;
}

// Lays the cells out row by row. Cells of 160 x 120 at scale 1 have a pitch of 168, so (1400 - 8)
// / 168 gives 8 columns, and 10 cells need 2 rows. An empty font counts as none, and the labels
// fall back to plain picture numbers.
RgbaImage contactSheet(std::span<const SheetCell> cells, int cellWidth, int cellHeight, int scale,
                       const LabelFont* font) {
  if (font != nullptr && font->empty()) font = nullptr;
  constexpr int kGap = 8, kMaxWidth = 1400;
  const int kLabel = font != nullptr ? LabelFont::kHeight + 6 : 5 * kDot + 6;
  scale = std::clamp(scale, 1, kMaxScale);
  const int imageWidth = cellWidth, imageHeight = cellHeight;
  cellWidth *= scale;
  cellHeight *= scale;
  constexpr Rgba8 kBackground{40, 40, 48, 255}, kText{220, 220, 220, 255}, kDamaged{150, 30, 30, 255};
  const int pitchX = cellWidth + kGap, pitchY = cellHeight + kLabel + kGap;
  // At least one column, even for no cells or a cell wider than the sheet limit; the row count
  // below divides by this.
  const int columns = std::max(1, std::min(int(cells.size()), (kMaxWidth - kGap) / pitchX));
  const int rows = (int(cells.size()) + columns - 1) / columns;
  RgbaImage sheet{kGap + columns * pitchX, kGap + rows * pitchY, {}};
  sheet.pixels.resize(std::size_t(sheet.width) * std::size_t(sheet.height) * 4);
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) put(sheet, x, y, kBackground);

  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int x0 = kGap + int(i) % columns * pitchX, y0 = kGap + int(i) / columns * pitchY;
    const RgbaImage* image = cells[i].image;
    for (int y = 0; y < cellHeight; ++y) {
      for (int x = 0; x < cellWidth; ++x) {
        const int sx = x / scale, sy = y / scale;
        // Red fills the whole cell when there is no picture, and also the area to the right of and
        // below a picture smaller than the cell.
        if (image == nullptr || sx >= image->width || sy >= image->height || sx >= imageWidth ||
            sy >= imageHeight) {
          put(sheet, x0 + x, y0 + y, kDamaged);
          continue;
        }
        const std::uint8_t* p =
            image->pixels.data() + (std::size_t(sy) * std::size_t(image->width) + std::size_t(sx)) * 4;
        const int checker = ((x / 8 + y / 8) % 2 == 0) ? 200 : 160;
        // Blends over the checkerboard; adding 127 rounds to the nearest value. Colour 100 at
        // alpha 128 over 200 gives (12800 + 25400 + 127) / 255 = 150.
        const auto over = [&](int c) {
          return std::uint8_t((c * p[3] + checker * (255 - p[3]) + 127) / 255);
        };
        put(sheet, x0 + x, y0 + y, {over(p[0]), over(p[1]), over(p[2]), 255});
      }
    }
    if (font != nullptr) {
      const std::string label = std::to_string(cells[i].picture) + " " + cells[i].name;
      drawText(sheet, x0, y0 + cellHeight + 3, x0 + cellWidth, label, *font, kText);
    } else {
      drawNumber(sheet, x0, y0 + cellHeight + 3, cells[i].picture, kText);
    }
  }
  return sheet;
}

// Four digits keep the files in order when sorted by name; a number above 9999 simply gets longer,
// as in 12345.png.
std::string previewFileName(std::size_t picture) {
  char name[32];
  std::snprintf(name, sizeof name, "%04zu.png", picture);
  return name;
}

namespace {

std::string recordLabel(std::size_t record) {
  char label[64];
  std::snprintf(label, sizeof label, "record %zu = picture %zu", record, record + 1);
  return label;
}

// A Type3 record the compressor cut at its size limit: the rows it holds, and the rest of the
// stage filled so that it shows as missing. Gives false for any other damage.
bool completeCutRecord(ByteSpan record, RecordError error, DecodedPicture& decoded,
                       std::size_t& decodedRows) {
  // All three signs are required: the record is exactly as long as the limit, it uses method 3,
  // and the decoder ran out of input or output.
  const bool cut = record.size() == kType3SizeLimit && decoded.method == 3 &&
                   (error == RecordError::truncated || error == RecordError::tooLittleOutput);
  if (!cut || decoded.widthBytes <= 0 || decoded.height <= 0) return false;
  const auto rowBytes = std::size_t(decoded.widthBytes);
  // Counts whole rows only: 10000 bytes at 160 per row are 62 rows, and the 80 bytes left over
  // belong to a row that will be striped.
  decodedRows = std::min(decoded.pixels.size() / rowBytes, std::size_t(decoded.height));
  // Without the full size, PixelValues::valid() would reject the picture and the rows that did
  // decode would be lost.
  decoded.pixels.resize(rowBytes * std::size_t(decoded.height), 0);
  return true;
}

// Paints opaque diagonal bands, 4 pixels wide, over the filler rows. It runs before enlarging, so
// the bands grow with the scale.
void stripeRows(RgbaImage& image, std::size_t fromRow) {
  for (int y = int(fromRow); y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      put(image, x, y, ((x + y) / 4) % 2 == 0 ? Rgba8{200, 0, 160, 255} : Rgba8{60, 0, 50, 255});
}

}  // namespace

PreviewReport previewDatabase(std::span<const PdbRecordView> records, const PreviewOptions& options) {
  PreviewReport report;
  report.records = records.size();
  if (options.outFolder) {
    std::error_code made;
    // The error_code overload reports failure without throwing; a folder that already exists is
    // not an error.
    std::filesystem::create_directories(*options.outFolder, made);
    if (made) {
      report.writeFailure = options.outFolder->string() + ": " + made.message();
      return report;
    }
  }
  // The flags are used only if there is exactly one per record. Otherwise the whole list is
  // ignored and every decoded picture is guessed.
  const bool known = options.transparency.size() == records.size();
  std::vector<std::optional<RgbaImage>> pictures(records.size());
  for (std::size_t r = 0; r < records.size(); ++r) {
    DecodedPicture decoded;
    std::size_t decodedRows = 0;
    const RecordError e = readImageRecord(records[r].bytes, decoded);
    const bool cut = e != RecordError::none && completeCutRecord(records[r].bytes, e, decoded, decodedRows);
    if (e != RecordError::none && !cut) {
      report.problems.push_back(recordLabel(r) + ": " + std::string(recordErrorText(e)));
      continue;
    }
    bool transparent = false;
    if (known) {
      transparent = options.transparency[r] != 0;
    } else {
      transparent = looksTransparent(decoded);
      ++report.guessed;
      report.guessedTransparent += transparent ? 1 : 0;
    }
    pictures[r] = toRgba(decoded, transparent);
    if (!pictures[r]) {
      report.problems.push_back(recordLabel(r) + ": no palette for its pixel format");
      continue;
    }
    if (cut) {
      stripeRows(*pictures[r], decodedRows);
      char note[160];
      std::snprintf(note, sizeof note,
                    ": cut at %u bytes by the converter's 64K limit; rows 1 to %zu of %d show, the rest is "
                    "striped",
                    unsigned(kType3SizeLimit), decodedRows, decoded.height);
      report.cut.push_back(recordLabel(r) + note);
    }
    if (options.outFolder) {
      const auto path = *options.outFolder / previewFileName(r + 1);
      // The first failure ends the run without a sheet; the report keeps the counts and problems
      // gathered so far.
      report.writeFailure = writeFile(path, encodePng(enlarged(*pictures[r], options.scale)));
      if (!report.writeFailure.empty()) return report;
      ++report.written;
    }
    // Without a sheet the picture is no longer needed, so memory does not grow with the number of
    // records.
    if (!options.sheet) pictures[r].reset();
  }

  if (options.sheet) {
    std::vector<SheetCell> cells;
    int cellWidth = 0, cellHeight = 0;
    for (std::size_t r = 0; r < pictures.size(); ++r) {
      // The cells point into pictures, which must not be resized until the sheet is drawn. A
      // failed record still gets a cell, with a null image, so the numbering has no gaps.
      cells.push_back({r + 1, pictures[r] ? &*pictures[r] : nullptr,
                       options.names.size() == pictures.size() ? options.names[r] : std::string()});
      if (pictures[r]) cellWidth = std::max(cellWidth, pictures[r]->width);
      if (pictures[r]) cellHeight = std::max(cellHeight, pictures[r]->height);
    }
    // No picture was decoded at all; a fixed size still gives each record a visible red cell.
    if (cellWidth == 0) cellWidth = 160, cellHeight = 120;
    report.writeFailure =
        writeFile(*options.sheet,
                  encodePng(contactSheet(cells, cellWidth, cellHeight, options.scale, options.labelFont)));
    report.sheetWritten = report.writeFailure.empty();
  }
  return report;
}

}  // namespace vurovaz::preview

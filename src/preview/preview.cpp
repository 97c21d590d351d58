/*
 * Turns decoded database records into RGBA pictures, PNG files and one contact sheet.
 * previewDatabase decodes each record into a RecordImage, settles whether 0 means clear, converts
 * the values with toRgba and writes the result with writePng. What that first pass learns, namely
 * which records show, their transparency and the largest size, is kept for the sheet.
 * writeContactSheet then asks a callback for one row of cells at a time, and the callback decodes
 * those records again. Both writers hand pixel rows from top to bottom to a PngWriter, whose size
 * is fixed before the first row.
 */
#include "preview/preview.h"

#include <algorithm>
#include <cstdio>

#include "base/paths.h"
#include "imaging/compress.h"
#include "imaging/record_reader.h"
#include "pdb/atomic_file.h"
#include "preview/png_writer.h"

namespace vurovaz::preview {
namespace {

// These bits of the format select the pixel depth. A format whose masked bits match none of the
// three depths below gets no width in PixelValues and so counts as having no palette.
constexpr std::uint8_t kDepthMask = 0x70;
constexpr std::uint8_t kGrey4 = 0x00;
constexpr std::uint8_t kColour8 = 0x10;
constexpr std::uint8_t kColour16 = 0x20;
constexpr int kCubeColours = 216;

// The value of every pixel of a decoded picture, whatever its depth.
class PixelValues {
 public:
  // width_ stays 0 unless a branch knows the layout, and valid() then refuses the picture. A 4-bit
  // byte holds two pixels, so 160 bytes make a row of 320 pixels, while 16-bit pixels take two
  // bytes each and need a unit of 2.
  explicit PixelValues(const DecodedPicture& p) : p_(p), depth_(std::uint8_t(p.format & kDepthMask)) {
    if (depth_ == kGrey4) width_ = p.widthBytes * 2;
    if (depth_ == kColour8) width_ = p.widthBytes;
    if (depth_ == kColour16 && p.unit == 2) width_ = p.widthBytes / 2;
  }
  // Must hold before at() is called: it proves that the buffer covers every full row, and at()
  // itself checks no bounds.
  [[nodiscard]] bool valid() const {
    return width_ > 0 && p_.height > 0 &&
           p_.pixels.size() >= std::size_t(p_.widthBytes) * std::size_t(p_.height);
  }
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return p_.height; }
  [[nodiscard]] std::uint8_t depth() const { return depth_; }
  [[nodiscard]] std::uint16_t at(int x, int y) const {
    const std::uint8_t* row = p_.pixels.data() + std::size_t(y) * std::size_t(p_.widthBytes);
    switch (depth_) {
      case kGrey4:
        // The left pixel of a pair sits in the high four bits: a byte 0x3A gives 3 at an even x
        // and 10 at the odd x after it.
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
      case kColour8:
        return row[x];
      // Means 16-bit here, because valid() has turned away every other depth by giving it no
      // width.
      default:
        return loadBe16(row + std::size_t(x) * 2);
    }
  }

 private:
  // A reference, not a copy, so the decoded picture must outlive this object.
  const DecodedPicture& p_;
  std::uint8_t depth_;
  int width_ = 0;
};

// The test for 0 comes before the depth, as 0 is the clear value in all three. In a transparent
// 8-bit picture the rest are complements: a stored 255 becomes index 0 and a stored 40 becomes
// index 215, the last of the cube.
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

// Unlike set() below, this does no clipping; callers keep x and y inside the image.
void put(RgbaImage& image, int x, int y, Rgba8 c) {
  std::uint8_t* p = image.pixels.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

}  // namespace

Rgba8 greyColour(std::uint8_t level) {
  // Sixteen levels spread evenly over 255 in steps of 17: level 5 gives 170 and level 15 gives 0.
  // The clamp keeps a level above 15 black instead of letting the subtraction wrap.
  const auto v = std::uint8_t(255 - 17 * std::min<int>(level, 15));
  return {v, v, v, 255};
}

Rgba8 cubeColour(std::uint8_t index) {
  if (index >= kCubeColours) return {0, 0, 0, 255};
  // The cube is stored in two halves of 108, blue steps 0 to 2 in the first and 3 to 5 in the
  // second. Index 100 gives red 5, green 4 and blue 1. Steps count down from full brightness, so
  // that becomes the colour 0, 51, 204.
  const int red = (index % 108) / 18, green = index % 6, blue = 3 * (index / 108) + (index % 18) / 6;
  const auto level = [](int l) { return std::uint8_t(255 - 51 * l); };
  return {level(red), level(green), level(blue), 255};
}

Rgba8 rgb565Colour(std::uint16_t value) {
  const int r = value >> 11, g = (value >> 5) & 0x3F, b = value & 0x1F;
  // The top bits are repeated in the empty low bits so that the range ends at 255 and not at 248
  // or 252: a red of 31 becomes 248 | 7 = 255, and 0 stays 0.
  return {std::uint8_t((r << 3) | (r >> 2)), std::uint8_t((g << 2) | (g >> 4)),
          std::uint8_t((b << 3) | (b >> 2)), 255};
}

bool looksTransparent(const DecodedPicture& picture) {
  const PixelValues values(picture);
  if (!values.valid()) return false;
  const int w = values.width(), h = values.height();
  if (values.depth() == kColour8) {
    // Limited to the bytes of the picture's rows, since the buffer may hold more than that and
    // surplus bytes must not sway the guess.
    const ByteSpan all = ByteSpan(picture.pixels).first(std::size_t(picture.widthBytes) * std::size_t(h));
    const bool complement =
        std::any_of(all.begin(), all.end(), [](std::uint8_t v) { return v >= kCubeColours; });
    const bool index = std::any_of(all.begin(), all.end(), [](std::uint8_t v) { return v >= 1 && v <= 39; });
    // Decides when exactly one kind of evidence was found. With both kinds or neither, as when
    // every value is 0 or from 40 to 215, the presence of a 0 settles it.
    if (complement != index) return complement;
    return std::find(all.begin(), all.end(), 0) != all.end();
  }
  if (values.depth() == kGrey4)
    return values.at(0, 0) == 0 && values.at(w - 1, 0) == 0 && values.at(0, h - 1) == 0 &&
           values.at(w - 1, h - 1) == 0;
  // 16-bit: zeros inside the box around the other pixels, more than 1 in 50 of its pixels.
  int left = w, right = -1, top = h, bottom = -1;
  // The box starts inside out, so the first pixel that is not 0 sets all four edges. If there is
  // none, right stays at -1, which is tested below.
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
  // Without a 0 both readings give the same colours, so the second scan can be spared.
  if (zeros == 0) return false;
  if (right < 0) return true;  // nothing but zeros: nothing opaque
  // Counting holes needs a second scan, because the box is known only once every pixel has been
  // seen.
  std::size_t holes = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) holes += values.at(x, y) == 0 ? 1 : 0;
  const auto box = std::size_t(right - left + 1) * std::size_t(bottom - top + 1);
  // Multiplied out to stay in whole numbers. In a box of 100 x 100 pixels, 200 zeros give 10000,
  // which is not more than the box, so the picture is opaque; 201 make it transparent.
  return holes * 50 > box;
}

std::optional<RgbaImage> toRgba(const DecodedPicture& picture, bool transparent) {
  const PixelValues values(picture);
  // One check covers both reasons for giving nothing, an unknown pixel format and too few rows,
  // and it is what makes the unchecked at() and put() below usable.
  if (!values.valid()) return std::nullopt;
  RgbaImage image{values.width(), values.height(), {}};
  image.pixels.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      put(image, x, y, colourOf(values.depth(), values.at(x, y), transparent));
  return image;
}

bool writePng(ByteSink& sink, const RgbaImage& image, int scale) {
  // A scale outside the range is brought to the nearest limit rather than refused.
  scale = std::clamp(scale, 1, kMaxScale);
  const std::size_t width = std::size_t(image.width) * std::size_t(scale);
  const std::size_t height = std::size_t(image.height) * std::size_t(scale);
  // The sizes are compared as std::size_t before they are narrowed to int for the writer. The last
  // test makes sure the row copies below stay inside the image's pixels.
  if (width > std::size_t(PngWriter::kMaxSide) || height > std::size_t(PngWriter::kMaxSide) ||
      image.pixels.size() < std::size_t(image.width) * std::size_t(image.height) * 4)
    return false;
  PngWriter png(sink, int(width), int(height));
  std::vector<std::uint8_t> row(width * 4);
  for (std::size_t y = 0; y < height; ++y) {
    // Dividing first repeats each source row scale times: at scale 3, output rows 0 to 2 read
    // source row 0 and rows 3 to 5 read row 1. The same division on x repeats the pixels across.
    const std::uint8_t* source = image.pixels.data() + y / std::size_t(scale) * std::size_t(image.width) * 4;
    for (std::size_t x = 0; x < width; ++x) std::copy_n(source + x / std::size_t(scale) * 4, 4, &row[x * 4]);
    if (!png.writeRow(row)) return false;
  }
  return png.finish();
}

namespace {

// Gives -1 for anything that is not a hex digit, so callers test the sign before trusting the
// value.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The next code point of UTF-8 text at i; a broken byte reads as U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  // Needs i to be inside the text. At least this one byte is consumed whatever follows, which is
  // what lets a caller loop until i reaches the end.
  const auto b = static_cast<std::uint8_t>(text[i++]);
  // The number of bytes that must follow, read from the leading bits. A continuation byte in first
  // place, or one from 0xF8 up, gives -1.
  const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) return U'\uFFFD';
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. E2 82 AC
  // starts with 2, becomes 0x82 after the second byte and 0x20AC after the third.
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so it is read again as the start of the
    // next character.
    if (i >= text.size() || (static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80) return U'\uFFFD';
    c = (c << 6) | (static_cast<std::uint8_t>(text[i++]) & 0x3F);
  }
  return c;
}

// The sheet is drawn one pixel row at a time; a row is width pixels of RGBA, and a pixel
// outside it is left out.
void set(MutableByteSpan row, int x, Rgba8 c) {
  const auto at = std::size_t(x) * 4;
  // A negative x needs its own test: for x = -1 the sum at + 4 wraps to 0 and would pass the size
  // check.
  if (x < 0 || at + 4 > row.size()) return;
  row[at] = c.r;
  row[at + 1] = c.g;
  row[at + 2] = c.b;
  row[at + 3] = c.a;
}

// Row textRow (0 to 15) of text drawn from x up to maxX, one glyph after another; characters
// without a glyph are left out.
void drawTextRow(MutableByteSpan row, int x, int textRow, int maxX, std::string_view text,
                 const LabelFont& font, Rgba8 colour) {
  // The loop has no step of its own because nextCodePoint moves i. The whole text is decoded again
  // for each pixel row, so nothing has to be kept between calls.
  for (std::size_t i = 0; i < text.size();) {
    const LabelFont::Glyph* glyph = font.glyph(nextCodePoint(text, i));
    if (glyph == nullptr) continue;
    // A glyph that does not fit whole ends the text. The decision depends on widths and not on
    // textRow, so all 16 rows stop at the same glyph and none is cut through.
    if (x + glyph->width > maxX) return;
    // Column 0 is the highest bit in use, which is bit 7 in a glyph 8 wide and bit 15 in one 16
    // wide.
    for (int col = 0; col < glyph->width; ++col)
      if ((glyph->rows[std::size_t(textRow)] >> (glyph->width - 1 - col)) & 1) set(row, x + col, colour);
    x += glyph->width;
  }
}

// Digits of 3 x 5 dots, one row per 3 bits, top row first, for sheets without a font.
constexpr std::uint16_t kDigits[10] = {
    0b111101101101111, 0b010110010010111, 0b111001111100111, 0b111001111001111, 0b101101111001001,
    0b111100111001111, 0b111100111101111, 0b111001001001001, 0b111101111101111, 0b111101111001111};
constexpr int kDot = 2;  // sheet pixels per dot

// Row textRow (0 to 5 x kDot - 1) of the number in four digits or more.
void drawNumberRow(MutableByteSpan row, int x, int textRow, std::size_t number, Rgba8 colour) {
  // Room for the 20 digits of the largest 64-bit number and the closing zero.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%04zu", number);
  const int dotRow = textRow / kDot;
  // Each digit advances by three dots and one blank dot, 8 sheet pixels with kDot at 2.
  for (const char* d = digits; *d != '\0'; ++d, x += 4 * kDot) {
    const std::uint16_t glyph = kDigits[*d - '0'];
    // Bit 14 is the top left dot and bit 0 the bottom right one, so dot row 2, column 1 is bit 14
    // - 6 - 1 = 7.
    for (int col = 0; col < 3; ++col)
      if ((glyph >> (14 - dotRow * 3 - col)) & 1)
        for (int dx = 0; dx < kDot; ++dx) set(row, x + col * kDot + dx, colour);
  }
}

}  // namespace

LabelFont LabelFont::fromHex(std::string_view text) {
  LabelFont font;
  while (!text.empty()) {
    // find gives npos on a last line without a newline; the minimum turns that into the rest of
    // the text, and the one below keeps the removal from passing the end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    // Six hex digits are enough for the highest code point, 10FFFF, and cannot overflow code.
    if (colon == std::string_view::npos || colon == 0 || colon > 6) continue;
    char32_t code = 0;
    bool ok = true;
    for (const char c : line.substr(0, colon)) {
      ok = ok && hexDigit(c) >= 0;
      code = code * 16 + char32_t(std::max(hexDigit(c), 0));
    }
    const std::string_view bits = line.substr(colon + 1);
    const std::size_t digitsPerRow = bits.size() / kHeight;
    // The digits must divide evenly into 16 rows: 32 digits are 2 per row and a glyph 8 wide, 64
    // are 4 per row and a glyph 16 wide. Any other length drops the line.
    if (!ok || bits.size() % kHeight != 0 || (digitsPerRow != 2 && digitsPerRow != 4)) continue;
    Glyph glyph;
    glyph.width = int(digitsPerRow) * 4;
    for (std::size_t row = 0; row < kHeight && ok; ++row) {
      for (std::size_t d = 0; d < digitsPerRow; ++d) {
        const int v = hexDigit(bits[row * digitsPerRow + d]);
        ok = ok && v >= 0;
        // A bad digit is shifted in as 0 so that the shift never sees -1; ok remembers it, and the
        // glyph is then not stored.
        glyph.rows[row] = std::uint16_t((glyph.rows[row] << 4) | std::max(v, 0));
      }
    }
    // A later line for the same code point replaces the earlier one.
    if (ok) font.glyphs_[code] = glyph;
  }
  return font;
}

// The pointer leads into the font's own map, so the font has to outlive its use.
const LabelFont::Glyph* LabelFont::glyph(char32_t character) const {
  const auto found = glyphs_.find(character);
  return found == glyphs_.end() ? nullptr : &found->second;
}

namespace {

constexpr Rgba8 kBackground{40, 40, 48, 255}, kText{220, 220, 220, 255}, kDamaged{150, 30, 30, 255};

// Row y (0 to cellHeight x scale - 1) of a cell: the image over a checkerboard, red where there
// is no image or it ends before the cell.
void drawCellRow(MutableByteSpan row, int x0, int y, const SheetSpec& layout, int scale,
                 const RgbaImage* image) {
  const int sy = y / scale;
  for (int x = 0; x < layout.cellWidth * scale; ++x) {
    const int sx = x / scale;
    // Where an image is smaller than the cell, the part beyond its right or lower edge is red as
    // well, not background.
    if (image == nullptr || sx >= image->width || sy >= image->height || sx >= layout.cellWidth ||
        sy >= layout.cellHeight) {
      set(row, x0 + x, kDamaged);
      continue;
    }
    const std::uint8_t* p =
        image->pixels.data() + (std::size_t(sy) * std::size_t(image->width) + std::size_t(sx)) * 4;
    // The squares are 8 sheet pixels wide at every scale, because x and y are used here before the
    // division by scale.
    const int checker = ((x / 8 + y / 8) % 2 == 0) ? 200 : 160;
    // Adding 127 rounds to the nearest value. A colour of 220 at alpha 128 over 200 gives (28160 +
    // 25400 + 127) / 255 = 210; alpha 255 gives the colour itself and alpha 0 the checker.
    const auto over = [&](int c) { return std::uint8_t((c * p[3] + checker * (255 - p[3]) + 127) / 255); };
    set(row, x0 + x, {over(p[0]), over(p[1]), over(p[2]), 255});
  }
}

}  // namespace

bool writeContactSheet(ByteSink& sink, const SheetSpec& layout, const SheetCellSource& source) {
  // An empty font is treated as none, so the labels fall back to the built-in digits instead of
  // staying blank.
  const LabelFont* font = layout.font != nullptr && !layout.font->empty() ? layout.font : nullptr;
  constexpr int kGap = 8, kMaxWidth = 1400, kTextTop = 3;
  // The 6 extra rows leave 3 above the text, which is kTextTop, and 3 below it.
  const int label = font != nullptr ? LabelFont::kHeight + 6 : 5 * kDot + 6;
  const int scale = std::clamp(layout.scale, 1, kMaxScale);
  // The bound keeps the int arithmetic below in range: 65535 x 8 is 524280.
  if (layout.cellWidth < 0 || layout.cellHeight < 0 || layout.cellWidth > 0xFFFF ||
      layout.cellHeight > 0xFFFF)
    return false;
  const int cellWidth = layout.cellWidth * scale, cellHeight = layout.cellHeight * scale;
  const int pitchX = cellWidth + kGap, pitchY = cellHeight + label + kGap;
  // Cells 160 wide at scale 1 have a pitch of 168, and 1392 / 168 gives 8 columns. The minimum of
  // 1 keeps the next division from being by zero when there are no cells, and lets a cell wider
  // than the limit have a sheet wider than kMaxWidth.
  const std::size_t columns =
      std::max<std::size_t>(1, std::min(layout.cells, std::size_t((kMaxWidth - kGap) / pitchX)));
  // Rounded up, so 17 cells in 8 columns take 3 rows.
  const std::size_t rows = (layout.cells + columns - 1) / columns;
  const std::size_t width = kGap + columns * std::size_t(pitchX);
  // Tested by division, so that the product below cannot overflow or exceed what the writer takes.
  if (rows > (std::size_t(PngWriter::kMaxSide) - kGap) / std::size_t(pitchY)) return false;
  const std::size_t height = kGap + rows * std::size_t(pitchY);

  // The height promised here must equal the rows written below, kGap at the top and pitchY for
  // each row of cells, or finish() reports a missing row.
  PngWriter png(sink, int(width), int(height));
  std::vector<std::uint8_t> row(width * 4);
  const auto background = [&] {
    for (std::size_t x = 0; x < width; ++x) set(row, int(x), kBackground);
  };
  background();
  for (int y = 0; y < kGap; ++y)
    if (!png.writeRow(row)) return false;
  std::vector<SheetCell> cells;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t first = r * columns, count = std::min(columns, layout.cells - first);
    cells.clear();
    // Called once before the pixel rows of this row of cells. Clearing the vector first drops the
    // previous pictures, which is what bounds the memory.
    source(first, count, cells);
    for (int y = 0; y < pitchY; ++y) {
      background();
      // Negative while the image and the space above the text are drawn, so one value both places
      // the label and tells whether this pixel row has text.
      const int textRow = y - cellHeight - kTextTop;
      for (std::size_t c = 0; c < count; ++c) {
        const int x0 = kGap + int(c) * pitchX;
        // The source may deliver fewer cells than asked for. Such a cell is red and takes its
        // number from its position.
        const SheetCell* cell = c < cells.size() ? &cells[c] : nullptr;
        const RgbaImage* image = cell != nullptr && cell->image ? &*cell->image : nullptr;
        const std::size_t picture = cell != nullptr ? cell->picture : first + c + 1;
        // Pixel rows that match none of the branches, the margins of the label and the gap below
        // it, keep the background.
        if (y < cellHeight) {
          drawCellRow(row, x0, y, layout, scale, image);
        } else if (font != nullptr && textRow >= 0 && textRow < LabelFont::kHeight) {
          const std::string text =
              std::to_string(picture) + " " + (cell != nullptr ? cell->name : std::string());
          drawTextRow(row, x0, textRow, x0 + cellWidth, text, *font, kText);
        } else if (font == nullptr && textRow >= 0 && textRow < 5 * kDot) {
          drawNumberRow(row, x0, textRow, picture, kText);
        }
      }
      if (!png.writeRow(row)) return false;
    }
  }
  return png.finish();
}

std::string previewFileName(std::size_t picture) {
  char name[32];
  // Four digits are a minimum that keeps names in order up to 9999; picture 10000 becomes
  // 10000.png.
  std::snprintf(name, sizeof name, "%04zu.png", picture);
  return name;
}

namespace {

// A Type3 record the compressor cut at its size limit: the rows it holds, and the rest of the
// stage filled so that it shows as missing. Gives false for any other damage.
bool completeCutRecord(ByteSpan record, RecordError error, DecodedPicture& decoded,
                       std::size_t& decodedRows) {
  // All conditions are needed: the record fills the limit exactly, uses method 3, and failed for
  // lack of data. A shorter record with the same error is ordinary damage.
  const bool cut = record.size() == kType3SizeLimit && decoded.method == 3 &&
                   (error == RecordError::truncated || error == RecordError::tooLittleOutput);
  if (!cut || decoded.widthBytes <= 0 || decoded.height <= 0) return false;
  const auto rowBytes = std::size_t(decoded.widthBytes);
  // Counted before the resize, which would hide where the data ended. The division drops a row
  // that was only begun: 16100 bytes at 160 per row give 100 rows.
  decodedRows = std::min(decoded.pixels.size() / rowBytes, std::size_t(decoded.height));
  // Brings the buffer to full height, without which PixelValues would reject the picture.
  decoded.pixels.resize(rowBytes * std::size_t(decoded.height), 0);
  return true;
}

// Draws opaque diagonal bands, so the missing part shows even in a transparent picture. A row that
// was only partly decoded is painted over too.
void stripeRows(RgbaImage& image, std::size_t fromRow) {
  for (int y = int(fromRow); y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      put(image, x, y, ((x + y) / 4) % 2 == 0 ? Rgba8{200, 0, 160, 255} : Rgba8{60, 0, 50, 255});
}

}  // namespace

namespace {

// A record decoded for showing: the rows it holds, with a Type3 record cut at the size limit
// completed by striped rows.
struct RecordImage {
  RecordError error = RecordError::none;
  bool cut = false;
  std::size_t shownRows = 0;
  DecodedPicture decoded;

  explicit RecordImage(ByteSpan record) {
    error = readImageRecord(record, decoded);
    // Completion is tried only after an error, so shownRows stays 0 for a record that decoded
    // whole.
    cut = error != RecordError::none && completeCutRecord(record, error, decoded, shownRows);
  }
  [[nodiscard]] bool readable() const { return error == RecordError::none || cut; }
  [[nodiscard]] std::optional<RgbaImage> rgba(bool transparent) const {
    std::optional<RgbaImage> image = toRgba(decoded, transparent);
    // The stripes are painted after the conversion because they are RGBA colours that no record
    // value stands for.
    if (image && cut) stripeRows(*image, shownRows);
    return image;
  }
};

// Writes one PNG file through the safe writer, never over the database read; "path: reason"
// when it was not written.
std::string writePngFile(const std::string& path, std::span<const FileIdentity> inputs,
                         const std::function<bool(ByteSink&)>& produce) {
  ReplaceOptions options;
  // Passing the identities lets replaceFile recognise the database under another spelling of its
  // path and answer isInput.
  options.inputs = inputs;
  const FileWriteResult result = replaceFile(path, produce, options);
  if (result.status == WriteStatus::isInput) return path + ": it is the database being previewed";
  return result.ok() ? std::string() : path + ": " + describeWriteFailure(result);
}

}  // namespace

PreviewReport previewDatabase(std::span<const PdbRecordView> records, const PreviewOptions& options) {
  PreviewReport report;
  report.records = records.size();
  std::vector<FileIdentity> inputs;
  // When the identity cannot be had, the list stays empty and the check of the sheet's path below
  // is skipped.
  if (const auto input = fileIdentity(options.input)) inputs.push_back(*input);
  // The sheet comes last: named as the database, it is refused before any file is written.
  if (!options.sheet.empty() && !inputs.empty() && fileIdentity(options.sheet) == inputs.front()) {
    report.writeFailure = options.sheet + ": it is the database being previewed";
    return report;
  }
  std::string folder = options.outFolder;
  addTrailingSeparator(folder, TextEncoding::utf8);

  // The first pass writes the files and finds the sheet's cell size; the sheet then decodes
  // each row of pictures again, so that no more than one row is held.
  const bool known = options.transparency.size() == records.size();
  // Decisions of the first pass, one per record, that the sheet's callback reads later.
  std::vector<std::uint8_t> shown(records.size(), 0), transparent(records.size(), 0);
  int cellWidth = 0, cellHeight = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    const RecordImage record(records[r].bytes);
    if (!record.readable()) {
      report.problems.push_back({r, record.error});
      continue;
    }
    if (known) {
      transparent[r] = options.transparency[r] != 0 ? 1 : 0;
    } else {
      transparent[r] = looksTransparent(record.decoded) ? 1 : 0;
      ++report.guessed;
      report.guessedTransparent += transparent[r];
    }
    const std::optional<RgbaImage> image = record.rgba(transparent[r] != 0);
    if (!image) {
      // An absent error tells this case, decoded but without a palette, from the unreadable
      // records above.
      report.problems.push_back({r, std::nullopt});
      continue;
    }
    // Set once the conversion has worked, so the sheet does not decode again what cannot be shown.
    shown[r] = 1;
    cellWidth = std::max(cellWidth, image->width);
    cellHeight = std::max(cellHeight, image->height);
    if (record.cut) report.cut.push_back({r, record.shownRows, int(record.decoded.height)});
    if (!options.outFolder.empty()) {
      report.writeFailure = writePngFile(folder + previewFileName(r + 1), inputs, [&](ByteSink& sink) {
        return writePng(sink, *image, options.scale);
      });
      // The first failed file ends the run, and the sheet is then not attempted either.
      if (!report.writeFailure.empty()) return report;
      ++report.written;
    }
  }
  if (options.sheet.empty()) return report;

  // With nothing to show there is no largest picture, and the red cells still need a size.
  if (cellWidth == 0) cellWidth = 160, cellHeight = 120;
  const SheetSpec layout{records.size(), cellWidth, cellHeight, options.scale, options.labelFont};
  const bool named = options.names.size() == records.size();
  const SheetCellSource cells = [&](std::size_t first, std::size_t count, std::vector<SheetCell>& out) {
    for (std::size_t r = first; r < first + count; ++r) {
      SheetCell cell{r + 1, std::nullopt, named ? options.names[r] : std::string()};
      // Uses the transparency settled in the first pass, so that the sheet and the files agree.
      if (shown[r] != 0) cell.image = RecordImage(records[r].bytes).rgba(transparent[r] != 0);
      out.push_back(std::move(cell));
    }
  };
  report.writeFailure = writePngFile(options.sheet, inputs,
                                     [&](ByteSink& sink) { return writeContactSheet(sink, layout, cells); });
  report.sheetWritten = report.writeFailure.empty();
  return report;
}

}  // namespace vurovaz::preview

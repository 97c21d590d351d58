// Pictures of an image database for people: every record decoded, mapped through the
// handheld's palettes to RGBA and written as PNG, and a contact sheet of the whole database so a
// user sees it at a glance before installing it.
//
// The database does not say which records came from pictures with transparency; the catalog
// it was made from does, and a preview given it takes each record's transparency from there.
// Without it the values are read for what they can hold. 8-bit records of transparent pictures
// hold 0 (transparent) or the complement 255 - i of a cube index i, 40 to 255; opaque ones hold
// the indices 0 to 215 themselves: a value from 216 up says transparent, one from 1 to 39 says
// opaque. Where the values allow both, a record without a 0 is taken as opaque (a transparent
// picture nearly always leaves some of the stage clear) and one with a 0 as transparent. 4-bit
// and 16-bit values are valid either way, and the choice only decides whether a 0 is clear or
// white (4-bit) or black (16-bit). 16-bit: a record is taken as transparent when its zeros make
// holes inside the box around its other pixels, as around a character's outline or in the
// clear middle of semi-transparent interface art, and as opaque when they only lie around it,
// as the black borders of a letterboxed picture do. 4-bit, where black is 15 and 0 is white: a
// record is taken as transparent when all four corners of the stage are 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "imaging/record_reader.h"
#include "pdb/byte_sink.h"
#include "pdb/pdb_reader.h"

namespace vurovaz {
struct DecodedPicture;
}

namespace vurovaz::preview {

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows of width pixels, 4 bytes each: red, green, blue, alpha
};

// The handheld's colours.
[[nodiscard]] Rgba8 greyColour(std::uint8_t level);  // 16 greys: 0 white, 15 black
[[nodiscard]] Rgba8 cubeColour(std::uint8_t index);  // the 216-colour cube; beyond it black
[[nodiscard]] Rgba8 rgb565Colour(std::uint16_t value);

// Whether the record's values say it came from a picture with transparency (see above).
[[nodiscard]] bool looksTransparent(const DecodedPicture& picture);

// The decoded rows in RGBA; with transparent, the value 0 becomes alpha 0 and 8-bit values are
// complements. Empty when the format has no palette or the rows are incomplete.
[[nodiscard]] std::optional<RgbaImage> toRgba(const DecodedPicture& picture, bool transparent);

// The largest enlargement: a 320-pixel picture becomes 2560 pixels wide.
inline constexpr int kMaxScale = 8;

// The image as a PNG file into sink, every pixel drawn as a square of scale x scale (1 to
// kMaxScale), a row at a time; false when the sink fails.
[[nodiscard]] bool writePng(ByteSink& sink, const RgbaImage& image, int scale = 1);

// A bitmap font of glyphs 16 pixels high and 8 or 16 wide, for the sheet's labels, read from
// the hex format: one line per character, its code point in hexadecimal, a colon, and its rows
// from the top, 2 or 4 hex digits each, the leftmost pixel in the highest bit.
class LabelFont {
 public:
  struct Glyph {
    int width = 0;
    std::array<std::uint16_t, 16> rows{};
  };
  static constexpr int kHeight = 16;

  // The lines that parse; the others are left out.
  [[nodiscard]] static LabelFont fromHex(std::string_view text);
  [[nodiscard]] bool empty() const noexcept { return glyphs_.empty(); }
  // Null when the font has no glyph for the character.
  [[nodiscard]] const Glyph* glyph(char32_t character) const;

 private:
  std::unordered_map<char32_t, Glyph> glyphs_;
};

struct SheetCell {
  std::size_t picture = 0;         // the picture number (record index + 1), shown under the cell
  std::optional<RgbaImage> image;  // none for a damaged record, shown as a red cell
  std::string name;                // UTF-8, shown after the number when a font is given
};
struct SheetSpec {
  std::size_t cells = 0;
  int cellWidth = 0;  // pixels of the images, before scaling
  int cellHeight = 0;
  int scale = 1;                    // 1 to kMaxScale
  const LabelFont* font = nullptr;  // for numbers and names; null: numbers in the sheet's own digits
};
// Fills cells with the cells first, first + 1, ... first + count - 1: one row of the sheet. Called
// once per row, in order, so that only one row of pictures is ever held.
using SheetCellSource =
    std::function<void(std::size_t first, std::size_t count, std::vector<SheetCell>& cells)>;

// The cells in rows on a dark sheet, each labelled with its picture number (and its name, in the
// font when one is given); transparent pixels show a checkerboard. Every image is drawn scale x
// scale per pixel in a cell of cellWidth x cellHeight pixels of the images. The sheet goes into
// sink as a PNG a pixel row at a time. False when the sink fails or the sheet would be larger
// than a PNG can be.
[[nodiscard]] bool writeContactSheet(ByteSink& sink, const SheetSpec& layout, const SheetCellSource& cells);

// The file name of a picture's preview: its picture number, "0014.png".
[[nodiscard]] std::string previewFileName(std::size_t picture);

struct PreviewOptions {
  // The paths are UTF-8 text on every system.
  std::string input;      // the database read; never written over
  std::string outFolder;  // when not empty, receives 0001.png, 0002.png, ... (it must exist)
  int scale = 1;          // 1 to kMaxScale, for the files and the sheet
  std::string sheet;      // when not empty, the contact sheet's file
  // When it has one value per record: 1 for the records of pictures with transparency (the
  // catalog's hasAlpha), used instead of the values' guess.
  std::vector<std::uint8_t> transparency;
  // When it has one per record: the pictures' names (UTF-8), drawn on the sheet in labelFont.
  std::vector<std::string> names;
  const LabelFont* labelFont = nullptr;
};

struct PreviewReport {
  std::size_t records = 0;
  std::size_t written = 0;             // PNG files written into the folder
  std::size_t guessed = 0;             // records whose transparency was guessed from their values
  std::size_t guessedTransparent = 0;  // of those, the ones taken as transparent
  struct Cut {
    std::size_t record = 0;
    std::size_t shownRows = 0;  // rows 1 to shownRows show; the rest of the height is striped
    int height = 0;
  };
  std::vector<Cut> cut;  // the records cut at the compressor's 64K limit
  // A record that shows nothing: why it cannot be decoded, or no error when its pixel format
  // has no palette. The command line words it in the user's language.
  struct Problem {
    std::size_t record = 0;
    std::optional<RecordError> error;
  };
  std::vector<Problem> problems;
  // The first file that could not be written, "path: reason"; nothing was written after it, and
  // it was left as it was.
  std::string writeFailure;
  bool sheetWritten = false;
};

// Previews every record of an image database. A record that cannot be decoded is reported and
// skipped; a Type3 record cut at the compressor's 64K limit shows the rows it holds, and the
// rest striped.
[[nodiscard]] PreviewReport previewDatabase(std::span<const PdbRecordView> records,
                                            const PreviewOptions& options);

}  // namespace vurovaz::preview

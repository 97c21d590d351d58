// Pictures of an image database for people: every record decoded, mapped through the
// handheld's palettes to RGBA and written as PNG, and a contact sheet of the whole database so a
// user sees it at a glance before installing it.
//
// The database does not say which records came from pictures with transparency, but their
// values mostly do. 8-bit records of transparent pictures hold 0 (transparent) or the complement
// 255 - i of a cube index i, 40 to 255; opaque ones hold the indices 0 to 215 themselves. So a
// record with a value from 1 to 39 is opaque, and one without is taken as transparent (if it
// holds no 0 either, the choice changes nothing). 4-bit and 16-bit values are valid either way;
// there a record is taken as transparent when all four corners of the stage are 0, as they are
// around characters and other pictures that do not cover the stage, and opaque otherwise. The
// rule can be wrong only for a picture that leaves a corner transparent but is opaque (4-bit
// white, 16-bit black corners) or the reverse; the records themselves are not affected. Given
// the catalog the database was made from, the preview takes each record's transparency from it
// instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"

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

// Every pixel as a square of scale x scale.
[[nodiscard]] RgbaImage enlarged(const RgbaImage& image, int scale);

// PNG bytes of the image (8-bit RGBA); empty when libpng fails.
[[nodiscard]] std::vector<std::uint8_t> encodePng(const RgbaImage& image);
// The image of PNG bytes, for checks; empty when they are not a PNG.
[[nodiscard]] std::optional<RgbaImage> decodePng(ByteSpan png);

struct SheetCell {
  std::size_t number = 0;            // the record number, shown under the cell
  const RgbaImage* image = nullptr;  // null for a damaged record, shown as a red cell
};
// The cells in rows on a dark sheet, each labelled with its number; transparent pixels show a
// checkerboard. All images have the size cellWidth x cellHeight.
[[nodiscard]] RgbaImage contactSheet(std::span<const SheetCell> cells, int cellWidth, int cellHeight);

struct PreviewOptions {
  std::filesystem::path outFolder;  // receives 0000.png, 0001.png, ... (created when missing)
  int scale = 1;                    // 1 to 16
  std::optional<std::filesystem::path> sheet;
  // When it has one value per record: 1 for the records of pictures with transparency (the
  // catalog's hasAlpha), used instead of the values' guess.
  std::vector<std::uint8_t> transparency;
};

struct PreviewReport {
  std::size_t records = 0;
  std::size_t written = 0;            // PNG files written
  std::vector<std::string> problems;  // one line each: a damaged record, a file not written
};

// Previews every record of an image database given as PDB bytes. A record that cannot be
// decoded is reported and skipped. Returns nothing when the bytes are not a PDB image database
// (the reason in error).
[[nodiscard]] std::optional<PreviewReport> previewDatabase(ByteSpan pdb, const PreviewOptions& options,
                                                           std::string& error);

}  // namespace vurovaz::preview

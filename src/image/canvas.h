// The working picture of the image conversion: an inflated picture is placed on the game's
// 800 x 600 stage, which is then scaled to the handheld's screen and converted to its pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "jobapi/settings.h"

namespace vurovaz {

struct CatalogEntry;

inline constexpr std::int32_t kStageWidth = 800;  // pixels
inline constexpr std::int32_t kStageHeight = 600;
inline constexpr std::size_t kPictureBufferBytes = 0x400000;  // 4 MiB: the largest inflated picture
inline constexpr std::size_t kColourPlaneBytes = std::size_t{kStageWidth} * kStageHeight * 3;
inline constexpr std::size_t kAlphaPlaneBytes = std::size_t{kStageWidth} * kStageHeight;

struct Canvas {
  // The inflated picture: rows of (right - left) pixels of 4 bytes, blue, green, red, alpha.
  MutableByteSpan pixels;
  // Bytes at the start of pixels that the stream gave; nothing behind them is read.
  std::size_t pixelBytes = 0;
  // 800 x 600 once placed, the scaled size after scaling; after the pixel conversion width is
  // the row length the conversion reports (bytes per row for 4-bit grey).
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hasAlpha = 0;  // copy of the entry's hasAlpha
  MutableByteSpan rgb;        // colour plane, blue, green, red; converted pixels at the end
  MutableByteSpan alpha;      // alpha plane, one byte per pixel
};

// Clears both planes and copies the visible part of the picture to its place on the stage;
// a rectangle with no width or height places nothing. Returns 0.
int placeOnCanvas(Canvas& canvas, const CatalogEntry& entry);

// Scales the stage by 0.2 (0.4 with the wide-screen bit) and converts it to the pixel format
// of modeCode, in place. The alpha plane is scaled and used only for pictures with hasAlpha.
void scaleAndConvert(Canvas& canvas, ModeCode modeCode);

}  // namespace vurovaz

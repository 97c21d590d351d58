// The working picture of the image conversion: an inflated picture is placed on the game's
// 800 x 600 stage, which is then scaled to the handheld's screen and converted to its pixels.
// The stage keeps the picture's own four bytes per pixel, so placing is a copy of whole rows, and
// a picture that covers the stage exactly is scaled from where it was inflated, not copied.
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
inline constexpr std::size_t kStageBytes = std::size_t{kStageWidth} * kStageHeight * 4;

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
  // kStageBytes: the placed stage (blue, green, red, alpha), then the converted pixels at its
  // start.
  MutableByteSpan stage;
  // The placed stage, 800 x 600 x 4 bytes: the picture's own pixels when it covers the stage
  // exactly, otherwise stage.
  ByteSpan placed;
};

// Puts the visible part of the picture at its place on the stage and zero everywhere else; a
// rectangle with no width or height places nothing. A picture of exactly 800 x 600 at (0, 0)
// whose stream gave every pixel is left where it is. Returns 0.
int placeOnCanvas(Canvas& canvas, const CatalogEntry& entry);

// Scales the placed stage by 0.2 (0.4 with the wide-screen bit) into the stage plane and
// converts it to the pixel format of modeCode. Transparency counts only for pictures with
// hasAlpha.
void scaleAndConvert(Canvas& canvas, ModeCode modeCode);

}  // namespace vurovaz

// The working picture of the image conversion: an inflated picture is placed on the game's
// 800 x 600 stage, which is then scaled to the handheld's screen and converted to its pixels.
// The stage keeps the picture's own four bytes per pixel, so a stage row is zero, part of a
// picture row, zero. Placing only works out where the picture lies: the scaler asks for the stage
// rows as it goes, and gets a picture row in place, a shared zero row, or a row put together in
// a small buffer, so the whole stage is never written.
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
inline constexpr std::size_t kStageRowBytes = std::size_t{kStageWidth} * 4;

// Where a picture lies on the stage: the rows and columns of it that are visible, where they
// start on the stage and in the picture.
struct StagePlacement {
  std::int32_t sourceRow = 0;
  std::int32_t sourceColumn = 0;
  std::int32_t canvasRow = 0;
  std::int32_t canvasColumn = 0;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::size_t sourceStride = 0;  // bytes per picture row
  bool coversStage = false;      // 800 x 600 at (0, 0), every pixel given: the picture is the stage
};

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
  // kStageBytes: receives the converted pixels at its start (and the placed stage from
  // placedStage).
  MutableByteSpan stage;
  StagePlacement placement;  // set by placeOnCanvas
};

// Places the picture on the stage: its visible part at its place and zero everywhere else; a
// rectangle with no width or height places nothing, and only the pixels the stream gave are
// placed. Reads no pixel: the stage's rows are made when they are read. Returns 0.
int placeOnCanvas(Canvas& canvas, const CatalogEntry& entry);

// The whole placed stage, 800 x 600 x 4 bytes: the picture's own pixels when it covers the stage,
// otherwise written into stage. For callers that need the stage as one plane.
[[nodiscard]] ByteSpan placedStage(Canvas& canvas);

// Scales the placed stage by 0.2 (0.4 with the wide-screen bit) and converts it to the pixel
// format of modeCode, at the start of stage. Transparency counts only for pictures with
// hasAlpha.
void scaleAndConvert(Canvas& canvas, ModeCode modeCode);

}  // namespace vurovaz

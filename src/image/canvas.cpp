#include "image/canvas.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "image/catalog.h"
#include "imaging/pixels.h"
#include "imaging/resample.h"

namespace vurovaz {

namespace {

inline constexpr float kScaleNarrow = 0.2f;  // 160 x 120 from the stage
inline constexpr float kScaleWide = 0.4f;    // 320 x 240
inline constexpr std::uint8_t kAlphaThreshold = 248;

struct Placement {
  std::int32_t sourceRow = 0;
  std::int32_t sourceColumn = 0;
  std::int32_t canvasRow = 0;
  std::int32_t canvasColumn = 0;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
};

// The part of the rectangle that lies on the stage and where it comes from in the picture.
Placement clipToStage(const CatalogEntry& e) {
  const std::int32_t w = e.right - e.left;
  const std::int32_t h = e.bottom - e.top;
  Placement p;
  if (w <= 0 || h <= 0) return p;
  p.columns = e.right > kStageWidth ? kStageWidth - e.left : w;
  p.rows = e.bottom > kStageHeight ? kStageHeight - e.top : h;
  if (e.top < 0) {
    p.sourceRow = -e.top;
    p.rows += e.top;
  } else {
    p.canvasRow = e.top;
  }
  if (e.left < 0) {
    p.sourceColumn = -e.left;
    p.columns += e.left;
  } else {
    p.canvasColumn = e.left;
  }
  return p;
}

struct ModeMethod {
  std::uint8_t method;
  std::uint8_t dither;
};

ModeMethod methodFor(ModeCode modeCode) {
  switch (modeCode & kModeDepthMask) {
    case kModeGrey4:
      return {kMethodGrey4, 1};
    case kModeColour8:
      return {kMethodColour8, 1};
    case kModeColour16:
      return {kMethodColour16, 0};
    default:
      return {0, 0};  // no pixel format: nothing is converted
  }
}

// Whether the picture is the stage itself: 800 x 600 at (0, 0) and every pixel given.
bool coversStage(const Canvas& canvas, const CatalogEntry& e) {
  return e.left == 0 && e.top == 0 && e.right == kStageWidth && e.bottom == kStageHeight &&
         canvas.pixelBytes >= kStageBytes;
}

// Splits the scaled stage's first `pixels` pixels into the colour plane, in place at the start
// of the same buffer (each pixel is read before the three bytes before it are written), and
// the alpha plane when the picture uses it.
void splitScaled(Canvas& canvas, std::size_t pixels) {
  std::uint8_t* bytes = canvas.stage.data();
  if (canvas.hasAlpha == 1) {
    assert(pixels <= canvas.alpha.size());
    std::uint8_t* alpha = canvas.alpha.data();
    for (std::size_t i = 0; i < pixels; ++i) alpha[i] = bytes[4 * i + 3];
  }
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t blue = bytes[4 * i], green = bytes[4 * i + 1], red = bytes[4 * i + 2];
    bytes[3 * i] = blue;
    bytes[3 * i + 1] = green;
    bytes[3 * i + 2] = red;
  }
}

}  // namespace

int placeOnCanvas(Canvas& canvas, const CatalogEntry& entry) {
  assert(canvas.stage.size() >= kStageBytes);
  assert(canvas.pixelBytes <= canvas.pixels.size());
  canvas.width = kStageWidth;
  canvas.height = kStageHeight;
  canvas.hasAlpha = entry.hasAlpha;
  if (coversStage(canvas, entry)) {
    canvas.placed = canvas.pixels.first(kStageBytes);
    return 0;
  }
  canvas.placed = canvas.stage.first(kStageBytes);

  // Each stage row: zero, then the part of the picture's row that the stream gave, then zero;
  // only the bytes no picture pixel lands on are cleared.
  constexpr std::size_t kRowBytes = std::size_t{kStageWidth} * 4;
  const Placement p = clipToStage(entry);
  const std::size_t sourceStride = std::size_t(std::max(entry.right - entry.left, 0)) * 4;
  for (std::int32_t y = 0; y < kStageHeight; ++y) {
    std::uint8_t* row = canvas.stage.data() + std::size_t(y) * kRowBytes;
    const std::int32_t r = y - p.canvasRow;
    std::size_t copied = 0;
    std::size_t from = 0;
    if (p.columns > 0 && r >= 0 && r < p.rows) {
      const std::size_t start = std::size_t(p.sourceRow + r) * sourceStride + std::size_t(p.sourceColumn) * 4;
      if (start < canvas.pixelBytes)  // else the stream gave no more pixels
        copied = std::min<std::size_t>((canvas.pixelBytes - start) / 4, std::size_t(p.columns)) * 4;
      from = std::size_t(p.canvasColumn) * 4;
      if (copied > 0) std::memcpy(row + from, canvas.pixels.data() + start, copied);
    }
    if (copied == 0) {
      std::memset(row, 0, kRowBytes);
      continue;
    }
    std::memset(row, 0, from);
    std::memset(row + from + copied, 0, kRowBytes - from - copied);
  }
  return 0;
}

void scaleAndConvert(Canvas& canvas, ModeCode modeCode) {
  assert(canvas.placed.size() == kStageBytes && canvas.stage.size() >= kStageBytes);
  // Every sample of a pixel is scaled on its own, so the four channels at once give the colour
  // and alpha planes that scaling each plane alone would.
  ResampleParams scale;
  scale.source = canvas.placed;
  scale.channels = 4;
  scale.sourceWidth = scale.regionWidth = kStageWidth;
  scale.sourceHeight = scale.regionHeight = kStageHeight;
  scale.dest = canvas.stage;
  scale.scaleX = scale.scaleY = (modeCode & kModeWideScreen) != 0 ? kScaleWide : kScaleNarrow;
  (void)resampleArea(scale);
  canvas.width = scale.outWidth;
  canvas.height = scale.outHeight;
  const std::size_t pixels = std::size_t(canvas.width) * std::size_t(canvas.height);
  splitScaled(canvas, pixels);

  const ModeMethod mode = methodFor(modeCode);
  PixelParams params;
  params.source = canvas.stage.first(pixels * 3);
  params.alpha = canvas.hasAlpha == 1 ? ByteSpan(canvas.alpha.first(pixels)) : ByteSpan{};
  params.dest = canvas.stage;
  params.width = canvas.width;
  params.height = canvas.height;
  params.method = mode.method;
  params.dither = mode.dither;
  params.threshold = canvas.hasAlpha == 1 ? kAlphaThreshold : 0;
  (void)convertPixels(params);
  canvas.width = params.width;
}

}  // namespace vurovaz

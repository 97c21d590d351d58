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

}  // namespace

int placeOnCanvas(Canvas& canvas, const CatalogEntry& entry) {
  assert(canvas.rgb.size() >= kColourPlaneBytes && canvas.alpha.size() >= kAlphaPlaneBytes);
  assert(canvas.pixelBytes <= canvas.pixels.size());
  canvas.width = kStageWidth;
  canvas.height = kStageHeight;
  std::memset(canvas.rgb.data(), 0, kColourPlaneBytes);
  std::memset(canvas.alpha.data(), 0, kAlphaPlaneBytes);
  canvas.hasAlpha = entry.hasAlpha;

  const Placement p = clipToStage(entry);
  if (p.rows <= 0 || p.columns <= 0) return 0;
  const std::size_t sourceStride = std::size_t(entry.right - entry.left) * 4;
  for (std::int32_t r = 0; r < p.rows; ++r) {
    const std::size_t start = std::size_t(p.sourceRow + r) * sourceStride + std::size_t(p.sourceColumn) * 4;
    if (start >= canvas.pixelBytes) break;  // the stream gave no more pixels
    const auto available = std::int32_t(std::min<std::size_t>((canvas.pixelBytes - start) / 4, p.columns));
    const std::uint8_t* source = canvas.pixels.data() + start;
    const std::size_t canvasPixel = std::size_t(p.canvasRow + r) * kStageWidth + std::size_t(p.canvasColumn);
    std::uint8_t* rgb = canvas.rgb.data() + canvasPixel * 3;
    std::uint8_t* alpha = canvas.alpha.data() + canvasPixel;
    for (std::int32_t c = 0; c < available; ++c, source += 4, rgb += 3) {
      rgb[0] = source[0];
      rgb[1] = source[1];
      rgb[2] = source[2];
      alpha[c] = source[3];
    }
  }
  return 0;
}

void scaleAndConvert(Canvas& canvas, ModeCode modeCode) {
  const float scale = (modeCode & kModeWideScreen) != 0 ? kScaleWide : kScaleNarrow;
  const auto scaleInPlace = [&](MutableByteSpan plane, std::uint8_t channels) {
    ResampleParams params;
    params.source = plane;
    params.channels = channels;
    params.sourceWidth = kStageWidth;
    params.sourceHeight = kStageHeight;
    params.regionWidth = kStageWidth;
    params.regionHeight = kStageHeight;
    params.dest = plane;
    params.scaleX = scale;
    params.scaleY = scale;
    (void)resampleArea(params);
    return params;
  };
  if (canvas.hasAlpha == 1) (void)scaleInPlace(canvas.alpha.first(kAlphaPlaneBytes), 1);
  const ResampleParams scaled = scaleInPlace(canvas.rgb.first(kColourPlaneBytes), 3);
  canvas.width = scaled.outWidth;
  canvas.height = scaled.outHeight;

  const ModeMethod mode = methodFor(modeCode);
  const std::size_t pixels = std::size_t(canvas.width) * std::size_t(canvas.height);
  PixelParams params;
  params.source = canvas.rgb.first(pixels * 3);
  params.alpha = canvas.alpha.first(pixels);
  params.dest = canvas.rgb;
  params.width = canvas.width;
  params.height = canvas.height;
  params.method = mode.method;
  params.dither = mode.dither;
  params.threshold = canvas.hasAlpha == 1 ? kAlphaThreshold : 0;
  (void)convertPixels(params);
  canvas.width = params.width;
}

}  // namespace vurovaz

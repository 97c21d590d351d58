#include "image/canvas.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <span>

#include "image/catalog.h"
#include "imaging/pixels.h"
#include "imaging/resample.h"

namespace vurovaz {

namespace {

inline constexpr float kScaleNarrow = 0.2f;  // 160 x 120 from the stage
inline constexpr float kScaleWide = 0.4f;    // 320 x 240
inline constexpr std::uint8_t kAlphaThreshold = 248;
inline constexpr std::size_t kScaledWidestRow = kStageWidth * 2 / 5;  // pixels at 0.4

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

// The scaler's rows of four-byte pixels, converted one at a time while they are in a small
// buffer: the converted rows land at the start of the stage, one after another, as the
// conversion of the whole scaled stage would write them. Without a pixel format the stage
// receives the colour plane (blue, green, red) instead.
class ConvertingRows final : public ScaledRows {
 public:
  // scale.outWidth is set before the first row is handed over.
  ConvertingRows(MutableByteSpan stage, const ResampleParams& scale, const PixelFormat& format)
      : stage_(stage), scale_(scale), format_(format) {}

  std::uint8_t* row(std::size_t) override { return row_.data(); }

  void done(std::size_t r) override {
    const auto width = std::size_t(scale_.outWidth);
    assert(4 * width <= row_.size());
    const auto pixels = std::span(row_).first(4 * width);
    if (format_.method != 0) {
      const std::size_t bytes = convertedRowBytes(format_.method, width);
      convertBgraRow(format_, pixels, r, stage_.subspan(r * bytes, bytes));
      return;
    }
    std::uint8_t* out = stage_.data() + r * 3 * width;
    for (std::size_t i = 0; i < width; ++i) std::copy_n(pixels.data() + 4 * i, 3, out + 3 * i);
  }

 private:
  MutableByteSpan stage_;
  const ResampleParams& scale_;
  PixelFormat format_;
  std::array<std::uint8_t, 4 * kScaledWidestRow> row_{};
};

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
  // and alpha planes that scaling each plane alone would; each row is converted as it is made.
  ResampleParams scale;
  scale.source = canvas.placed;
  scale.channels = 4;
  scale.sourceWidth = scale.regionWidth = kStageWidth;
  scale.sourceHeight = scale.regionHeight = kStageHeight;
  scale.dest = canvas.stage;
  scale.scaleX = scale.scaleY = (modeCode & kModeWideScreen) != 0 ? kScaleWide : kScaleNarrow;
  const ModeMethod mode = methodFor(modeCode);
  const PixelFormat format{mode.method, mode.dither,
                           canvas.hasAlpha == 1 ? kAlphaThreshold : std::uint8_t{0}};
  ConvertingRows rows(canvas.stage, scale, format);
  (void)resampleArea(scale, rows);
  canvas.width = scale.outWidth;
  canvas.height = scale.outHeight;
  if (mode.method == kMethodGrey4)
    canvas.width = std::int32_t(convertedRowBytes(mode.method, std::size_t(canvas.width)));
}

}  // namespace vurovaz

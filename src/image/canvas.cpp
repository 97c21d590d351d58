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

// The part of the rectangle that lies on the stage and where it comes from in the picture.
StagePlacement clipToStage(const CatalogEntry& e) {
  const std::int32_t w = e.right - e.left;
  const std::int32_t h = e.bottom - e.top;
  StagePlacement p;
  if (w <= 0 || h <= 0) return p;
  p.sourceStride = std::size_t(w) * 4;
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

constexpr std::array<std::uint8_t, kStageRowBytes> kZeroRow{};

// Stage row y: zero, then the part of the picture's row that the stream gave, then zero. A row
// the picture fills is read where it was inflated and a row it misses is the zero row; only
// the others are put together, in scratch (kStageRowBytes).
const std::uint8_t* placedRow(const Canvas& canvas, std::int32_t y, std::uint8_t* scratch) {
  const StagePlacement& p = canvas.placement;
  if (p.coversStage) return canvas.pixels.data() + std::size_t(y) * kStageRowBytes;
  const std::int32_t r = y - p.canvasRow;
  if (p.columns <= 0 || r < 0 || r >= p.rows) return kZeroRow.data();
  const std::size_t start = std::size_t(p.sourceRow + r) * p.sourceStride + std::size_t(p.sourceColumn) * 4;
  if (start >= canvas.pixelBytes) return kZeroRow.data();  // the stream gave no more pixels
  const std::size_t copied =
      std::min<std::size_t>((canvas.pixelBytes - start) / 4, std::size_t(p.columns)) * 4;
  if (copied == 0) return kZeroRow.data();
  const std::size_t from = std::size_t(p.canvasColumn) * 4;
  if (from == 0 && copied == kStageRowBytes) return canvas.pixels.data() + start;
  std::memset(scratch, 0, from);
  std::memcpy(scratch + from, canvas.pixels.data() + start, copied);
  std::memset(scratch + from + copied, 0, kStageRowBytes - from - copied);
  return scratch;
}

// The placed stage's rows for the scaler, each put together (where it must be) in one of five
// buffers used in turn, as the scaler keeps at most five rows at once.
class PlacedRows final : public SourceRows {
 public:
  explicit PlacedRows(const Canvas& canvas) : canvas_(canvas) {}

  const std::uint8_t* row(std::size_t y) override {
    return placedRow(canvas_, std::int32_t(y), scratch_[y % scratch_.size()].data());
  }

 private:
  const Canvas& canvas_;
  std::array<std::array<std::uint8_t, kStageRowBytes>, 5> scratch_;
};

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
  canvas.placement = clipToStage(entry);
  canvas.placement.coversStage = coversStage(canvas, entry);
  return 0;
}

ByteSpan placedStage(Canvas& canvas) {
  if (canvas.placement.coversStage) return canvas.pixels.first(kStageBytes);
  for (std::int32_t y = 0; y < kStageHeight; ++y) {
    std::uint8_t* row = canvas.stage.data() + std::size_t(y) * kStageRowBytes;
    const std::uint8_t* placed = placedRow(canvas, y, row);
    if (placed != row) std::memcpy(row, placed, kStageRowBytes);
  }
  return canvas.stage.first(kStageBytes);
}

void scaleAndConvert(Canvas& canvas, ModeCode modeCode) {
  assert(canvas.stage.size() >= kStageBytes);
  // Every sample of a pixel is scaled on its own, so the four channels at once give the colour
  // and alpha planes that scaling each plane alone would; each row is converted as it is made.
  ResampleParams scale;
  scale.channels = 4;
  scale.sourceWidth = scale.regionWidth = kStageWidth;
  scale.sourceHeight = scale.regionHeight = kStageHeight;
  scale.scaleX = scale.scaleY = (modeCode & kModeWideScreen) != 0 ? kScaleWide : kScaleNarrow;
  const ModeMethod mode = methodFor(modeCode);
  const PixelFormat format{mode.method, mode.dither,
                           canvas.hasAlpha == 1 ? kAlphaThreshold : std::uint8_t{0}};
  PlacedRows placed(canvas);
  ConvertingRows rows(canvas.stage, scale, format);
  (void)resampleArea(scale, placed, rows);
  canvas.width = scale.outWidth;
  canvas.height = scale.outHeight;
  if (mode.method == kMethodGrey4)
    canvas.width = std::int32_t(convertedRowBytes(mode.method, std::size_t(canvas.width)));
}

}  // namespace vurovaz

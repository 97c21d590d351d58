// Each pixel's three bytes (and its alpha byte) are read before its output is written, and the
// output never overtakes the input (half a byte, one or two bytes written per three read), so dest
// may be the same buffer as source.
#include "imaging/pixels.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>

namespace vurovaz {
namespace {

// Offsets added before quantising: [row parity][column parity] when dithering, else a rounding.
struct DitherTable {
  std::int32_t ordered[2][2];
  std::int32_t rounding;
};
constexpr DitherTable kGreyDither = {{{0, 0x80000}, {0xC0000, 0x40000}}, 0x80000};  // luminance x 65536
constexpr DitherTable kCubeDither = {{{0, 26}, {38, 13}}, 25};                      // 8-bit levels
constexpr DitherTable kRgb565Dither = {{{0, 1}, {3, 2}}, 2};                        // 8-bit levels

constexpr std::int32_t kFullLuminance = 0xFF0000;   // 255 x 65536
constexpr std::int32_t kOpaqueGreyStep = 0x120000;  // 18 luminance units: fifteen opaque levels
constexpr std::int32_t kCubeStep = 51;              // 255 / 5

struct Pixel {
  std::int32_t blue, green, red;
  bool transparent;
};

class PixelWalk {
 public:
  explicit PixelWalk(const PixelParams& p) : p_(p) {}

  [[nodiscard]] Pixel at(std::size_t index) const {
    const std::uint8_t* bgr = p_.source.data() + 3 * index;
    const bool transparent = p_.threshold != 0 && p_.alpha[index] < p_.threshold;
    return {bgr[0], bgr[1], bgr[2], transparent};
  }
  [[nodiscard]] bool masking() const { return p_.threshold != 0; }
  [[nodiscard]] std::int32_t offset(const DitherTable& table, std::size_t row, std::size_t col) const {
    return p_.dither != 0 ? table.ordered[row & 1][col & 1] : table.rounding;
  }

 private:
  const PixelParams& p_;
};

[[nodiscard]] std::uint8_t greyLevel(const Pixel& px, std::int32_t offset, bool masking) {
  std::int32_t d = 19595 * px.red + 38470 * px.green + 7471 * px.blue + offset;
  if (d > kFullLuminance) d = kFullLuminance;
  if (!masking) return static_cast<std::uint8_t>(15 - (d >> 20));
  if (px.transparent) return 0;
  return static_cast<std::uint8_t>(15 - d / kOpaqueGreyStep);
}

void convertGrey4(const PixelParams& p, const PixelWalk& walk, std::size_t width, std::size_t height) {
  std::size_t out = 0;
  for (std::size_t row = 0; row < height; ++row) {
    std::uint8_t held = 0;
    for (std::size_t col = 0; col < width; ++col) {
      const auto level =
          greyLevel(walk.at(row * width + col), walk.offset(kGreyDither, row, col), walk.masking());
      if ((col & 1) == 0) {
        held = level;
      } else {
        p.dest[out++] = static_cast<std::uint8_t>(held << 4 | level);
      }
    }
    // An odd final pixel fills the high nibble of one more byte.
    if ((width & 1) != 0) p.dest[out++] = static_cast<std::uint8_t>(held << 4);
  }
}

[[nodiscard]] std::uint8_t cubeIndex(const Pixel& px, std::int32_t offset, bool masking) {
  const std::int32_t r = (offset + 255 - px.red) / kCubeStep;
  const std::int32_t g = (offset + 255 - px.green) / kCubeStep;
  const std::int32_t b = (offset + 255 - px.blue) / kCubeStep;
  const std::int32_t index = 18 * (b >= 3 ? r + 5 : r) + 6 * b + g;
  if (!masking) return static_cast<std::uint8_t>(index);
  return px.transparent ? 0 : static_cast<std::uint8_t>(~index);
}

[[nodiscard]] std::uint16_t rgb565(const Pixel& px, std::int32_t offset, bool masking) {
  const std::int32_t red = std::min((px.red + 2 * offset) >> 3, 31);
  const std::int32_t green = std::min((px.green + offset) >> 2, 63);
  const std::int32_t blue = std::min((px.blue + 2 * offset) >> 3, 31);
  const auto value = static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
  if (!masking) return value;
  if (px.transparent) return 0;
  return value == 0 ? 1 : value;  // 0 is reserved for transparency
}

template <typename Write>
void convertEach(const PixelWalk& walk, std::size_t width, std::size_t height, Write write) {
  for (std::size_t row = 0; row < height; ++row) {
    for (std::size_t col = 0; col < width; ++col)
      write(row * width + col, walk.at(row * width + col), row, col);
  }
}

[[nodiscard]] std::size_t outputBytes(std::uint8_t method, std::size_t width, std::size_t height) {
  if (method == kMethodGrey4) return (width + 1) / 2 * height;
  return (method == kMethodColour8 ? 1 : 2) * width * height;
}

[[nodiscard]] bool validRequest(const PixelParams& p) {
  bool holds = p.width >= 0 && p.height >= 0;
  if (holds) {
    const auto pixels = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    const std::size_t out =
        outputBytes(p.method, static_cast<std::size_t>(p.width), static_cast<std::size_t>(p.height));
    const std::less<const std::uint8_t*> before;
    const bool overlapping = before(p.source.data(), p.dest.data() + p.dest.size()) &&
                             before(p.dest.data(), p.source.data() + p.source.size());
    holds = p.source.size() >= 3 * pixels && (p.threshold == 0 || p.alpha.size() >= pixels) &&
            p.dest.size() >= out && (!overlapping || !before(p.source.data(), p.dest.data()));
  }
  assert(holds && "convertPixels: caller contract broken");
  return holds;
}

}  // namespace

int convertPixels(PixelParams& params) {
  if (params.method < kMethodGrey4 || params.method > kMethodColour16) return 0;
  if (!validRequest(params)) return 0;
  const auto width = static_cast<std::size_t>(params.width);
  const auto height = static_cast<std::size_t>(params.height);
  const PixelWalk walk(params);
  const bool masking = walk.masking();
  switch (params.method) {
    case kMethodGrey4:
      convertGrey4(params, walk, width, height);
      params.width = static_cast<std::int32_t>((width + 1) / 2);
      break;
    case kMethodColour8:
      convertEach(walk, width, height, [&](std::size_t i, const Pixel& px, std::size_t row, std::size_t col) {
        params.dest[i] = cubeIndex(px, walk.offset(kCubeDither, row, col), masking);
      });
      break;
    default:
      convertEach(walk, width, height, [&](std::size_t i, const Pixel& px, std::size_t row, std::size_t col) {
        const std::uint16_t value = rgb565(px, walk.offset(kRgb565Dither, row, col), masking);
        params.dest[2 * i] = static_cast<std::uint8_t>(value >> 8);
        params.dest[2 * i + 1] = static_cast<std::uint8_t>(value);
      });
      break;
  }
  return 0;
}

}  // namespace vurovaz

// Conversion of 24-bit BGR pixels (with an optional alpha plane) to the handheld's formats:
// 4-bit grey, 8-bit colour-cube index, RGB565 high byte first.
#pragma once

#include <cstdint>
#include <span>

namespace vurovaz {

inline constexpr std::uint8_t kMethodGrey4 = 1;
inline constexpr std::uint8_t kMethodColour8 = 2;
inline constexpr std::uint8_t kMethodColour16 = 3;

struct PixelParams {
  std::span<const std::uint8_t> source;  // in: height rows of width BGR pixels
  std::span<const std::uint8_t> alpha;   // in: one byte per pixel; read only when threshold != 0
  std::span<std::uint8_t> dest;          // in: output; may alias source
  std::int32_t width = 0;                // in: pixels per row; out (method 1): bytes per row
  std::int32_t height = 0;               // in
  std::uint8_t method = 0;               // in: 1, 2 or 3; any other converts nothing
  std::uint8_t dither = 0;               // in: non-zero = 2x2 ordered dithering
  std::uint8_t threshold = 0;            // in: non-zero = alpha below it is transparent
};

// Writes the converted rows at the start of dest. Returns 0.
int convertPixels(PixelParams& params);

}  // namespace vurovaz

// Conversion of 24-bit BGR pixels (with an optional alpha plane) to the handheld's formats:
// 4-bit grey, 8-bit colour-cube index, RGB565 high byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/vector_level.h"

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

// What a conversion makes of each pixel: method, dither and threshold as in PixelParams.
struct PixelFormat {
  std::uint8_t method = 0;
  std::uint8_t dither = 0;
  std::uint8_t threshold = 0;
};

// Bytes a converted row of width pixels takes; 0 for an unknown method.
[[nodiscard]] std::size_t convertedRowBytes(std::uint8_t method, std::size_t width);

// Converts one row of four-byte pixels (blue, green, red, alpha) as convertPixels converts the
// same pixels given as a colour plane and an alpha plane; the row number's parity picks the
// dither offsets. out takes convertedRowBytes(method, bgra.size() / 4) bytes and does not
// overlap bgra. The loops are those of level (at most vectorLevel(); every level gives the same
// bytes).
void convertBgraRow(const PixelFormat& format, std::span<const std::uint8_t> bgra, std::size_t row,
                    std::span<std::uint8_t> out, VectorLevel level = vectorLevel());

}  // namespace vurovaz

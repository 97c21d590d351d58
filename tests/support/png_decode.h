// PNG files read back by a decoder of their own (stb_image), so that the tests check the
// writer's files against an independent reading of the format.
#pragma once

#include <optional>

#include "base/bytes.h"
#include "preview/preview.h"

namespace vurovaz::test {

// The pixels as 8-bit RGBA, and whether the file is 8-bit RGBA itself (colour type 6); none when
// the bytes are not a whole PNG.
struct DecodedPng {
  preview::RgbaImage image;
  bool rgba8 = false;
};
[[nodiscard]] std::optional<DecodedPng> decodePngFile(ByteSpan png);
// Just the image, for the tests that look at pixels.
[[nodiscard]] std::optional<preview::RgbaImage> decodePng(ByteSpan png);

}  // namespace vurovaz::test

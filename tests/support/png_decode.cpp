#include "support/png_decode.h"

#include <climits>
#include <cstdlib>
#include <memory>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace vurovaz::test {

std::optional<DecodedPng> decodePngFile(ByteSpan png) {
  if (png.size() > std::size_t(INT_MAX)) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) return std::nullopt;
  DecodedPng decoded;
  decoded.image.width = width;
  decoded.image.height = height;
  decoded.image.pixels.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * 4);
  // stb reads a 16-bit file down to 8 bits and tells only the channels: the header tells the rest.
  decoded.rgba8 = channels == 4 && png.size() > 26 && png[24] == 8 && png[25] == 6;
  return decoded;
}

std::optional<preview::RgbaImage> decodePng(ByteSpan png) {
  auto decoded = decodePngFile(png);
  if (!decoded) return std::nullopt;
  return std::move(decoded->image);
}

}  // namespace vurovaz::test

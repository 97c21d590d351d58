// Natural-looking pictures for the micro benchmarks: the standard sample game's pictures, put
// through the converter's own stage placement, scaling and pixel conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "image/catalog.h"
#include "jobapi/settings.h"

namespace vurovaz::bench {

// One picture as the compressor gets it: the whole colour plane (the converted rows at its
// start), the row length in units and the format byte.
struct ConvertedPicture {
  std::vector<std::uint8_t> plane;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t format = 0;
};

struct BenchPictures {
  std::vector<std::uint8_t> stage;            // an 800 x 600 BGR stage of a background
  std::vector<std::uint8_t> scaledCharacter;  // 320 x 240 BGR of a character, scaled by 0.4
  std::vector<std::uint8_t> scaledAlpha;      // its alpha plane, scaled the same way
  std::vector<std::uint8_t> backgroundBlock;  // a background's data block as the archive holds it
  // A background (the stage exactly) and a character (part of it, with alpha) as the inflater
  // leaves them, with their entries.
  struct Inflated {
    std::vector<std::uint8_t> pixels;
    CatalogEntry entry;
  };
  Inflated background, character;
  std::vector<std::vector<ConvertedPicture>> converted;  // per accepted mode, in kBenchModes order
};

inline constexpr ModeCode kBenchModes[] = {0x00, 0x10, 0x20, 0x80, 0x90};

[[nodiscard]] const char* benchModeName(ModeCode mode);
[[nodiscard]] BenchPictures makeBenchPictures();

}  // namespace vurovaz::bench

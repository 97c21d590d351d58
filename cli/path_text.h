// The command line's paths are UTF-8 text on every system: the Windows build's manifest makes
// UTF-8 its code page, so argv, fopen and stat take UTF-8 there too. std::filesystem must be
// told so, or the Windows C++ library takes a plain string for Latin-1.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/visible_text.h"

namespace vurovaz::cli {

// For the core's path rules (where a path ends, which backslash is one).
inline constexpr TextEncoding kPathEncoding = TextEncoding::utf8;

[[nodiscard]] inline std::filesystem::path pathFromText(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

[[nodiscard]] inline std::string textFromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vurovaz::cli

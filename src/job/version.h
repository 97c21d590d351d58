// The program's version, in one place for every front end. The Windows program carries the
// same numbers in its version resource.
#pragma once

#include <string>

namespace vurovaz {

inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 3;
inline constexpr int kVersionPatch = 0;
inline constexpr int kVersionBuild = 1227;

// "0.3.0.1227"
[[nodiscard]] inline std::string versionNumber() {
  return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
         std::to_string(kVersionPatch) + "." + std::to_string(kVersionBuild);
}

// "Version.0.03": the major number, then the minor one in two digits.
[[nodiscard]] inline std::string versionLabel() {
  const std::string minor = std::to_string(kVersionMinor);
  return "Version." + std::to_string(kVersionMajor) + "." + (minor.size() < 2 ? "0" : "") + minor;
}

}  // namespace vurovaz

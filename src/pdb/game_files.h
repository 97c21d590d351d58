// The game's files whatever the letter case of their names. A copy from a CD or a Windows disk
// often holds image/back_c.pcd or SYSTEM/TEXT_DATA.WBC, which Windows finds as Image\Back_c.pcd;
// on a system whose names are case-sensitive each part of the path is taken as given when it
// exists, else as the one entry of its folder that differs from it only in letter case (ASCII).
// Two such entries are ambiguous: none is taken, so the file reads as missing, and the command
// line names both. On Windows the system does this itself and the path is kept as given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vurovaz {

enum class NameCase : std::uint8_t {
  exact,      // the path exists as given (or its first missing part has no case variant)
  otherCase,  // found under a name of another letter case
  ambiguous,  // a part has two or more entries differing only in case; none is taken
};

struct GameFile {
  std::string path;  // the path to open: as found, or as given
  NameCase match = NameCase::exact;
  std::vector<std::string> candidates{};  // ambiguous: the paths that differ only in case
};

// path begins with gameFolder (which ends with a separator, or is empty); only the parts after
// it are matched, the folder itself is the user's.
[[nodiscard]] GameFile findGameFile(std::string_view gameFolder, std::string_view path);

// The path to open for findGameFile.
[[nodiscard]] inline std::string gameFileOnDisk(std::string_view gameFolder, std::string_view path) {
  return findGameFile(gameFolder, path).path;
}

}  // namespace vurovaz

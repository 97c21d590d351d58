// Paths into the game folder and the output folder. The game folder always ends with the
// platform's separator once accepted, so relative archive paths are appended to it directly;
// the output folder and a database file name are joined with exactly one separator.
#pragma once

#include <string>
#include <string_view>

#include "base/sjis.h"
#include "base/visible_text.h"

namespace vurovaz {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether path ends with the character c in its encoding. Paths are UTF-8 on every system, where
// 0x5C is always a backslash; in CP932 (game data) it can be the second byte of a character.
[[nodiscard]] constexpr bool endsWithPathChar(std::string_view path, char c, TextEncoding encoding) noexcept {
  if (encoding == TextEncoding::cp932) return endsWithSjisChar(path, c);
  return !path.empty() && path.back() == c;
}

// Appends the separator unless the folder is empty or already ends with one.
inline void addTrailingSeparator(std::string& folder, TextEncoding encoding = TextEncoding::utf8) {
  if (folder.empty()) return;
  if (!endsWithPathChar(folder, kPathSeparator, encoding)) folder.push_back(kPathSeparator);
}

// The game folder a path given for it means: a path that names the game's quillmer2.exe (in any
// case) means the folder that holds it, so "the path of quillmer2.exe" and "its folder" both
// work. Any other path is the folder itself.
[[nodiscard]] inline std::string gameFolderOf(std::string path, TextEncoding encoding = TextEncoding::utf8) {
  constexpr std::string_view kProgram = "quillmer2.exe";
  if (path.size() < kProgram.size()) return path;
  const std::string_view tail = std::string_view(path).substr(path.size() - kProgram.size());
  for (std::size_t i = 0; i < kProgram.size(); ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
    if (c != kProgram[i]) return path;
  }
  const std::string_view folder = std::string_view(path).substr(0, path.size() - kProgram.size());
  const bool separated = folder.empty() || endsWithPathChar(folder, kPathSeparator, encoding) ||
                         (kPathSeparator == '\\' && folder.back() == '/');
  if (!separated) return path;  // "myquillmer2.exe" is another name
  return folder.empty() ? std::string(".") + kPathSeparator : std::string(folder);
}

// gameFolder + "Image" + sep + name + ".pcd", the form of every image archive path.
[[nodiscard]] inline std::string imageArchivePath(std::string_view gameFolder, std::string_view archive) {
  std::string path(gameFolder);
  path += "Image";
  path += kPathSeparator;
  path += archive;
  path += ".pcd";
  return path;
}

// gameFolder + "system" + sep + "text_data.wbc".
[[nodiscard]] inline std::string scenarioArchivePath(std::string_view gameFolder) {
  std::string path(gameFolder);
  path += "system";
  path += kPathSeparator;
  path += "text_data.wbc";
  return path;
}

// outputFolder + sep + fileName ("%s\qlrimg.pdb").
[[nodiscard]] inline std::string outputFilePath(std::string_view outputFolder, std::string_view fileName) {
  std::string path(outputFolder);
  path += kPathSeparator;
  path += fileName;
  return path;
}

}  // namespace vurovaz

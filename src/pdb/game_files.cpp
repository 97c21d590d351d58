/*
 * Finds the on-disk spelling of a game path where names are case-sensitive. findGameFile walks the
 * part after the game folder from left to right, keeps a part that exists and otherwise has
 * caseVariants list the folder resolved so far. The result becomes the folder searched for the
 * next part, so the parts must be taken in order. Under Windows the path is returned unchanged.
 */
#include "pdb/game_files.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <memory>

#include "base/paths.h"

namespace vurovaz {

#ifdef _WIN32

GameFile findGameFile(std::string_view, std::string_view path) { return {.path = std::string(path)}; }

#else

namespace {

// lstat does not follow links, so a link whose target is gone still counts as present and is kept
// as given.
[[nodiscard]] bool exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

[[nodiscard]] constexpr char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

[[nodiscard]] bool sameIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The entries of folder (ending with a separator, or empty for the current one) named as name
// but for letter case.
[[nodiscard]] std::vector<std::string> caseVariants(const std::string& folder, std::string_view name) {
  std::vector<std::string> found;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  // A folder that cannot be listed gives no variants, so the caller treats the part as missing.
  if (!dir) return found;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view entryName = entry->d_name;
    if (entryName != name && sameIgnoringCase(entryName, name)) found.emplace_back(entryName);
  }
  std::sort(found.begin(), found.end());  // the directory's order is the file system's
  return found;
}

}  // namespace

GameFile findGameFile(std::string_view gameFolder, std::string_view path) {
  GameFile file{.path = std::string(path)};
  if (!path.starts_with(gameFolder) || exists(file.path)) return file;
  std::string resolved(gameFolder);
  std::string_view rest = path.substr(gameFolder.size());
  // With '/' as separator, game/Image/Back_c.pcd and a disk holding game/image/back_c.pcd, the
  // first pass leaves game/image/ and the second game/image/back_c.pcd.
  while (!rest.empty()) {
    const std::size_t separator = rest.find(kPathSeparator);
    const std::string_view part = rest.substr(0, separator);
    rest = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
    const std::string asGiven = resolved + std::string(part);
    std::string next = asGiven;
    if (!exists(asGiven)) {
      const std::vector<std::string> variants = caseVariants(resolved, part);
      if (variants.size() > 1) {
        file.match = NameCase::ambiguous;
        for (const std::string& variant : variants) file.candidates.push_back(resolved + variant);
        // file.path still holds the path as given here, even when earlier parts were resolved.
        return file;
      }
      if (variants.empty()) return file;  // missing whatever the case: opened as given, it fails so
      next = resolved + variants.front();
      file.match = NameCase::otherCase;
    }
    resolved = next;
    if (separator != std::string_view::npos) resolved += kPathSeparator;
  }
  file.path = resolved;
  return file;
}

#endif

}  // namespace vurovaz

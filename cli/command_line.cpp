#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/visible_text.h"
#include "pdb/native_path.h"

namespace vurovaz::cli {
namespace {

void printLine(std::string_view kind, std::string_view text) {
  std::fprintf(stderr, "%.*s: %.*s: %.*s\n", static_cast<int>(kProgramName.size()), kProgramName.data(),
               static_cast<int>(kind.size()), kind.data(), static_cast<int>(text.size()), text.data());
}

// Optimal string alignment distance: edits of one character, and swaps of two neighbours.
[[nodiscard]] std::size_t editDistance(std::string_view a, std::string_view b) {
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  }
  return at(a.size(), b.size());
}

#ifdef _WIN32
constexpr bool isSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr bool isSeparator(char c) { return c == '/'; }
#endif

// Makes folder after its missing parents. On failure returns false with the folder that could
// not be made and errno's value for it.
[[nodiscard]] bool makeFolders(const std::string& folder, std::string& failed, int& error) {
  error = makeFolder(folder);
  if (error == 0) return true;
  if (error == EEXIST) {
    if (isFolder(folder)) return true;
    error = ENOTDIR;
  } else if (error == ENOENT) {
    const std::string parent = parentFolder(folder);
    if (!parent.empty() && makeFolders(parent, failed, error)) {
      error = makeFolder(folder);
      if (error == 0) return true;
    } else if (!parent.empty()) {
      return false;
    }
  }
  failed = folder;
  return false;
}

}  // namespace

// UTF-8 on Windows too: the program's manifest makes it the code page of the arguments.
std::string shown(std::string_view argument) { return visibleText(argument, TextEncoding::utf8); }

std::string parentFolder(std::string_view path) {
  while (path.size() > 1 && isSeparator(path.back())) path.remove_suffix(1);
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (isSeparator(path[i])) last = i;
  }
  if (last == std::string_view::npos || last + 1 == path.size()) return {};
  return std::string(path.substr(0, last == 0 ? 1 : last));
}

void printError(std::string_view text) { printLine("error", text); }
void printNote(std::string_view text) { printLine("note", text); }

std::string nearestName(std::string_view typed, std::span<const std::string> names) {
  if (typed.empty()) return {};
  const std::string* prefixed = nullptr;
  std::size_t prefixes = 0;
  for (const auto& name : names) {
    if (name.starts_with(typed)) {
      prefixed = &name;
      ++prefixes;
    }
  }
  if (prefixes == 1) return *prefixed;
  const std::string* best = nullptr;
  std::size_t bestDistance = 0;
  for (const auto& name : names) {
    // The lengths alone set a floor on the distance: a long word is not compared at all.
    const std::size_t allowed = std::max<std::size_t>(1, name.size() / 3);
    const std::size_t floor =
        typed.size() > name.size() ? typed.size() - name.size() : name.size() - typed.size();
    if (floor > allowed) continue;
    const std::size_t distance = editDistance(typed, name);
    if (distance <= allowed && (best == nullptr || distance < bestDistance)) {
      best = &name;
      bestDistance = distance;
    }
  }
  return best == nullptr ? std::string() : *best;
}

bool makeFolderReady(const std::string& folder, bool noteMade, Language language) {
  if (isFolder(folder)) return true;
  const bool japanese = language == Language::japanese;
  std::string failed;
  int error = 0;
  if (!makeFolders(folder, failed, error)) {
    const std::string reason = systemReason(error, language);
    printLine(severityWord(Severity::error, language),
              japanese ? "出力フォルダ " + shown(failed) + " を作成できません: " + reason
                       : "cannot create the output folder " + shown(failed) + ": " + reason);
    return false;
  }
  if (noteMade) {
    printLine(severityWord(Severity::note, language),
              japanese ? "出力フォルダ " + shown(folder) + " を作成しました"
                       : "created the output folder " + shown(folder));
  }
  return true;
}

}  // namespace vurovaz::cli

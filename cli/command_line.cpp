/*
 * Prints the program's messages to standard error, picks the run's language, fits text to terminal
 * columns, suggests a name for a typo and makes output folders. Error, warning and note lines all
 * end in printLine; the quiet check sits in Session's warning and note, so printError and
 * printNote called directly ignore it. Column counts rest on codePoint and isWide, which
 * displayWidth and wrapped share. makeFolderReady leads to makeFolders, which climbs with
 * parentFolder until a folder can be made.
 */
#include "command_line.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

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
  std::fflush(stdout);  // what the command printed before stays before the message
  std::fprintf(stderr, "%.*s: %.*s: %.*s\n", static_cast<int>(kProgramName.size()), kProgramName.data(),
               static_cast<int>(kind.size()), kind.data(), static_cast<int>(text.size()), text.data());
}

// Optimal string alignment distance: edits of one character, and swaps of two neighbours.
[[nodiscard]] std::size_t editDistance(std::string_view a, std::string_view b) {
  // at(i, j) is the distance between the first i bytes of a and the first j of b; row 0 and column
  // 0 are pure insertions or deletions.
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      // A swap builds on the cell two back in both directions: "covnert" against "convert" costs 1
      // here, where two substitutions would cost 2.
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
  // The folder itself is tried first, and its parent only on ENOENT. With only out present,
  // out/a/b fails, the recursive call makes out/a, and the second makeFolder makes out/a/b.
  error = makeFolder(folder);
  if (error == 0) return true;
  if (error == EEXIST) {
    // EEXIST also comes back for a plain file of that name, which is then reported as ENOTDIR.
    if (isFolder(folder)) return true;
    error = ENOTDIR;
  } else if (error == ENOENT) {
    const std::string parent = parentFolder(folder);
    if (!parent.empty() && makeFolders(parent, failed, error)) {
      error = makeFolder(folder);
      if (error == 0) return true;
    } else if (!parent.empty()) {
      // The inner call has already stored the parent that failed and its error; falling through
      // would put this folder's name over it.
      return false;
    }
  }
  failed = folder;
  return false;
}

// The code point at text[at] and its length in bytes; a broken byte counts as one character.
[[nodiscard]] std::pair<char32_t, std::size_t> codePoint(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end, or with a wrong later byte, gives its lead byte alone, so the
  // caller goes on at the very next byte.
  if (length == 1 || at + length > text.size()) return {lead, 1};
  // The mask keeps the payload bits of the lead byte: for length 3 it is 0x0F, so E3 81 82 becomes
  // 3, then 0xC1, then 0x3042.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {lead, 1};
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  return {value, length};
}

[[nodiscard]] bool isWide(char32_t c) {
  constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},  {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},  {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};
  return std::ranges::any_of(kWide, [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Punctuation that may not begin a line of Japanese text.
[[nodiscard]] bool closesText(char32_t c) {
  constexpr std::u32string_view kClosing = U"、。，．）」』】〕：；！？ー・";
  return kClosing.find(c) != std::u32string_view::npos;
}

}  // namespace

std::size_t displayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto [c, length] = codePoint(utf8, at);
    width += isWide(c) ? 2 : 1;
    at += length;
  }
  return width;
}

std::string wrapped(std::string_view text, std::size_t width, std::size_t indent) {
  // Units that a line may not split: a word, or one wide character with the punctuation after it.
  struct Unit {
    std::string_view text;
    bool spaceBefore;
  };
  std::vector<Unit> units;
  // A run of spaces is remembered as one flag, so it prints as one space at most, and spaces at
  // either end of text vanish.
  bool space = false;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == ' ') {
      space = true;
      ++at;
      continue;
    }
    const std::size_t start = at;
    const bool wide = isWide(codePoint(text, at).first);
    at += codePoint(text, at).second;
    while (at < text.size() && text[at] != ' ') {
      const auto [c, length] = codePoint(text, at);
      // Closing punctuation joins whatever unit is open. Any other character ends the unit if the
      // unit began with a wide character or the character itself is wide: "絵。PNG" splits into "絵。"
      // and "PNG".
      if (!closesText(c) && (wide || isWide(c))) break;
      at += length;
    }
    units.push_back({text.substr(start, at - start), space});
    space = false;
  }
  std::string out;
  std::size_t column = 0;
  bool lineEmpty = true;
  for (const Unit& unit : units) {
    const std::size_t unitWidth = displayWidth(unit.text);
    const std::size_t gap = unit.spaceBefore && !lineEmpty ? 1 : 0;
    // The space before a unit counts too: at column 6 of width 10, a four-column word after a
    // space needs 11 and moves down, and the space is dropped. On an empty line the unit goes out
    // whatever its width.
    if (!lineEmpty && column + gap + unitWidth > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      lineEmpty = true;
    } else if (gap != 0) {
      out += ' ';
      ++column;
    }
    out += unit.text;
    column += unitWidth;
    lineEmpty = false;
  }
  return out;
}

void Session::error(std::string_view text) const { printError(text, language); }
void Session::warning(std::string_view text) const {
  if (!quiet) printLine(severityWord(Severity::warning, language), text);
}
void Session::note(std::string_view text) const {
  if (!quiet) printNote(text, language);
}

Language runLanguage(std::span<const char* const> arguments,
                     const std::function<const char*(const char*)>& getenv) {
  // Index 0 is the program's own name. A --lang without a value, or with one that names no
  // language, does not end the search, so a later one can still decide; the first that names a
  // language wins.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    if (word == "--") break;
    std::optional<Language> named;
    if (word == "--lang" && i + 1 < arguments.size()) named = languageNamed(arguments[i + 1]);
    if (word.starts_with("--lang=")) named = languageNamed(word.substr(7));
    if (named) return *named;
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // One variable with a value is enough to leave the choice to languageFromEnvironment; an empty
    // one counts as unset.
    const char* value = getenv(variable);
    if (value != nullptr && *value != '\0') return languageFromEnvironment(getenv);
  }
#ifdef _WIN32
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE) return Language::japanese;
#endif
  return Language::english;
}

std::string badValue(const Session& session, std::string_view option, std::string_view expected,
                     std::string_view given) {
  const std::string value = shown(given);
  return session.japanese()
             ? std::string(option) + " には " + std::string(expected) + "を指定してください（'" + value +
                   "' は使えません）"
             : std::string(option) + ": expected " + std::string(expected) + ", not '" + value + "'";
}

// UTF-8 on Windows too: the program's manifest makes it the code page of the arguments.
std::string shown(std::string_view argument) { return visibleText(argument, TextEncoding::utf8); }

std::string parentFolder(std::string_view path) {
  while (path.size() > 1 && isSeparator(path.back())) path.remove_suffix(1);
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (isSeparator(path[i])) last = i;
  }
  if (last == std::string_view::npos || last + 1 == path.size()) return {};
  // For "/usr" the separator is at 0 and the result is "/", because an empty string would mean no
  // parent; "a/b/" gives "a".
  return std::string(path.substr(0, last == 0 ? 1 : last));
}

void printError(std::string_view text, Language language) {
  printLine(severityWord(Severity::error, language), text);
}
void printNote(std::string_view text, Language language) {
  printLine(severityWord(Severity::note, language), text);
}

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
  // A prefix counts when it fits a single name: among the program's commands "pre" gives
  // "preview", but "c" begins several and goes on to the edit distances, where it is too short for
  // any of them.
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
    // The strict comparison keeps the earlier name on a tie, so the order of names matters.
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

// What describes one conversion run. Filled by a front end before the start command and
// read by the worker; the front end does not change it while a job runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vurovaz {

// Target screen mode, one byte held in a 32-bit word.
using ModeCode = std::uint32_t;
inline constexpr ModeCode kModeWideScreen = 0x80;  // 320x320 screen, stage scaled by 0.4
inline constexpr ModeCode kModeDepthMask = 0x70;   // pixel format bits
inline constexpr ModeCode kModeGrey4 = 0x00;
inline constexpr ModeCode kModeColour8 = 0x10;
inline constexpr ModeCode kModeColour16 = 0x20;
inline constexpr ModeCode kModeRefused320x16 = 0xA0;  // listed but refused at start
inline constexpr ModeCode kModeRefused240x4 = 0xC0;   // listed but refused at start
inline constexpr ModeCode kDefaultModeCode = 0x10;

// The handheld lists these modes, but the start command refuses them.
[[nodiscard]] constexpr bool isRefusedMode(ModeCode mode) noexcept {
  return mode == kModeRefused320x16 || mode == kModeRefused240x4;
}

// Short names of the panel's screen modes, in its row order, refused ones included: the
// command line takes them, reports print them.
struct ModeName {
  std::string_view name;
  ModeCode code;
};
inline constexpr ModeName kModeNames[] = {
    {"160x160-4bpp", 0x00}, {"160x160-8bpp", 0x10},  {"160x160-16bpp", 0x20}, {"320x320-4bpp", 0x80},
    {"320x320-8bpp", 0x90}, {"320x320-16bpp", 0xA0}, {"240x320-4bpp", 0xC0},
};

// The mode's short name, or "?" for a code the panel does not list.
[[nodiscard]] constexpr std::string_view modeName(ModeCode code) noexcept {
  for (const auto& mode : kModeNames)
    if (mode.code == code) return mode.name;
  return "?";
}

// Which databases a run produces.
using FileSet = std::uint32_t;
inline constexpr FileSet kFileSetAll = 0;  // scenario, then images
inline constexpr FileSet kFileSetScenarioOnly = 1;
inline constexpr FileSet kFileSetImagesOnly = 2;

// Folder paths are UTF-8. Their length is counted as the system counts it: UTF-16 units on
// Windows, whose file calls take long paths in the \\?\ form up to 32,767 units, bytes
// elsewhere, up to the usual PATH_MAX of 4096 with its terminator. Room is kept for the longest
// name a conversion appends ("Image" + sep + "Back_c.pcd", a database's temporary file).
#ifdef _WIN32
inline constexpr std::size_t kMaxPathLength = 32767 - 4;  // less the \\?\ prefix
#else
inline constexpr std::size_t kMaxPathLength = 4096 - 1;
#endif
inline constexpr std::size_t kLongestAppendedName = 32;
inline constexpr std::size_t kMaxFolderLength = kMaxPathLength - kLongestAppendedName;
// The unit the limit counts, for messages.
#ifdef _WIN32
inline constexpr std::string_view kFolderLengthUnit = "UTF-16 units";
#else
inline constexpr std::string_view kFolderLengthUnit = "bytes";
#endif

// The length of a UTF-8 folder path in the system's units: a character of four bytes is two
// UTF-16 units, one of fewer bytes is one.
[[nodiscard]] constexpr std::size_t folderLength(std::string_view utf8) noexcept {
#ifdef _WIN32
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // every lead or single byte starts a character
    if (byte >= 0xF0) ++units;           // past U+FFFF: a surrogate pair
  }
  return units;
#else
  return utf8.size();
#endif
}

// More picture workers than this are not started: each holds about 7 MiB of buffers.
inline constexpr unsigned kMaxWorkers = 64;

struct JobSettings {
  std::string gameFolder{};    // empty, or ends with the path separator
  std::string outputFolder{};  // joined to a database name with one separator
  ModeCode modeCode = kDefaultModeCode;
  FileSet fileSet = kFileSetAll;
  unsigned workers = 0;  // picture conversion workers; 0 = one per processor, at most kMaxWorkers
  // zlib alone, without the fast inflater first (the tests compare the two ways).
  bool zlibInflateOnly = false;
  // A scenario archive whose index lists no script is a damaged archive: no qlrscn.pdb is written
  // (an existing one stays). The command line asks for it; the Windows program, as ever, writes a
  // database of the decode table alone.
  bool scenarioNeedsScripts = false;
};

}  // namespace vurovaz

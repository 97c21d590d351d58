// A small but complete game in the game's own formats: the four image archives and the
// scenario archive, with pictures drawn by the program (gradients, shapes, soft edges,
// text-like detail) so they look like game art at handheld size. The names exercise the
// catalog's cleaning, pairing and system filter; the scripts use every opcode and name only
// pictures the catalog holds. The output is the same bytes on every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gamewriter/image_archive_writer.h"
#include "gamewriter/scenario_archive_writer.h"

namespace vurovaz::gamewriter {

// How the pictures are drawn. Flat art is clean shapes and soft gradients, which deflate about
// 40:1; painted art lays brush texture over the same scenes, so the streams deflate
// about 3:1 and inflate at the pace of real artwork.
enum class SampleArt : std::uint8_t { flat, painted };

// Raised whenever the generator's output changes, so that a game made by an earlier generator
// (the benchmark keeps its game between runs) is recognised as stale and made anew.
inline constexpr int kSampleGameRevision = 2;

struct SampleGameOptions {
  // Pictures in the four archives together. The standard set (about 30) always comes first;
  // a larger count adds further backgrounds, event pictures and characters behind it.
  int pictures = 0;
  // Scripts in the scenario archive; the standard set (6) always comes first.
  int scripts = 0;
  SampleArt art = SampleArt::flat;
};

struct SamplePicture {
  std::string archive;  // "Back_c", "Event_c", "Chr_c" or "sys_c"
  ImageArchivePicture stored;
  // What the catalog makes of it: whether the system filter keeps it, its transparency and
  // its cleaned name parts (CP932).
  bool catalogued = true;
  std::uint8_t hasAlpha = 0;
  std::vector<std::string> parts;
  // Set while the pixels are still to be drawn (and painted): see sampleGameOutline.
  std::function<std::vector<std::uint8_t>()> draw{};
};

struct SampleGame {
  std::vector<SamplePicture> pictures;  // in archive order: Back_c, Event_c, Chr_c, sys_c
  std::vector<ScenarioScript> scripts;
};

// Names of the four image archives, in the order the catalog reads them.
inline constexpr const char* kSampleArchives[] = {"Back_c", "Event_c", "Chr_c", "sys_c"};

[[nodiscard]] SampleGame sampleGame(const SampleGameOptions& options = {});
// The same game with the pictures beyond the standard set not drawn yet (their draw set): what
// tells the counts at once, and what writeSampleGame draws a few pictures at a time, so that the
// largest game never holds all its pixels.
[[nodiscard]] SampleGame sampleGameOutline(const SampleGameOptions& options = {});

// Writes gameFolder/Image/*.pcd and gameFolder/system/text_data.wbc through the safe writer,
// creating the folders (a link in a folder's or a file's place is refused), drawing the pictures
// not drawn yet as it goes. False when a file cannot be written; error then says why ("Image/
// Back_c.pcd: is not a regular file").
[[nodiscard]] bool writeSampleGame(const std::filesystem::path& gameFolder, const SampleGame& game,
                                   std::string* error = nullptr);
[[nodiscard]] bool writeSampleGame(const std::filesystem::path& gameFolder,
                                   const SampleGameOptions& options = {});

}  // namespace vurovaz::gamewriter

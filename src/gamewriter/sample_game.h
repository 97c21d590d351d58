// A small but complete game in the game's own formats: the four image archives and the
// scenario archive, with pictures drawn by the program (gradients, shapes, soft edges,
// text-like detail) so they look like game art at handheld size. The names exercise the
// catalog's cleaning, pairing and system filter; the scripts use every opcode and name only
// pictures the catalog holds. The output is the same bytes on every run.
#pragma once

#include <cstdint>
#include <filesystem>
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
};

struct SampleGame {
  std::vector<SamplePicture> pictures;  // in archive order: Back_c, Event_c, Chr_c, sys_c
  std::vector<ScenarioScript> scripts;
};

// Names of the four image archives, in the order the catalog reads them.
inline constexpr const char* kSampleArchives[] = {"Back_c", "Event_c", "Chr_c", "sys_c"};

[[nodiscard]] SampleGame sampleGame(const SampleGameOptions& options = {});

// Writes gameFolder/Image/*.pcd and gameFolder/system/text_data.wbc, creating the folders.
// False when a file cannot be written.
[[nodiscard]] bool writeSampleGame(const std::filesystem::path& gameFolder, const SampleGame& game);
[[nodiscard]] bool writeSampleGame(const std::filesystem::path& gameFolder,
                                   const SampleGameOptions& options = {});

}  // namespace vurovaz::gamewriter

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "command_line.h"
#include "commands.h"
#include "gamewriter/sample_game.h"
#include "path_text.h"

namespace vurovaz::cli {
namespace {

struct MakeSampleArguments {
  std::string folder;
  gamewriter::SampleGameOptions game;
  bool force = false;
};

// The largest counts: the image database's 2047 pictures, the scenario's 1023 scripts.
constexpr int kMostPictures = 2047;
constexpr int kMostScripts = 1023;
// The standard set: its pictures, the system pictures the catalog leaves out of them, its scripts.
constexpr int kStandardPictures = 28;
constexpr int kStandardLeftOut = 2;
constexpr int kStandardScripts = 6;

// The pictures of a game that go into the image database: the catalog leaves out some system
// pictures, as it does those of the game.
[[nodiscard]] std::size_t catalogued(const gamewriter::SampleGame& game) {
  return static_cast<std::size_t>(
      std::count_if(game.pictures.begin(), game.pictures.end(),
                    [](const gamewriter::SamplePicture& p) { return p.catalogued; }));
}

// A folder that holds anything is refused without --force: the sample game would replace its
// archives, and a real game's are costly to restore.
[[nodiscard]] bool folderMayTakeTheGame(const std::string& folder, bool force) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(pathFromText(folder), error);
  if (!std::filesystem::exists(status)) return true;
  if (!std::filesystem::is_directory(status)) {
    printError(shown(folder) + " is not a folder");
    return false;
  }
  if (force) return true;
  if (std::filesystem::directory_iterator(pathFromText(folder), error) !=
          std::filesystem::directory_iterator() ||
      error) {
    printError(shown(folder) +
               (error ? ": " + error.message() : " is not empty; --force writes the sample game into it"));
    return false;
  }
  return true;
}

[[nodiscard]] int makeSample(const MakeSampleArguments& arguments) {
  // Pictures beyond the standard set are drawn as they are written, a few at a time.
  const gamewriter::SampleGame game = gamewriter::sampleGameOutline(arguments.game);
  // The range the help gives holds only while the standard set is as large as it says.
  if (game.pictures.size() < std::size_t(kStandardPictures) ||
      game.scripts.size() < std::size_t(kStandardScripts) ||
      (arguments.game.pictures != 0 && game.pictures.size() != std::size_t(arguments.game.pictures))) {
    printError("the sample game's standard set is not the size the help gives");
    return kExitFailure;
  }
  if (!folderMayTakeTheGame(arguments.folder, arguments.force)) return kExitFailure;
  if (std::string why; !gamewriter::writeSampleGame(pathFromText(arguments.folder), game, &why)) {
    printError("cannot write the sample game to " + shown(arguments.folder) + ": " + shown(why));
    return kExitFailure;
  }
  // Said as convert will count them: the pictures of the image database, the scripts.
  const std::size_t pictures = catalogued(game);
  std::printf(
      "Wrote a sample game of %zu pictures and %zu scripts to %s (its archives hold %zu pictures; "
      "convert leaves out %zu system pictures, as it does the game's)\n",
      pictures, game.scripts.size(), shown(arguments.folder).c_str(), game.pictures.size(),
      game.pictures.size() - pictures);
  return kExitOk;
}

}  // namespace

void addMakeSampleCommand(CLI::App& app, int& exitCode) {
  auto* command =
      app.add_subcommand("make-sample", "Write a small sample game in the game's own file formats");
  auto arguments = std::make_shared<MakeSampleArguments>();
  command
      ->add_option("folder", arguments->folder, "Folder that receives Image/*.pcd and system/text_data.wbc")
      ->required();
  // The standard set comes first, so a smaller count is refused rather than raised in silence.
  // Its size is a constant here: drawing it to count it would cost every command its memory.
  const int standardPictures = kStandardPictures;
  const int standardScripts = kStandardScripts;
  command
      ->add_option("--pictures", arguments->game.pictures,
                   "Pictures in the archives, " + std::to_string(standardPictures) +
                       " (the standard set) to " + std::to_string(kMostPictures) +
                       "; the image database gets " + std::to_string(kStandardLeftOut) + " fewer")
      ->check(CLI::Range(standardPictures, kMostPictures));
  command
      ->add_option("--scripts", arguments->game.scripts,
                   "Scripts, " + std::to_string(standardScripts) + " (the standard set) to " +
                       std::to_string(kMostScripts))
      ->check(CLI::Range(standardScripts, kMostScripts));
  command->add_flag("--force", arguments->force, "Write into a folder that is not empty");
  command->callback([arguments, &exitCode] { exitCode = makeSample(*arguments); });
}

}  // namespace vurovaz::cli

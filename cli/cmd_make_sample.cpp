#include <CLI/CLI.hpp>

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

// The standard set always comes first, so a count below it would be silently raised: refuse it.
void checkCount(const CLI::App& command, const char* option, int asked, std::size_t made, const char* what) {
  if (command.count(option) == 0 || static_cast<std::size_t>(asked) == made) return;
  throw CLI::ValidationError(option, std::to_string(asked) + " is fewer than the " + std::to_string(made) +
                                         " " + what + " of the standard set, which every sample game holds");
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

[[nodiscard]] int makeSample(const CLI::App& command, const MakeSampleArguments& arguments) {
  // Pictures beyond the standard set are drawn as they are written, a few at a time.
  const gamewriter::SampleGame game = gamewriter::sampleGameOutline(arguments.game);
  checkCount(command, "--pictures", arguments.game.pictures, game.pictures.size(), "pictures");
  checkCount(command, "--scripts", arguments.game.scripts, game.scripts.size(), "scripts");
  if (!folderMayTakeTheGame(arguments.folder, arguments.force)) return kExitFailure;
  if (std::string why; !gamewriter::writeSampleGame(pathFromText(arguments.folder), game, &why)) {
    printError("cannot write the sample game to " + shown(arguments.folder) + ": " + shown(why));
    return kExitFailure;
  }
  std::printf("Wrote a sample game of %zu pictures and %zu scripts to %s\n", game.pictures.size(),
              game.scripts.size(), shown(arguments.folder).c_str());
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
  command
      ->add_option("--pictures", arguments->game.pictures,
                   "Pictures in all, at least the standard set's (about 30)")
      ->check(CLI::Range(1, 2047));
  command->add_option("--scripts", arguments->game.scripts, "Scripts in all, at least the standard set's 6")
      ->check(CLI::Range(1, 1023));
  command->add_flag("--force", arguments->force, "Write into a folder that is not empty");
  command->callback([command, arguments, &exitCode] { exitCode = makeSample(*command, *arguments); });
}

}  // namespace vurovaz::cli

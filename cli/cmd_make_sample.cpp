#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "gamewriter/sample_game.h"

namespace vurovaz::cli {

void addMakeSampleCommand(CLI::App& app, int& exitCode) {
  auto* command =
      app.add_subcommand("make-sample", "Write a small sample game in the game's own file formats");
  auto folder = std::make_shared<std::string>();
  auto options = std::make_shared<gamewriter::SampleGameOptions>();
  command->add_option("folder", *folder, "Folder that receives Image/*.pcd and system/text_data.wbc")
      ->required();
  command->add_option("--pictures", options->pictures, "Pictures in all (the standard set is about 30)")
      ->check(CLI::Range(0, 2047));
  command->add_option("--scripts", options->scripts, "Scripts in all (the standard set is 6)")
      ->check(CLI::Range(0, 1023));
  command->callback([folder, options, &exitCode] {
    const gamewriter::SampleGame game = gamewriter::sampleGame(*options);
    if (!gamewriter::writeSampleGame(*folder, game)) {
      std::fprintf(stderr, "vurovaz: %s: cannot write the sample game\n", folder->c_str());
      exitCode = kExitFailure;
      return;
    }
    std::printf("Wrote a sample game of %zu pictures and %zu scripts to %s\n", game.pictures.size(),
                game.scripts.size(), folder->c_str());
    exitCode = kExitOk;
  });
}

}  // namespace vurovaz::cli

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/paths.h"
#include "commands.h"
#include "interrupts.h"
#include "job/conversion_job.h"
#include "job/job_steps.h"
#include "job_runner.h"
#include "terminal_panel.h"

namespace vurovaz::cli {
namespace {

// A row name, or a row's hex code with or without 0x ("0x10", "10").
[[nodiscard]] std::optional<ModeCode> parseMode(const std::string& text) {
  for (const auto& mode : kModeNames)
    if (text == mode.name) return mode.code;
  const std::string digits = text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 2 ||
      digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  const auto code = static_cast<ModeCode>(std::stoul(digits, nullptr, 16));
  for (const auto& mode : kModeNames)
    if (code == mode.code) return code;
  return std::nullopt;
}

struct ConvertOptions {
  std::string game;
  std::string out = ".";
  std::string mode = "160x160-8bpp";
  std::string files = "all";
  unsigned jobs = 0;
};

[[nodiscard]] JobSettings settingsFrom(const ConvertOptions& options) {
  JobSettings settings;
  settings.gameFolder = options.game;
  addTrailingSeparator(settings.gameFolder);
  settings.outputFolder = options.out;
  if (settings.gameFolder.size() > kMaxFolderBytes || settings.outputFolder.size() > kMaxFolderBytes)
    throw CLI::ValidationError("folder",
                               "a folder path is longer than " + std::to_string(kMaxFolderBytes) + " bytes");
  const auto mode = parseMode(options.mode);
  if (!mode) throw CLI::ValidationError("--mode", "unknown mode " + options.mode);
  settings.modeCode = *mode;
  settings.fileSet = options.files == "scenario" ? kFileSetScenarioOnly
                     : options.files == "images" ? kFileSetImagesOnly
                                                 : kFileSetAll;
  settings.workers = options.jobs;
  return settings;
}

// Runs one job to its end; Ctrl+C is the cancel command, a second one ends the program at once.
[[nodiscard]] int runConversion(const JobSettings& settings) {
  TerminalPanel panel(settings, stderr, stderr, isTerminal(stderr));
  ConversionJob job(panel, productionSteps());
  InterruptForwarding interrupts(job);
  switch (job.startOrCancel()) {
    case StartResult::started:
      break;
    case StartResult::noGameFolder:
    case StartResult::modeRefused:
      return kExitUsage;
    case StartResult::cannotStart:
      return kExitFailure;
    case StartResult::cancelRequested:
      return kExitFailure;  // cannot happen: no job ran before
  }
  interrupts.started();
  return finishJob(job, interrupts.presses(), interrupts.pressesBefore(), [] { std::_Exit(kExitCancelled); });
}

}  // namespace

void addConvertCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("convert", "Convert the game's data into qlrimg.pdb and qlrscn.pdb");
  auto options = std::make_shared<ConvertOptions>();
  command->add_option("--game", options->game, "The game's installation folder")->envname("VUROVAZ_GAME_DIR");
  command->add_option("--out", options->out, "Folder that receives the databases")->capture_default_str();
  command
      ->add_option(
          "--mode", options->mode,
          "Screen mode: 160x160-4bpp, 160x160-8bpp, 160x160-16bpp, 320x320-4bpp, 320x320-8bpp, or the "
          "mode's hex code")
      ->capture_default_str();
  command->add_option("--files", options->files, "Databases to produce")
      ->check(CLI::IsMember({"all", "scenario", "images"}))
      ->capture_default_str();
  command->add_option("--jobs", options->jobs, "Picture conversion workers (0 = one per processor)")
      ->capture_default_str();
  command->callback([options, &exitCode] { exitCode = runConversion(settingsFrom(*options)); });
}

}  // namespace vurovaz::cli

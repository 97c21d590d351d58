#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/paths.h"
#include "command_line.h"
#include "commands.h"
#include "interrupts.h"
#include "job/conversion_job.h"
#include "job/job_steps.h"
#include "job_runner.h"
#include "terminal_panel.h"

namespace vurovaz::cli {
namespace {

// The modes as the error of a bad --mode lists them, one a line with its code.
[[nodiscard]] std::string modeList() {
  std::string list = "the modes are:";
  for (const auto& mode : kModeNames) {
    char line[80];
    std::snprintf(line, sizeof line, "\n  %-15.*s 0x%02X%s", static_cast<int>(mode.name.size()),
                  mode.name.data(), static_cast<unsigned>(mode.code),
                  isRefusedMode(mode.code)        ? "  (refused: not supported yet)"
                  : mode.code == kDefaultModeCode ? "  (default)"
                                                  : "");
    list += line;
  }
  return list;
}

// A row's name, or its hex code written with 0x ("0x10"); refused modes too, which the job
// refuses with its own message. Anything else is a usage error that lists the modes; bare hex
// digits are refused with the 0x spelling suggested, since "10" could as well be decimal.
[[nodiscard]] ModeCode parseMode(const std::string& text) {
  for (const auto& mode : kModeNames)
    if (text == mode.name) return mode.code;
  const bool prefixed = text.starts_with("0x") || text.starts_with("0X");
  const std::string digits = prefixed ? text.substr(2) : text;
  const bool hex = !digits.empty() && digits.size() <= 2 &&
                   digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  const auto code = hex ? static_cast<ModeCode>(std::stoul(digits, nullptr, 16)) : ModeCode{0x100};
  const bool listed =
      std::ranges::any_of(kModeNames, [code](const ModeName& mode) { return mode.code == code; });
  if (prefixed && listed) return code;
  if (!prefixed && listed)
    throw CLI::ValidationError(
        "--mode", "unknown mode " + text + "; a hex code needs 0x (did you mean 0x" + digits + "?)");
  throw CLI::ValidationError("--mode", "unknown mode " + text + "; " + modeList());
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
  if (options.out.empty()) throw CLI::ValidationError("--out", "the folder name is empty");
  settings.modeCode = parseMode(options.mode);
  settings.fileSet = options.files == "scenario" ? kFileSetScenarioOnly
                     : options.files == "images" ? kFileSetImagesOnly
                                                 : kFileSetAll;
  settings.workers = options.jobs;
  if (settings.workers > kMaxWorkers) {
    printNote("--jobs " + std::to_string(options.jobs) + " is more than the conversion uses; using " +
              std::to_string(kMaxWorkers));
    settings.workers = kMaxWorkers;
  }
  return settings;
}

// Whether the job will get past its start checks; the output folder is made only then, so that
// a refused start leaves nothing behind.
[[nodiscard]] bool jobWillStart(const JobSettings& settings) {
  return !settings.gameFolder.empty() && !isRefusedMode(settings.modeCode) &&
         gameDataPresent(settings.gameFolder);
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
    case StartResult::noGameData:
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
  command->add_option("--game", options->game, "The game's installation folder")
      ->type_name("DIR")
      ->envname("VUROVAZ_GAME_DIR");
  command->add_option("--out", options->out, "Folder that receives the databases; made if missing")
      ->type_name("DIR")
      ->capture_default_str();
  command->add_option("--mode", options->mode, "Screen mode, by name or by hex code; " + modeList())
      ->type_name("MODE")
      ->capture_default_str();
  command->add_option("--files", options->files, "Databases to produce")
      ->check(CLI::IsMember({"all", "scenario", "images"}))
      ->capture_default_str();
  command
      ->add_option(
          "--jobs", options->jobs,
          "Picture conversion workers (0 = one per processor; at most " + std::to_string(kMaxWorkers) + ")")
      ->capture_default_str();
  command->callback([options, &exitCode] {
    const JobSettings settings = settingsFrom(*options);
    if (jobWillStart(settings) && !makeFolderReady(settings.outputFolder)) {
      exitCode = kExitFailure;
      return;
    }
    exitCode = runConversion(settings);
  });
}

}  // namespace vurovaz::cli

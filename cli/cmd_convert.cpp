/*
 * Adds the "convert" subcommand, which turns an installed game into the image and scenario
 * databases. addConvertCommand binds the options to one shared ConvertOptions; once the command
 * line is parsed, its callback makes JobSettings of them, and bad values leave as a UsageError
 * before the output folder is touched. If the job looks able to start, the game's file names, the
 * output folder and a trial write are checked in that order, and the first failure sets the exit
 * code and stops. Otherwise runConversion starts the job, lets a TerminalPanel show it, forwards
 * Ctrl+C to it and turns its outcome into the exit status.
 */
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/paths.h"
#include "command_line.h"
#include "commands.h"
#include "diagnostic_text.h"
#include "game_catalog.h"
#include "help_text.h"
#include "interrupts.h"
#include "job/conversion_job.h"
#include "job/job_steps.h"
#include "job_runner.h"
#include "path_text.h"
#include "pdb/atomic_file.h"
#include "terminal_panel.h"

namespace vurovaz::cli {
namespace {

// The modes as the error of a bad --mode and the help list them, one a line with its code.
[[nodiscard]] std::string modeList(const Session& session, std::string_view heading) {
  std::string list(heading);
  for (const auto& mode : kModeNames) {
    // A row longer than this is cut by snprintf, not written past the end; texts added to the row
    // have to fit, counted in UTF-8 bytes.
    char line[120];
    // The name goes in with an explicit length because it is not taken to end in a null. It is
    // padded to 15 columns so that the codes line up: "160x160-8bpp" has 12 characters and gets 3
    // spaces. The strings behind c_str() are temporaries that live until this call ends, so the
    // pointers must not be kept beyond it.
    std::snprintf(line, sizeof line, "\n  %-15.*s 0x%02X%s", static_cast<int>(mode.name.size()),
                  mode.name.data(), static_cast<unsigned>(mode.code),
                  isRefusedMode(mode.code)
                      ? session.text("  (refused: not supported yet)", "  （未対応のため使えません）").c_str()
                  : mode.code == kDefaultModeCode ? session.text("  (default)", "  （既定）").c_str()
                                                  : "");
    list += line;
  }
  return list;
}

// A row's name, or its hex code written with 0x ("0x10"); refused modes too, which the job
// refuses with its own message. Anything else is a usage error that lists the modes; bare hex
// digits are refused with the 0x spelling suggested, since "10" could as well be decimal.
[[nodiscard]] ModeCode parseMode(const std::string& text, const Session& session) {
  // Folds ASCII letters alone, whatever the locale, so "160X160-8BPP" matches its row.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (const auto& mode : kModeNames)
    if (std::ranges::equal(text, mode.name, {}, lower, lower)) return mode.code;
  const bool prefixed = text.starts_with("0x") || text.starts_with("0X");
  const std::string digits = prefixed ? text.substr(2) : text;
  // One or two hex digits and nothing else; this also keeps std::stoul from throwing on an empty
  // or non-hex string, as "0x" alone would make it do.
  const bool hex = !digits.empty() && digits.size() <= 2 &&
                   digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  // 0x100 is more than two hex digits can spell, so text that is no hex number cannot pass for the
  // code of a row. "0x100" itself has three digits and ends up here too.
  const auto code = hex ? static_cast<ModeCode>(std::stoul(digits, nullptr, 16)) : ModeCode{0x100};
  const bool listed =
      std::ranges::any_of(kModeNames, [code](const ModeName& mode) { return mode.code == code; });
  if (prefixed && listed) return code;
  // Bare digits that would name a row: "10" is read as 0x10, and if that is listed the error
  // suggests "0x10". Digits that match no row go on to the error with the whole list.
  if (!prefixed && listed)
    throw UsageError(session.japanese()
                         ? "--mode: " + shown(text) +
                               " というモードはありません。16 進の番号には 0x を付けます（0x" +
                               shown(digits) + " のことですか?）"
                         : "--mode: unknown mode " + shown(text) + "; a hex code needs 0x (did you mean 0x" +
                               shown(digits) + "?)");
  throw UsageError(session.japanese()
                       ? "--mode: " + shown(text) + " というモードはありません。" +
                             modeList(session, "モードは次のとおりです:")
                       : "--mode: unknown mode " + shown(text) + "; " + modeList(session, "the modes are:"));
}

// Where the parser stores the values of the command line. The initial values are the defaults that
// the help texts state, so the two have to change together.
struct ConvertOptions {
  std::string game;
  std::string out = ".";
  // Goes through parseMode like a typed value, so it has to stay a name in kModeNames. The mode
  // list marks its default by kDefaultModeCode instead, which must mean the same mode.
  std::string mode = "160x160-8bpp";
  std::string files = "all";
  // 0 asks for one worker per processor and is handed on to the job as it is.
  unsigned jobs = 0;
  std::string lang;  // empty: the locale's
  bool quiet = false;
  bool strict = false;  // warnings make the status 1
};

// What the run's lines look like: --lang, else the locale; the live progress line on a terminal.
[[nodiscard]] TerminalOptions terminalOptions(const ConvertOptions& options) {
  // The callback sets lang to "ja" or "en" from the session first; the environment decides only if
  // languageNamed does not know the word.
  const auto chosen = languageNamed(options.lang);
  return {.language = chosen ? *chosen : languageFromEnvironment(std::getenv),
          .interactive = isTerminal(stderr),
          .quiet = options.quiet};
}

// The error_code overload does not throw: a path that cannot be examined counts as no file.
// summaryLine gets this function and fileSize as its view of the disk.
[[nodiscard]] bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(pathFromText(path), error);
}

[[nodiscard]] std::uint64_t fileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(pathFromText(path), error);
  // On failure file_size returns the largest value of its type, which would show up as an enormous
  // file.
  return error ? 0 : size;
}

// Turns the options into what the job takes, throwing UsageError for a folder path that is too
// long, an empty --out or an unknown mode. It creates nothing on disk. An empty game folder is not
// refused here; jobWillStart and the job's own start deal with it.
[[nodiscard]] JobSettings settingsFrom(const ConvertOptions& options, const Session& session) {
  JobSettings settings;
  settings.gameFolder = gameFolderOf(options.game, kPathEncoding);
  addTrailingSeparator(settings.gameFolder, kPathEncoding);
  settings.outputFolder = options.out;
  // The game folder is measured after its trailing separator was added, in the form the job
  // receives. A path of exactly kMaxFolderLength still passes.
  for (const auto& [option, folder] :
       {std::pair{"--game", &settings.gameFolder}, {"--out", &settings.outputFolder}}) {
    if (folderLength(*folder) > kMaxFolderLength) {
      const std::string limit = std::to_string(kMaxFolderLength) + " " + std::string(kFolderLengthUnit);
      throw UsageError(session.japanese()
                           ? std::string(option) + ": フォルダのパスが " + limit + "より長すぎます"
                           : std::string(option) + ": the folder path is longer than " + limit);
    }
  }
  if (options.out.empty())
    throw UsageError(session.text("--out: the folder name is empty", "--out: フォルダ名が空です"));
  settings.modeCode = parseMode(options.mode, session);
  // Whatever is not "scenario" or "images" means both databases, so a word added to the --files
  // option needs a branch here as well.
  settings.fileSet = options.files == "scenario" ? kFileSetScenarioOnly
                     : options.files == "images" ? kFileSetImagesOnly
                                                 : kFileSetAll;
  settings.workers = options.jobs;
  settings.scenarioNeedsScripts = true;
  // Too many workers is no usage error: the number is lowered to kMaxWorkers and a note says so. 0
  // is never above the limit and stays 0.
  if (settings.workers > kMaxWorkers) {
    const std::string asked = std::to_string(options.jobs), used = std::to_string(kMaxWorkers);
    session.note(session.japanese()
                     ? "--jobs " + asked + " は変換で使える数より多いので、" + used + " にします"
                     : "--jobs " + asked + " is more than the conversion uses; using " + used);
    settings.workers = kMaxWorkers;
  }
  return settings;
}

// Whether the job will get past its start checks; the output folder is made only then, so that
// a refused start leaves nothing behind.
[[nodiscard]] bool jobWillStart(const JobSettings& settings) {
  // The folder is looked into last, after the two tests that need no disk access.
  return !settings.gameFolder.empty() && !isRefusedMode(settings.modeCode) &&
         gameDataPresent(settings.gameFolder);
}

// A folder inside the game's (Image, system) is a likely slip: when the folder above holds the
// game, a note names it.
void suggestGameFolder(const std::string& gameFolder, Language language) {
  std::string parent = parentFolder(gameFolder);
  if (parent.empty()) return;
  // Copied before the separator is added, so the note shows the folder without it while
  // gameDataPresent gets it with one.
  const std::string shownParent = parent;
  addTrailingSeparator(parent, kPathEncoding);
  if (!gameDataPresent(parent)) return;
  std::fprintf(stderr, "%s: %s: %s\n", std::string(kProgramName).c_str(),
               std::string(severityWord(Severity::note, language)).c_str(),
               gameFolderHint(shownParent, language).c_str());
}

// Whether each database asked for can be written into the output folder, tried before anything
// is read: a temporary file is made beside it and removed, as the real write would. A failure
// is an error line such as the write's own; a folder another run is writing into passes, as the
// write waits its turn.
[[nodiscard]] bool outputWritable(const JobSettings& settings, Language language) {
  // Exists only to feed summaryLine when a trial fails; the job keeps its own outcome.
  RunOutcome outcome;
  bool writable = true;
  // One row per database. The outcome member is a reference into the RunOutcome above, so a
  // failure stored through a row reaches the summary. With --files scenario the image row is not
  // wanted and is skipped.
  const struct {
    bool wanted;
    std::string_view file;
    DiagCode code;
    DatabaseOutcome& outcome;
  } databases[] = {
      {settings.fileSet != kFileSetScenarioOnly, kImageFileName, DiagCode::imagesNotWritten, outcome.images},
      {settings.fileSet != kFileSetImagesOnly, kScenarioFileName, DiagCode::scenarioNotWritten,
       outcome.scenario}};
  for (const auto& database : databases) {
    if (!database.wanted) continue;
    const std::string path = outputFilePath(settings.outputFolder, database.file);
    // The writer returns false at once, so replaceFile gives up without putting a new file in
    // place of an existing database. With a lock wait of zero, a folder in use is reported as busy
    // immediately.
    const FileWriteResult result =
        replaceFile(path, [](ByteSink&) { return false; }, {.lockWait = std::chrono::milliseconds(0)});
    // writeFailed is the good result here: the attempt got as far as the writer, and the writer's
    // refusal is what ended it. Any other status but busy means that the real write would meet the
    // same obstacle.
    if (result.status == WriteStatus::writeFailed || result.status == WriteStatus::busy) continue;
    // The loop goes on after a failure, so that both databases get their error line in one run.
    writable = false;
    const Diagnostic failure{.code = database.code,
                             .path = path,
                             .systemError = result.error,
                             .detail = describeWriteFailure(result)};
    database.outcome.failure = failure;
    if (const auto text = diagnosticText(failure, language))
      std::fprintf(stderr, "%s: %s: %s\n", std::string(kProgramName).c_str(),
                   std::string(severityWord(Severity::error, language)).c_str(), text->c_str());
  }
  if (!writable)
    std::fprintf(stderr, "%s\n",
                 summaryLine(outcome, settings, language, {.exists = fileExists, .size = fileSize}).c_str());
  return writable;
}

// Runs one job to its end and says in its last line what it wrote; Ctrl+C is the cancel
// command, a second one ends the program at once.
[[nodiscard]] int runConversion(const JobSettings& settings, const TerminalOptions& options, bool strict) {
  // The order of these three matters: locals are destroyed in reverse, so the forwarding ends
  // before the job it refers to, and the job before the panel it reports to.
  TerminalPanel panel(settings, stderr, options);
  ConversionJob job(panel, productionSteps());
  InterruptForwarding interrupts(job);
  switch (job.startOrCancel()) {
    case StartResult::started:
      break;
    // The hint about the folder above is advice and is left out with --quiet; the exit status is
    // the same either way.
    case StartResult::noGameData:
      if (!options.quiet) suggestGameFolder(settings.gameFolder, options.language);
      return kExitUsage;
    case StartResult::noGameFolder:
    case StartResult::modeRefused:
      return kExitUsage;
    case StartResult::cannotStart:
      return kExitFailure;
    case StartResult::cancelRequested:
      return kExitFailure;  // cannot happen: no job ran before
  }
  interrupts.started();
  // std::_Exit leaves without running destructors or exit handlers, so a second Ctrl+C does not
  // wait for the job to wind down.
  int status =
      finishJob(job, interrupts.presses(), interrupts.pressesBefore(), [] { std::_Exit(kExitCancelled); });
  // The panel is finished before the summary is printed, which keeps the summary the last line.
  panel.finish();
  const PartsMissing missing = panel.missing();
  const RunOutcome& outcome = job.lastRun();
  const std::string summary =
      summaryLine(outcome, settings, options.language, {.exists = fileExists, .size = fileSize}, missing);
  std::fprintf(stderr, "%s\n", summary.c_str());
  // Databases written from part of the game are a failure too; with --strict, so are warnings.
  const bool warned = std::uint64_t(std::max(outcome.warnings, 0)) > missing.diagnostics;
  // Only a status of kExitOk is changed, so a cancelled or failed run keeps its own code.
  if (status == kExitOk && (missing.any() || (strict && warned))) status = kExitFailure;
  return status;
}

}  // namespace

// Nothing runs here but the registration. exitCode and session are kept by reference in the
// callback, so both must outlive the parsing of the command line.
void addConvertCommand(CLI::App& app, int& exitCode, const Session& session) {
  const bool ja = session.japanese();
  auto* command =
      app.add_subcommand("convert", session.text("Convert the game's data into qlrimg.pdb and qlrscn.pdb",
                                                 "ゲームのデータを qlrimg.pdb と qlrscn.pdb に変換する"));
  // The parser holds references to these fields after this function has returned; the callback's
  // copy of the pointer keeps them alive.
  auto options = std::make_shared<ConvertOptions>();
  // The environment variable is consulted only when --game is not given on the command line.
  command
      ->add_option("--game", options->game,
                   forThisSystem(session.text("The game's installation folder (default: $VUROVAZ_GAME_DIR)",
                                              "ゲームのインストールフォルダ（既定は $VUROVAZ_GAME_DIR）")))
      ->type_name("DIR")
      ->envname("VUROVAZ_GAME_DIR");
  command
      ->add_option("--out", options->out,
                   session.text("Folder that receives the databases, made if missing (default: .)",
                                "データベースを書き出すフォルダ。なければ作る（既定は .）"))
      ->type_name("DIR");
  command
      ->add_option(
          "--mode", options->mode,
          session.text("Screen mode, by name or hex code (default: 160x160-8bpp); the modes are below",
                       "画面モード。名前か 16 進の番号で指定（既定は 160x160-8bpp）。一覧は下に"))
      ->type_name("MODE");
  // Refused modes are left out of the words offered, though the footer lists them and parseMode
  // accepts them, so that the job can answer with its own message.
  std::vector<std::string> modes;
  for (const auto& mode : kModeNames)
    if (!isRefusedMode(mode.code)) modes.emplace_back(mode.name);
  offersWords(command->get_option("--mode"), modes);
  takesOneOf(
      command->add_option("--files", options->files,
                          session.text("The databases to write: all, scenario or images (default: all)",
                                       "書き出すデータベース: all、scenario、images（既定は all）")),
      session, {"all", "scenario", "images"})
      ->type_name("SET");
  takesNumber(
      command->add_option("--jobs", options->jobs,
                          ja ? "絵を変換するスレッドの数（0 はプロセッサごとに 1 つ、既定。多くても " +
                                   std::to_string(kMaxWorkers) + "）"
                             : "Picture workers (0, the default: one per processor; at most " +
                                   std::to_string(kMaxWorkers) + ")"),
      session, 0, -1)
      ->type_name("N");
  command->add_flag(
      "--strict", options->strict,
      session.text("Exit with status 1 after warnings too", "警告があっても終了ステータスを 1 にする"));
  command->footer(
      modeList(session, session.text("Modes (--mode):", "モード（--mode）:")) + "\n\n" +
      commandFooter(session,
                    {session.text("Exit status: 0 all of the game was read and every database asked for "
                                  "written (warnings allowed); 1 a database was not written, or was "
                                  "written from a game of which part could not be read or converted, "
                                  "or (with --strict) there were warnings; 2 usage error, refused mode "
                                  "or no game data, nothing written; 130 cancelled.",
                                  "終了ステータス: 0 ゲームをすべて読み、頼まれたデータベースをすべて書いた"
                                  "（警告はあってもよい）。1 書けなかったデータベースがある、ゲームの一部を"
                                  "読めないか変換できないまま書いた、または（--strict で）警告があった。"
                                  "2 使い方の誤り、使えないモード、ゲームのデータがない。何も書いていない。"
                                  "130 中止した。")},
                    {"vurovaz convert --game ~/games/Quillmer2 --out ~/palm",
                     "vurovaz convert --mode 320x320-8bpp --out ~/palm",
                     "vurovaz convert --game game --files scenario --strict"}));
  // Settings come first because they may throw, and nothing has been created by then.
  command->callback([options, &exitCode, &session] {
    options->lang = session.japanese() ? "ja" : "en";
    options->quiet = session.quiet;
    const JobSettings settings = settingsFrom(*options, session);
    const TerminalOptions terminal = terminalOptions(*options);
    // When the job is not going to start, both groups of checks are skipped and runConversion is
    // still called: the refusal, its message and its exit status come from there.
    if (jobWillStart(settings) &&
        !checkGameFileNames(settings.gameFolder, terminal.language, !options->quiet)) {
      exitCode = kExitUsage;
      return;
    }
    // The folder has to be ready before the trial write into it, hence the order around the ||.
    if (jobWillStart(settings) &&
        (!makeFolderReady(settings.outputFolder, !options->quiet, terminal.language) ||
         !outputWritable(settings, terminal.language))) {
      exitCode = kExitFailure;
      return;
    }
    exitCode = runConversion(settings, terminal, options->strict);
  });
}

}  // namespace vurovaz::cli

/*
 * Prints a scenario database as text on stdout, optionally with picture names from a game and a
 * picture count from an image database. The options are filled in first, then the whole dump is
 * made in one call and printed, and the damaged and ambiguous records are summed up last. Either
 * kind makes the exit status a failure, though the listing is still printed.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "base/visible_text.h"
#include "command_line.h"
#include "commands.h"
#include "database_file.h"
#include "game_catalog.h"
#include "scenario/bytecode_reader.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

struct DumpArguments {
  std::string database;
  bool raw = false;
  std::string images;
  std::string game;
};

// A database that does not load ends the command, while a game catalog that cannot be read whole
// only costs the names: the dump goes on and the exit status is not affected.
[[nodiscard]] int runDump(const DumpArguments& arguments) {
  DatabaseFile scenario;
  if (!scenario.load(arguments.database, DatabaseKind::scenario)) return kExitFailure;
  ScenarioDumpOptions options;
  options.raw = arguments.raw;
  if (!arguments.images.empty()) {
    DatabaseFile images;
    if (!images.load(arguments.images, DatabaseKind::image)) return kExitFailure;
    options.pictures.count = images.view().records.size();
  }
  if (!arguments.game.empty()) {
    GamePictures game = gamePictures(arguments.game);
    if (!game.complete) {
      printError("the game's catalog could not be read whole; picture names are not shown");
    } else {
      // A count of 0 stands for "not known", so the game's catalog supplies it only when the image
      // database gave none. With 120 records and 118 names, 120 stays the count and the note below
      // warns about the names.
      if (options.pictures.count == 0) options.pictures.count = game.names.size();
      if (options.pictures.count != game.names.size())
        printNote("the game's catalog has " + std::to_string(game.names.size()) +
                  " pictures, the image database " + std::to_string(options.pictures.count) +
                  ": the names may belong to other pictures");
      // Moves the names out, so their number has to be read before this.
      options.pictures.names = std::move(game.names);
    }
  }
  const ScenarioDump dump = dumpScenarioDatabase(scenario.bytes(), options);
  std::fputs(cp932ToUtf8(dump.text).c_str(), stdout);  // the game's texts in it are made visible
  const std::string shownPath = visibleText(arguments.database, TextEncoding::utf8);
  if (dump.damagedRecords > 0)
    printError(shownPath + ": " + std::to_string(dump.damagedRecords) + " damaged record(s)");
  if (dump.unsureRecords > 0)
    printError(shownPath + ": " + std::to_string(dump.unsureRecords) +
               " record(s) too ambiguous to read with certainty");
  // Tested after printing, so a script calling this command gets the listing as well as the
  // failure.
  return dump.damagedRecords > 0 || dump.unsureRecords > 0 ? kExitFailure : kExitOk;
}

}  // namespace

// "vurovaz dump-scenario FILE": every record of a scenario database as readable text, texts in
// UTF-8. A damaged record is listed up to the damage and makes the exit status 1.
void addDumpScenarioCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("dump-scenario", "List the byte code of every record of qlrscn.pdb");
  auto arguments = std::make_shared<DumpArguments>();
  command->add_option("file", arguments->database, "The scenario database file")->required();
  command->add_flag("--raw", arguments->raw, "Show each instruction's bytes in hexadecimal");
  command->add_option("--images", arguments->images,
                      "The image database made with it: picture numbers are checked against its records");
  // No environment variable is tied to this option, unlike in the other commands that take a game:
  // names need an explicit --game.
  command->add_option("--game", arguments->game,
                      "The game folder: picture numbers are shown with their names");
  command->footer(
      "Picture numbers are the 1-based numbers scripts use; record indexes count from 0 (picture 14 is "
      "record 13).");
  command->callback([arguments, &exitCode] { exitCode = runDump(*arguments); });
}

}  // namespace vurovaz::cli

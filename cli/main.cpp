#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "commands.h"
#include "job/version.h"

namespace vurovaz::cli {
namespace {

// "vurovaz help [COMMAND]": the program's or one command's help; an unknown command is a usage
// error, so scripts can ask whether a command exists.
void addHelpCommand(CLI::App& app, int& exitCode) {
  auto* help = app.add_subcommand("help", "Show the help of the program or of one command");
  auto command = std::make_shared<std::string>();
  help->add_option("command", *command, "Command to describe");
  help->callback([&app, &exitCode, command] {
    if (command->empty()) {
      std::fputs(app.help().c_str(), stdout);
      exitCode = kExitOk;
      return;
    }
    for (const auto* sub : app.get_subcommands({})) {
      if (sub->get_name() == *command) {
        std::fputs(sub->help().c_str(), stdout);
        exitCode = kExitOk;
        return;
      }
    }
    throw CLI::ValidationError("help", "no command named " + *command);
  });
}

}  // namespace
}  // namespace vurovaz::cli

int main(int argc, char** argv) {
  using namespace vurovaz::cli;
  CLI::App app{
      "Converts the data files of the PC game Quillmer2 into the Palm OS databases of its handheld edition.",
      "vurovaz"};
  app.set_version_flag("--version",
                       "vurovaz " + vurovaz::versionNumber() + " (" + vurovaz::versionLabel() + ")");
  app.require_subcommand(1);

  int exitCode = kExitOk;
  addHelpCommand(app, exitCode);
  addConvertCommand(app, exitCode);
  addInspectCommand(app, exitCode);
  addWriteEmptyDbCommand(app, exitCode);
  addDumpScenarioCommand(app, exitCode);
  addMakeSampleCommand(app, exitCode);
  addPreviewCommand(app, exitCode);
  addCatalogCommand(app, exitCode);
  addCheckCommand(app, exitCode);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? kExitOk : kExitUsage;
  }
  return exitCode;
}

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/vector_level.h"
#include "command_line.h"
#include "commands.h"
#include "job/version.h"
#include "standard_output.h"
#include "windows/console.h"

namespace vurovaz::cli {
namespace {

constexpr const char* kFooter =
    "Options several commands share:\n"
    "  --game DIR                  The game's installation folder (convert, catalog, preview and\n"
    "                              check: default $VUROVAZ_GAME_DIR)\n"
    "  --out DIR                   Folder that receives what the command writes\n"
    "\n"
    "Run 'vurovaz help COMMAND' for the options of one command.";

[[nodiscard]] std::vector<std::string> commandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const auto* sub : app.get_subcommands({})) names.push_back(sub->get_name());
  return names;
}

[[nodiscard]] const CLI::App* findCommand(const CLI::App& app, const std::string& name) {
  for (const auto* sub : app.get_subcommands({}))
    if (sub->get_name() == name) return sub;
  return nullptr;
}

// The program's help, whatever command was parsed (CLI11's help() would show the parsed one).
[[nodiscard]] std::string programHelp(const CLI::App& app) {
  return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
}

[[nodiscard]] int unknownCommand(const CLI::App& app, const std::string& name) {
  printError("unknown command '" + shown(name) + "'");
  const std::vector<std::string> names = commandNames(app);
  if (const std::string nearest = nearestName(name, names); !nearest.empty())
    printNote("did you mean '" + nearest + "'?");
  std::fputs("Run 'vurovaz help' for the list of commands.\n", stderr);
  return kExitUsage;
}

// "vurovaz help [COMMAND]": the program's or one command's help; an unknown command is a usage
// error, so scripts can ask whether a command exists.
void addHelpCommand(CLI::App& app, int& exitCode) {
  auto* help = app.add_subcommand("help", "Show the help of the program or of one command");
  auto command = std::make_shared<std::string>();
  help->add_option("command", *command, "Command to describe");
  help->callback([&app, &exitCode, command] {
    if (command->empty()) {
      std::fputs(programHelp(app).c_str(), stdout);
      exitCode = kExitOk;
    } else if (const CLI::App* sub = findCommand(app, *command)) {
      std::fputs(sub->help(app.get_name()).c_str(), stdout);
      exitCode = kExitOk;
    } else {
      exitCode = unknownCommand(app, *command);
    }
  });
}

// The first word that is not an option names the command (the program's own options take no
// values); empty when there is none.
[[nodiscard]] std::string commandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") return i + 1 < argc ? argv[i + 1] : "";
    if (!word.starts_with('-')) return word;
  }
  return {};
}

// For each option the command did not take ("--mdoe"), the nearest of its own options.
void suggestOptions(const CLI::App& program, const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options())
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  for (const std::string& extra : program.remaining(true)) {
    if (!extra.starts_with("--")) continue;
    const std::string typed = extra.substr(0, extra.find('='));
    if (const std::string nearest = nearestName(typed, names); !nearest.empty())
      printNote("did you mean '" + nearest + "' for '" + shown(typed) + "'?");
  }
}

// "vurovaz: error: what", then where to read more: the parsed command's help or the program's.
[[nodiscard]] std::string failureMessage(const CLI::App* app, const CLI::Error& error) {
  // CLI11's texts quote the arguments: each line is shown as a whole.
  std::string what;
  std::istringstream lines(error.what());
  for (std::string line; std::getline(lines, line);) what += (what.empty() ? "" : "\n") + shown(line);
  if (what.size() > 1 && std::isupper(static_cast<unsigned char>(what[0])) &&
      std::islower(static_cast<unsigned char>(what[1])))
    what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
  printError(what);
  const auto parsed = app->get_subcommands();
  if (!parsed.empty() && dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr)
    suggestOptions(*app, *parsed.front());
  const std::string command = parsed.empty() ? std::string() : " " + parsed.front()->get_name();
  return "Run 'vurovaz help" + command + "' for more information.\n";
}

// A mistyped VUROVAZ_VECTOR_LEVEL would silently leave the run at the processor's level.
void warnOfUnknownVectorLevel(Language language) {
  const char* request = std::getenv("VUROVAZ_VECTOR_LEVEL");
  if (request == nullptr || vurovaz::detail::knownVectorLevelRequest(request)) return;
  const std::string level(vurovaz::vectorLevelName(vurovaz::vectorLevel()));
  const std::string text =
      language == Language::japanese
          ? "VUROVAZ_VECTOR_LEVEL=" + shown(request) +
                " はベクトル命令のレベル (sse2, avx2, avx512) ではありません。プロセッサのレベル (" + level +
                ") を使います"
          : "VUROVAZ_VECTOR_LEVEL=" + shown(request) +
                " is not a vector level (sse2, avx2 or avx512); using the processor's (" + level + ")";
  std::fprintf(stderr, "vurovaz: warning: %s\n", text.c_str());
}

}  // namespace
}  // namespace vurovaz::cli

int main(int argc, char** argv) {
  using namespace vurovaz::cli;
  [[maybe_unused]] const ConsoleSetup console;  // for the whole run
  CLI::App app{
      "Converts the data files of the PC game Quillmer2 into the Palm OS databases of its handheld edition.",
      std::string(kProgramName)};
  app.set_version_flag("--version",
                       "vurovaz " + vurovaz::versionNumber() + " (" + vurovaz::versionLabel() + ")");
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.require_subcommand(0, 1);  // at most one, so that "help convert" reads convert as its argument
  app.failure_message(failureMessage);

  int exitCode = kExitOk;
  for (const AddCommand add : kCommands) add(app, exitCode);
  addHelpCommand(app, exitCode);
  for (auto* sub : app.get_subcommands({})) sub->group("Commands");
  app.footer(kFooter);  // after the commands, which would inherit it

  const std::string word = commandWord(argc, argv);
  if (!word.empty() && findCommand(app, word) == nullptr) return unknownCommand(app, word);

  // Every command ends here: memory that ran out is a failure with a message, not an abort, and
  // a listing that did not reach standard output is a failure too.
  const Language language = languageOfArguments(argc, argv);
  warnOfUnknownVectorLevel(language);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    if (!standardOutputWritten(language)) return kExitFailure;  // --help or --version that went nowhere
    return status == 0 ? kExitOk : kExitUsage;
  } catch (const std::bad_alloc&) {
    printError(outOfMemoryText(language));
    return kExitFailure;
  } catch (const std::length_error&) {
    printError(outOfMemoryText(language));
    return kExitFailure;
  } catch (const std::system_error& error) {
    // The program's only throwing system calls start threads.
    printError((language == Language::japanese ? "スレッドを開始できません: " : "cannot start a thread: ") +
               systemReason(error.code().value(), language));
    return kExitFailure;
  }
  if (app.get_subcommands().empty()) {
    // No command: the program's help, and the usage status, since nothing was done.
    std::fputs(programHelp(app).c_str(), stdout);
    exitCode = kExitUsage;
  }
  if (!standardOutputWritten(language) && exitCode == kExitOk) return kExitFailure;
  return exitCode;
}

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/vector_level.h"
#include "command_line.h"
#include "commands.h"
#include "completion.h"
#include "help_text.h"
#include "job/version.h"
#include "standard_output.h"
#include "windows/console.h"

namespace vurovaz::cli {
namespace {

[[nodiscard]] std::string programFooter(const Session& session) {
  if (session.japanese())
    return forThisSystem(
        "いくつかのコマンドに共通のオプション:\n"
        "  --game DIR    ゲームのインストールフォルダ（convert、catalog、preview、check。\n"
        "                既定は $VUROVAZ_GAME_DIR）\n"
        "  --out DIR     コマンドが書き出すファイルを受け取るフォルダ\n"
        "\n"
        "コマンドごとのオプションは 'vurovaz help COMMAND' で表示されます。\n");
  return forThisSystem(
      "Options several commands share:\n"
      "  --game DIR    The game's installation folder (convert, catalog, preview and\n"
      "                check; default: $VUROVAZ_GAME_DIR)\n"
      "  --out DIR     Folder that receives what the command writes\n"
      "\n"
      "Run 'vurovaz help COMMAND' for the options of one command.\n");
}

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

[[nodiscard]] int unknownCommand(const CLI::App& app, const std::string& name, const Session& session) {
  const std::string nearest = nearestName(name, commandNames(app));
  const std::string help = "'" + std::string(kProgramName) + " help'";
  if (session.japanese()) {
    session.error("'" + shown(name) + "' というコマンドはありません" +
                  (nearest.empty() ? "。コマンドの一覧は " + help + " で表示されます"
                                   : "。'" + nearest + "' のことですか?"));
  } else {
    session.error(
        "unknown command '" + shown(name) + "'" +
        (nearest.empty() ? "; " + help + " lists the commands" : "; did you mean '" + nearest + "'?"));
  }
  return kExitUsage;
}

// "vurovaz help [COMMAND]": the program's or one command's help; an unknown command is a usage
// error, so scripts can ask whether a command exists.
void addHelpCommand(CLI::App& app, int& exitCode, const Session& session) {
  auto* help =
      app.add_subcommand("help", session.text("Show the help of the program or of one command",
                                              "プログラム全体か、ひとつのコマンドのヘルプを表示する"));
  auto command = std::make_shared<std::string>();
  help->add_option("command", *command, session.text("The command to describe", "説明するコマンド"))
      ->type_name("COMMAND");
  help->footer(commandFooter(session, {}, {"vurovaz help", "vurovaz help convert"}));
  help->callback([&app, &exitCode, command, &session] {
    if (command->empty()) {
      std::fputs(programHelp(app, session).c_str(), stdout);
      exitCode = kExitOk;
    } else if (const CLI::App* sub = findCommand(app, *command)) {
      std::fputs(commandHelp(*sub, session).c_str(), stdout);
      exitCode = kExitOk;
    } else {
      exitCode = unknownCommand(app, *command, session);
    }
  });
}

// The first word that is not an option names the command (the program's own options take no
// values but --lang's); empty when there is none.
[[nodiscard]] std::string commandWord(std::span<char*> arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string word = arguments[i];
    if (word == "--") return i + 1 < arguments.size() ? arguments[i + 1] : "";
    if (word == "--lang") {
      ++i;
      continue;
    }
    if (!word.starts_with('-')) return word;
  }
  return {};
}

// A mistyped VUROVAZ_VECTOR_LEVEL would silently leave the run at the processor's level.
void warnOfUnknownVectorLevel(const Session& session) {
  const Language language = session.language;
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
  session.warning(text);
}

}  // namespace
}  // namespace vurovaz::cli

int main(int argc, char** argv) {
  using namespace vurovaz::cli;
  [[maybe_unused]] const ConsoleSetup console;  // for the whole run
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  Session session;
  session.language =
      runLanguage(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::getenv);

  CLI::App app{
      session.text(
          "Converts the data files of the PC game Quillmer2 into the Palm OS databases of its "
          "handheld edition.",
          "PC ゲーム Quillmer2 のデータファイルを、その携帯機版の Palm OS データベースに変換します。"),
      std::string(kProgramName)};
  app.set_help_flag("-h,--help", session.text("Print the help and exit", "ヘルプを表示して終わる"));
  app.set_version_flag("--version", std::string(kProgramName) + " " + vurovaz::versionNumber() + " (" +
                                        vurovaz::versionLabel() + ")");
  if (CLI::Option* version = app.get_option_no_throw("--version"))
    version->description(
        session.text("Print the program's version and exit", "プログラムの版を表示して終わる"));
  app.require_subcommand(0, 1);  // at most one, so that "help convert" reads convert as its argument

  int exitCode = kExitOk;
  std::string lang;  // checked by the parse; the language itself was taken from the arguments already
  for (const AddCommand add : kCommands) add(app, exitCode, session);
  addHelpCommand(app, exitCode, session);
  addCompletionCommand(app, exitCode);
  addCommonOptions(app, session, lang);
  for (auto* sub : app.get_subcommands({})) addCommonOptions(*sub, session, lang);
  app.footer(programFooter(session));

  const std::string word = commandWord(arguments);
  if (!word.empty() && findCommand(app, word) == nullptr) return unknownCommand(app, word, session);

  // Every command ends here: memory that ran out is a failure with a message, not an abort, and
  // a listing that did not reach standard output is a failure too.
  const Language language = session.language;
  // The warning comes before the parse, which runs the command: --quiet is looked for here.
  for (std::size_t i = 1; i < arguments.size() && std::string_view(arguments[i]) != "--"; ++i)
    session.quiet = session.quiet || std::string_view(arguments[i]) == "-q" ||
                    std::string_view(arguments[i]) == "--quiet";
  warnOfUnknownVectorLevel(session);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const auto parsed = app.get_subcommands();
    std::fputs((parsed.empty() ? programHelp(app, session) : commandHelp(*parsed.front(), session)).c_str(),
               stdout);
    return standardOutputWritten(language) ? kExitOk : kExitFailure;
  } catch (const CLI::CallForVersion&) {
    std::printf("%s\n", app.version().c_str());
    return standardOutputWritten(language) ? kExitOk : kExitFailure;
  } catch (const CLI::ParseError& error) {
    std::fflush(stdout);
    std::fputs(parseErrorText(app, error, session).c_str(), stderr);
    return kExitUsage;
  } catch (const UsageError& error) {
    std::fflush(stdout);
    std::fputs(usageErrorText(app, error.what(), session).c_str(), stderr);
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    session.error(outOfMemoryText(language));
    return kExitFailure;
  } catch (const std::length_error&) {
    session.error(outOfMemoryText(language));
    return kExitFailure;
  } catch (const std::system_error& error) {
    // The program's only throwing system calls start threads.
    session.error(
        (language == Language::japanese ? "スレッドを開始できません: " : "cannot start a thread: ") +
        systemReason(error.code().value(), language));
    return kExitFailure;
  }
  if (app.get_subcommands().empty()) {
    // No command: the program's help, and the usage status, since nothing was done.
    std::fputs(programHelp(app, session).c_str(), stdout);
    exitCode = kExitUsage;
  }
  if (!standardOutputWritten(language) && exitCode == kExitOk) return kExitFailure;
  return exitCode;
}

// The program's commands. Each cmd_*.cpp adds one subcommand through its add*Command, and
// kCommands lists them in the order the help shows them: a new command is one declaration and
// one row. A command's callback stores its exit status in exitCode; a usage error throws a
// UsageError (command_line.h), which main reports and turns into kExitUsage. Every text of a
// command, its help too, is in session's language.
#pragma once

#include <string_view>

namespace CLI {
class App;
}

namespace vurovaz::cli {

struct Session;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a failure was reported, or a file is malformed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

// The note of every command that shows picture numbers or record indexes, in both languages.
inline constexpr std::string_view kNumberingNote =
    "Picture numbers are the 1-based numbers scripts use; record indexes count from 0.";
inline constexpr std::string_view kNumberingNoteJapanese =
    "絵の番号はスクリプトが使う 1 からの番号、レコードの番号は 0 から数えます。";

void addConvertCommand(CLI::App& app, int& exitCode, const Session& session);
void addInspectCommand(CLI::App& app, int& exitCode, const Session& session);
void addWriteEmptyDbCommand(CLI::App& app, int& exitCode, const Session& session);
void addDumpScenarioCommand(CLI::App& app, int& exitCode, const Session& session);
void addMakeSampleCommand(CLI::App& app, int& exitCode, const Session& session);
void addPreviewCommand(CLI::App& app, int& exitCode, const Session& session);
void addCatalogCommand(CLI::App& app, int& exitCode, const Session& session);
void addCheckCommand(CLI::App& app, int& exitCode, const Session& session);

using AddCommand = void (*)(CLI::App& app, int& exitCode, const Session& session);
inline constexpr AddCommand kCommands[] = {
    addConvertCommand,      addCheckCommand,   addCatalogCommand,    addInspectCommand,
    addDumpScenarioCommand, addPreviewCommand, addMakeSampleCommand, addWriteEmptyDbCommand,
};

}  // namespace vurovaz::cli

// The program's commands. Each cmd_*.cpp adds one subcommand through its add*Command, and
// kCommands lists them in the order the help shows them: a new command is one declaration and
// one row. A command's callback stores its exit status in exitCode; a usage error throws a
// CLI11 error, which main reports and turns into kExitUsage.
#pragma once

namespace CLI {
class App;
}

namespace vurovaz::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a failure was reported, or a file is malformed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

// The footer of every command that shows picture numbers or record indexes.
inline constexpr const char* kNumberingFooter =
    "Picture numbers are the 1-based numbers scripts use; record indexes count from 0.";

void addConvertCommand(CLI::App& app, int& exitCode);
void addInspectCommand(CLI::App& app, int& exitCode);
void addWriteEmptyDbCommand(CLI::App& app, int& exitCode);
void addDumpScenarioCommand(CLI::App& app, int& exitCode);
void addMakeSampleCommand(CLI::App& app, int& exitCode);
void addPreviewCommand(CLI::App& app, int& exitCode);
void addCatalogCommand(CLI::App& app, int& exitCode);
void addCheckCommand(CLI::App& app, int& exitCode);

using AddCommand = void (*)(CLI::App& app, int& exitCode);
inline constexpr AddCommand kCommands[] = {
    addConvertCommand,      addCheckCommand,   addCatalogCommand,    addInspectCommand,
    addDumpScenarioCommand, addPreviewCommand, addMakeSampleCommand, addWriteEmptyDbCommand,
};

}  // namespace vurovaz::cli

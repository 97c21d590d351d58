// The program's commands. Each cmd_*.cpp adds one subcommand; main.cpp calls every add*Command.
// A command's callback stores its exit status in exitCode; a usage error throws a CLI11 error.
#pragma once

namespace CLI {
class App;
}

namespace vurovaz::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a failure was reported, or a file is malformed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

void addConvertCommand(CLI::App& app, int& exitCode);
void addInspectCommand(CLI::App& app, int& exitCode);
void addWriteEmptyDbCommand(CLI::App& app, int& exitCode);
void addDumpScenarioCommand(CLI::App& app, int& exitCode);
void addMakeSampleCommand(CLI::App& app, int& exitCode);
void addPreviewCommand(CLI::App& app, int& exitCode);
void addCatalogCommand(CLI::App& app, int& exitCode);
void addCheckCommand(CLI::App& app, int& exitCode);

}  // namespace vurovaz::cli

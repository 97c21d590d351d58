// Runs the vurovaz program as a user would, for the end-to-end tests: no terminal, no
// standard input, and without the caller's VUROVAZ_GAME_DIR and locale (so English messages).
#pragma once

#include <filesystem>
#include <string>

namespace vurovaz::test {

struct ProgramRun {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// A run that takes longer is killed, so a hung program fails its test instead of stalling ctest.
inline constexpr int kProgramTimeoutSeconds = 300;

// args are already shell-quoted; env holds NAME=value assignments put before the program.
// A run killed by the time limit ends with status 124 (or -1).
[[nodiscard]] ProgramRun runProgram(const std::string& program, const std::string& args,
                                    const std::string& env = "");

// The path in single quotes for a shell command line.
[[nodiscard]] std::string shellQuoted(const std::filesystem::path& path);

// The whole file as bytes; empty when it cannot be read.
[[nodiscard]] std::string readFileBytes(const std::filesystem::path& path);

}  // namespace vurovaz::test

// Runs the vurovaz program as a user would, for the end-to-end tests: no terminal, no
// standard input, and without the caller's VUROVAZ_GAME_DIR.
#pragma once

#include <filesystem>
#include <string>

namespace vurovaz::test {

struct ProgramRun {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// args are already shell-quoted; env holds NAME=value assignments put before the program.
[[nodiscard]] ProgramRun runProgram(const std::string& program, const std::string& args,
                                    const std::string& env = "");

// The path in single quotes for a shell command line.
[[nodiscard]] std::string shellQuoted(const std::filesystem::path& path);

// The whole file as bytes; empty when it cannot be read.
[[nodiscard]] std::string readFileBytes(const std::filesystem::path& path);

}  // namespace vurovaz::test

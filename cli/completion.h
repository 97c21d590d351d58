// The shell completions of the program, written from the same option tables as its help: every
// command, every option (with the words it takes, folders for DIR, files for FILE), for bash,
// zsh and fish. "vurovaz completion SHELL" prints one; the project keeps them in
// packaging/completions, and a test checks that they are what the program prints.
#pragma once

#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace vurovaz::cli {

inline constexpr std::string_view kCompletionShells[] = {"bash", "zsh", "fish"};

// The completion script for shell ("bash", "zsh" or "fish"); empty for another.
[[nodiscard]] std::string completionScript(CLI::App& program, std::string_view shell);

// Adds the hidden "completion SHELL" command.
void addCompletionCommand(CLI::App& program, int& exitCode);

}  // namespace vurovaz::cli

// The help of the program and of each command, and the parser's errors, written from the
// commands' own option tables (their CLI11 options) in the run's language: within 80 columns,
// one metavariable style (DIR, FILE, MODE, N), each command with its examples.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace CLI {
class App;
class Option;
class ParseError;
}  // namespace CLI

namespace vurovaz::cli {

inline constexpr std::size_t kHelpWidth = 80;

// The footer of a command's help: notes (each a paragraph, wrapped), then the examples, one
// command line each, written for "vurovaz" and "$VUROVAZ_GAME_DIR" (the Windows build shows its
// own names).
[[nodiscard]] std::string commandFooter(const Session& session, std::initializer_list<std::string_view> notes,
                                        std::initializer_list<std::string_view> examples);
// text with the program's name and the game folder's variable as this build spells them.
[[nodiscard]] std::string forThisSystem(std::string_view text);

// The option takes an integer from low to high; anything else is a usage error naming it.
CLI::Option* takesNumber(CLI::Option* option, const Session& session, long long low, long long high);
// The option takes one of these words.
CLI::Option* takesOneOf(CLI::Option* option, const Session& session, std::vector<std::string> words);
// The shell completions offer these words for the option, which checks its value itself.
CLI::Option* offersWords(CLI::Option* option, const std::vector<std::string>& words);
// The name of the validator whose description lists the words an option takes.
inline constexpr std::string_view kWordsValidator = "words";

// --lang, -q/--quiet (and CLI11's -h/--help), which every command and the program take.
void addCommonOptions(CLI::App& app, Session& session, std::string& lang);
// Whether an option is one of those.
[[nodiscard]] bool isCommonOption(const CLI::Option& option);

[[nodiscard]] std::string programHelp(const CLI::App& program, const Session& session);
[[nodiscard]] std::string commandHelp(const CLI::App& command, const Session& session);

// The error lines of a parse that failed, in the language: one "vurovaz: error: ..." line per
// problem, naming the option, what it takes, what was given and a hint, then where to read more.
[[nodiscard]] std::string parseErrorText(const CLI::App& program, const CLI::ParseError& error,
                                         const Session& session);
// The same for a usage error the program found itself (its text already in the language).
[[nodiscard]] std::string usageErrorText(const CLI::App& program, std::string_view text,
                                         const Session& session);

}  // namespace vurovaz::cli

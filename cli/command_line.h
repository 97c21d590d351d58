// How the command line speaks to its user outside a conversion: "vurovaz: error: ..." and
// "vurovaz: note: ..." lines on standard error in the run's language, usage errors, the nearest
// of a set of names for a typo, and the output folder made ready before a run.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "diagnostic_text.h"

namespace vurovaz::cli {

// Windows users type the command line's own name (vurovaz.exe is the program with the window)
// and write variables as %NAME%.
#ifdef _WIN32
inline constexpr std::string_view kProgramName = "vurovaz-cli";
inline constexpr std::string_view kGameDirVariable = "%VUROVAZ_GAME_DIR%";
#else
inline constexpr std::string_view kProgramName = "vurovaz";
inline constexpr std::string_view kGameDirVariable = "$VUROVAZ_GAME_DIR";
#endif

// What every command knows from the start of the run: the language of everything it says
// (--lang wherever it stands, else the locale), and whether --quiet keeps back all but the
// errors and what the command was asked to print. main owns it; the parse sets quiet.
struct Session {
  Language language = Language::english;
  bool quiet = false;

  [[nodiscard]] bool japanese() const { return language == Language::japanese; }
  // Each text of the commands is written in both languages, side by side.
  [[nodiscard]] std::string text(std::string_view english, std::string_view japanese) const {
    return std::string(this->japanese() ? japanese : english);
  }
  void error(std::string_view text) const;
  void warning(std::string_view text) const;  // not under --quiet
  void note(std::string_view text) const;     // not under --quiet
};

// The run's language: the value of --lang (or --lang=) anywhere before "--", when it names one;
// else the locale (LC_ALL, LC_MESSAGES, LANG); else, on Windows, the user's display language;
// else English.
[[nodiscard]] Language runLanguage(std::span<const char* const> arguments,
                                   const std::function<const char*(const char*)>& getenv);

// A usage error found by the program itself: main prints it as one line, then where to read
// more, and ends with status 2. The text is already in the run's language.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "OPTION: expected EXPECTED, not 'GIVEN'" in the language; GIVEN is shown with shown().
[[nodiscard]] std::string badValue(const Session& session, std::string_view option, std::string_view expected,
                                   std::string_view given);

// The columns text takes on a terminal: East Asian wide and fullwidth characters count two.
[[nodiscard]] std::size_t displayWidth(std::string_view utf8);
// text broken into lines of at most width columns (a word longer than that stands alone):
// between words at spaces, and between the characters of Japanese text, which has none.
// Every line but the first begins with indent spaces.
[[nodiscard]] std::string wrapped(std::string_view text, std::size_t width, std::size_t indent);

// An argument or path as the user gave it, every control character and broken byte shown as
// \xNN, so that it cannot break the line it is quoted in or drive the terminal.
[[nodiscard]] std::string shown(std::string_view argument);

// One line "vurovaz: error: text" / "vurovaz: note: text" on standard error.
// The folder above path, or empty at a root or a single relative name. The path is UTF-8 (on
// Windows too, by the program's manifest), whose characters never hold a byte 0x5C or 0x2F.
[[nodiscard]] std::string parentFolder(std::string_view path);

// Both in the language given (English by default, for the callers that have no session).
void printError(std::string_view text, Language language = Language::english);
void printNote(std::string_view text, Language language = Language::english);

// The name closest to typed: a name that typed begins, or the one fewest edits away (an
// insertion, deletion, substitution or swap of neighbours counts one) when that is at most a
// third of its length. Empty when nothing is that close.
[[nodiscard]] std::string nearestName(std::string_view typed, std::span<const std::string> names);

// Creates the folder and its missing parents, saying so in a note when noteMade; true when it
// exists as a folder afterwards. On failure prints an error naming the folder that could not be
// made and the system's reason. Both lines in the language of the run's messages.
[[nodiscard]] bool makeFolderReady(const std::string& folder, bool noteMade,
                                   Language language = Language::english);

}  // namespace vurovaz::cli

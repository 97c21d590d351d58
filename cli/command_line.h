// How the command line speaks to its user outside a conversion: "vurovaz: error: ..." and
// "vurovaz: note: ..." lines on standard error, the nearest of a set of names for a typo, and
// the output folder made ready before a run.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "diagnostic_text.h"

namespace vurovaz::cli {

inline constexpr std::string_view kProgramName = "vurovaz";

// An argument or path as the user gave it, every control character and broken byte shown as
// \xNN, so that it cannot break the line it is quoted in or drive the terminal.
[[nodiscard]] std::string shown(std::string_view argument);

// One line "vurovaz: error: text" / "vurovaz: note: text" on standard error.
// The folder above path, or empty at a root or a single relative name. The path is UTF-8 (on
// Windows too, by the program's manifest), whose characters never hold a byte 0x5C or 0x2F.
[[nodiscard]] std::string parentFolder(std::string_view path);

void printError(std::string_view text);
void printNote(std::string_view text);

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

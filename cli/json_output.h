// The --json output of the commands that list what they read (catalog, inspect, dump-scenario,
// check): one JSON document on standard output, for scripts. Every document is an object that
// begins with "schema" (this number, raised whenever a field changes meaning or goes away; new
// fields do not raise it) and "command"; the man page documents each command's fields.
// Messages stay on standard error, in the user's language; the document's words are English.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "diagnostic_text.h"

namespace vurovaz::cli {

using Json = nlohmann::ordered_json;

inline constexpr int kJsonSchema = 1;

// {"schema": kJsonSchema, "command": command}, to which the command adds its fields.
[[nodiscard]] Json jsonDocument(std::string_view command);

// Text of the game (CP932) as a JSON string: UTF-8, its bytes that are no character shown as
// \xNN, as the other commands show them.
[[nodiscard]] std::string jsonGameText(std::string_view cp932);

// A path or argument as the user gave it: its bytes that are not UTF-8 become U+FFFD when the
// document is written.
[[nodiscard]] inline std::string jsonPath(std::string_view path) { return std::string(path); }

// Writes the document to standard output, indented, with a newline. False (with the error
// printed in language) when standard output cannot take it.
[[nodiscard]] bool printJson(const Json& document, Language language);

}  // namespace vurovaz::cli

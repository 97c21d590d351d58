// The end of every command: what it printed reached standard output, or the user is told why not,
// and memory that ran out ends the command with a message, never an abort.
#pragma once

#include <string>

#include "diagnostic_text.h"

namespace vurovaz::cli {

// Flushes standard output. False, with "cannot write to standard output: reason" printed in
// language, when the flush or an earlier write to it failed (full, closed, a disk that filled up),
// so the listing is not whole. A broken pipe is the reader's choice to stop: no message, true.
// Reports a failure once: it clears the stream's error.
[[nodiscard]] bool standardOutputWritten(Language language);

// "not enough memory", in language.
[[nodiscard]] std::string outOfMemoryText(Language language);

}  // namespace vurovaz::cli

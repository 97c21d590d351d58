// Runs one conversion job for the command line, where Ctrl+C stands for the start button.
#pragma once

#include <atomic>
#include <functional>

#include "job/conversion_job.h"

namespace vurovaz::cli {

// The program's exit status for a finished run: cancelled 130; 1 when a database the file set
// asks for was not written; else 0, warnings or not.
[[nodiscard]] int exitStatusOf(const RunOutcome& outcome, FileSet fileSet) noexcept;

// Waits for a started job to end, polling interrupts (Ctrl+C presses, counted by a signal
// handler; pressesBefore is its value before the job started): the first press asks the job to
// stop, as the start button would; the second calls abortNow, which ends the program (tests
// pass a recorder; then it returns 130 at once).
[[nodiscard]] int finishJob(ConversionJob& job, const std::atomic<int>& interrupts, int pressesBefore,
                            const std::function<void()>& abortNow);

}  // namespace vurovaz::cli

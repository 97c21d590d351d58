// The command line's words for the job's diagnostics, stages and outcome, in English or
// Japanese: one catalogue keyed by the diagnostic codes, one renderer for both languages. Game
// text and paths pass through visibleText before they reach a line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/record_reader.h"
#include "job/conversion_job.h"
#include "jobapi/diagnostic.h"
#include "jobapi/settings.h"

namespace vurovaz::cli {

enum class Language : std::uint8_t { english, japanese };

// The language a value of --lang names ("en", "ja"), or nothing.
[[nodiscard]] std::optional<Language> languageNamed(std::string_view name) noexcept;
// The language of the messages locale as the C library resolves it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; Japanese when it begins with "ja", else
// English. getenv is the lookup (std::getenv in the program).
[[nodiscard]] Language languageFromEnvironment(const std::function<const char*(const char*)>& getenv);

// The system's words for an errno value, in the language when the C library has them.
[[nodiscard]] std::string systemReason(int error, Language language);

// The severity of a diagnostic's line: the job's, except that part of the game left out of a
// database that is still written (an archive not read or damaged, pictures past the 2047 the
// database holds, a picture or a script cut short) is an error, as the databases are incomplete.
[[nodiscard]] Severity lineSeverity(DiagCode code) noexcept;

// What a run left out of the databases it wrote, counted from the diagnostics it reported.
struct PartsMissing {
  std::uint64_t archivesNotRead = 0;  // picture archives that could not be read at all
  std::uint64_t archivesDamaged = 0;  // picture archives read up to damage in their index
  std::uint64_t picturesLeftOut = 0;  // pictures past the 2047 the image database holds
  std::uint64_t picturesCut = 0;      // picture records cut at 64K
  std::uint64_t scriptsCut = 0;       // scripts cut short
  std::uint64_t diagnostics = 0;      // the diagnostics counted (the job counts them as warnings)

  void add(const Diagnostic& diagnostic) noexcept;
  [[nodiscard]] bool any() const noexcept { return diagnostics > 0; }
};

// "error", "warning", "note" in the language.
[[nodiscard]] std::string_view severityWord(Severity severity, Language language) noexcept;

// The text of a diagnostic after "vurovaz: error: ", UTF-8; nothing for the notes the summary
// line tells instead (finished, cancelled, a database written).
[[nodiscard]] std::optional<std::string> diagnosticText(const Diagnostic& diagnostic, Language language);
// The line that ends a flood of one code after the ones shown: "and 12 more pictures not found".
[[nodiscard]] std::string moreText(DiagCode code, std::uint64_t more, Language language);

// Why a picture record cannot be decoded, in the language.
[[nodiscard]] std::string recordErrorText(RecordError error, Language language);

// The note after a refused game folder whose parent holds the game: "did you mean --game PARENT?".
[[nodiscard]] std::string gameFolderHint(std::string_view parent, Language language);

// The stage in words: "scenario 12/60", "picture 37/174 Back_c/背景/bg0188".
[[nodiscard]] std::string statusText(const JobStatus& status, Language language);

// The last line of a run: what was written, what was left out of it, what was not written
// (the error lines before it say why), and how many warnings. fileExists tells whether a
// database that was not written left an earlier file in place; fileSize gives a written file's
// size in bytes.
struct SummaryFiles {
  bool (*exists)(const std::string& path);
  std::uint64_t (*size)(const std::string& path);
};
[[nodiscard]] std::string summaryLine(const RunOutcome& outcome, const JobSettings& settings,
                                      Language language, const SummaryFiles& files,
                                      const PartsMissing& missing = {});

}  // namespace vurovaz::cli

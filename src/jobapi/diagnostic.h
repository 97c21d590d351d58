// What the job and the conversions tell the user, as values: a code and its arguments, and the
// stage a run is at. No text is formed here; each front end renders the values in its own
// words: the Windows program with panelText (the panel's message boxes, CP932), the command
// line with its catalogue of English and Japanese lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vurovaz {

enum class Severity : std::uint8_t {
  error,    // the database in hand is not written (or, at the start, no job runs)
  warning,  // the conversion goes on
  note,     // how something ended, for the front end's summary
};

// The database a diagnostic concerns.
enum class Database : std::uint8_t { none, images, scenario };

// Stable codes: front ends key their texts on them and tests name them, so a code keeps its
// number; a new one takes a new number. The arguments each code fills are listed beside it.
enum class DiagCode : std::uint16_t {
  // The start command refused (no job runs).
  noGameFolder = 1,  // -
  modeRefused = 2,   // count: the mode code
  noGameData = 3,    // path: the game folder, which holds none of the archives; detail: their names
  cannotStart = 4,   // systemError: why the job's thread could not start (ENOMEM: memory)
  // How a run ended.
  finished = 10,  // -
  // A run's turn at the output folder.
  waitingForOutput = 12,  // path: the output folder, whose pair of databases another run is writing
  cancelled = 11,         // -
  // Building the catalog: the image database goes on without these pictures.
  archiveUnreadable = 20,   // archive, path, systemError
  archiveDamaged = 21,      // archive, path
  catalogFull = 22,         // count: pictures left out
  archiveNotRegular = 23,   // archive, path: a FIFO, folder or device, not read
  catalogOutOfMemory = 24,  // -: no database is made
  archiveShortage = 25,     // archive, path, systemError: the system ran short; no database is made
  // The image conversion.
  noPictures = 30,                // path: the game folder's image folder
  pictureArchiveUnreadable = 31,  // archive, picture, path, systemError
  pictureTooLarge = 32,           // archive, picture
  pictureInflateInit = 33,        // archive, picture, detail: zlib's text
  pictureInflate = 34,            // archive, picture, detail
  pictureInflateEnd = 35,         // archive, picture, detail
  recordOver64K = 36,             // archive, picture: the record keeps its first 65,534 bytes
  imagesWritten = 37,             // path, count: records
  imagesNotWritten = 38,          // path, systemError, detail: the failure in words
  pictureArchiveNotRegular = 39,  // archive, picture, path
  imagesOutOfMemory = 40,         // -: not even one worker's buffers could be had
  fewerWorkers = 41,  // count: the workers that convert; detail: "memory", "threads" or "file descriptors"
  workersOutOfMemory = 42,  // count: the workers when memory ran short; detail: a --jobs to try
  // The scenario conversion.
  scenarioUnreadable = 50,   // path, systemError
  scenarioInflateInit = 51,  // path, detail
  scenarioInputUsedUp = 52,  // path
  scenarioInflate = 53,      // path, detail
  scenarioOutputFull = 54,   // path
  scenarioInflateEnd = 55,   // path, detail
  scenarioLayout = 56,       // path, detail: the layout check that failed
  pictureNotFound = 57,      // script, record, picture: the name as the script gives it
  scriptCut = 58,            // script, record
  scenarioWritten = 59,      // path, count: scripts
  scenarioNotWritten = 60,   // path, systemError
  scenarioNotRegular = 61,   // path: a FIFO, folder or device, not read
  scenarioOutOfMemory = 62,  // -
};

// Every code, so that a front end's catalogue can be checked for completeness: a new code is
// added here too.
inline constexpr DiagCode kAllDiagCodes[] = {
    DiagCode::noGameFolder,
    DiagCode::modeRefused,
    DiagCode::noGameData,
    DiagCode::cannotStart,
    DiagCode::finished,
    DiagCode::waitingForOutput,
    DiagCode::cancelled,
    DiagCode::archiveUnreadable,
    DiagCode::archiveDamaged,
    DiagCode::catalogFull,
    DiagCode::archiveNotRegular,
    DiagCode::catalogOutOfMemory,
    DiagCode::archiveShortage,
    DiagCode::noPictures,
    DiagCode::pictureArchiveUnreadable,
    DiagCode::pictureTooLarge,
    DiagCode::pictureInflateInit,
    DiagCode::pictureInflate,
    DiagCode::pictureInflateEnd,
    DiagCode::recordOver64K,
    DiagCode::imagesWritten,
    DiagCode::imagesNotWritten,
    DiagCode::pictureArchiveNotRegular,
    DiagCode::imagesOutOfMemory,
    DiagCode::fewerWorkers,
    DiagCode::workersOutOfMemory,
    DiagCode::scenarioUnreadable,
    DiagCode::scenarioInflateInit,
    DiagCode::scenarioInputUsedUp,
    DiagCode::scenarioInflate,
    DiagCode::scenarioOutputFull,
    DiagCode::scenarioInflateEnd,
    DiagCode::scenarioLayout,
    DiagCode::pictureNotFound,
    DiagCode::scriptCut,
    DiagCode::scenarioWritten,
    DiagCode::scenarioNotWritten,
    DiagCode::scenarioNotRegular,
    DiagCode::scenarioOutOfMemory,
};

// One diagnostic. Texts from game data (archive, picture, detail) are CP932 bytes; path holds
// the bytes the settings gave (CP932 on Windows, the system's encoding elsewhere).
struct Diagnostic {
  DiagCode code{};
  std::string archive{};     // the image archive's base name, "Chr_c"
  std::string picture{};     // a catalog picture as "Chr_c/X/Y", or a name a script asked for as "X/Y"
  std::int32_t script = -1;  // the script's id, -1 when none
  std::int32_t record = -1;  // the script's record in qlrscn.pdb (its row - 1), -1 when none
  std::string path{};        // the file or folder concerned
  int systemError = 0;       // errno of the call that failed, 0 when not known
  std::string detail{};      // zlib's message, or the layout check that failed
  std::uint64_t count = 0;   // as the code says
};

[[nodiscard]] Severity severityOf(DiagCode code) noexcept;
[[nodiscard]] Database databaseOf(DiagCode code) noexcept;

// Where a run is; the status line shows it.
enum class Stage : std::uint8_t {
  cataloguing,  // reading the archive indexes
  extracting,   // inflating the scenario archive
  script,       // translating script index of count (script: its id)
  scriptsDone,  // every script translated
  picture,      // converting picture index of count (picture: its label)
  writing,      // writing the database of `database`
};

struct JobStatus {
  Stage stage{};
  std::size_t index = 0;  // from 0
  std::size_t count = 0;
  std::int32_t script = -1;
  std::string picture{};  // CP932
  Database database = Database::none;
};

// The panel's texts, CP932 bytes as the Windows program shows them.
struct PanelText {
  std::string text{};
  std::string title{};  // empty: the panel's own message box; else a warning box with this title
};
// Nothing for the notes the panel does not show.
[[nodiscard]] std::optional<PanelText> panelText(const Diagnostic& diagnostic);
[[nodiscard]] std::string panelStatusText(const JobStatus& status);

// The database file names.
inline constexpr std::string_view kImageFileName = "qlrimg.pdb";
inline constexpr std::string_view kScenarioFileName = "qlrscn.pdb";

}  // namespace vurovaz

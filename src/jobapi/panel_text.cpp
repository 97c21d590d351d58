// The Windows program's rendering of diagnostics and stages: its message boxes and status line
// show exactly these CP932 texts.
#include <cstdio>
#include <optional>

#include "jobapi/diagnostic.h"
#include "jobapi/messages.h"
#include "jobapi/panel.h"

namespace vurovaz {
namespace {

// " が読み込めませんでした"
constexpr std::string_view kCannotRead =
    " \x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
// " の目録が壊れています"
constexpr std::string_view kIndexDamaged =
    " \x82\xcc\x96\xda\x98^\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// "画像が多すぎます\n", " 枚を読み込みませんでした"
constexpr std::string_view kTooManyPictures =
    "\x89\xe6\x91\x9c\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xdc\x82\xb7\n";
// Follows the count directly, so its leading space is part of the wording: a count of 12 gives the
// first line, then "12" and this text on the second.
constexpr std::string_view kLeftOut =
    " \x96\x87\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
// " の画像が大きすぎます"
constexpr std::string_view kTooLarge =
    " \x82\xcc\x89\xe6\x91\x9c\x82\xaa\x91\xe5\x82\xab\x82\xb7\x82\xac\x82\xdc\x82\xb7";
// "アーカイブファイルが読み込めませんでした"
constexpr std::string_view kArchiveUnreadable =
    "\x83"
    "A\x81[\x83J\x83"
    "C\x83u\x83t\x83@\x83"
    "C\x83\x8b\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9"
    "\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
// "アーカイブファイルが壊れています\n": heads the layout checks the game's own tool never made.
constexpr std::string_view kArchiveBroken =
    "\x83"
    "A\x81[\x83J\x83"
    "C\x83u\x83t\x83@\x83"
    "C\x83\x8b\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\n";
// "スクリプト", "が長すぎるため途中で切りました"
constexpr std::string_view kScript = "\x83X\x83N\x83\x8a\x83v\x83g";
constexpr std::string_view kScriptCut =
    "\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xe9\x82\xbd\x82\xdf\x93r\x92\x86\x82\xc5\x90\xd8\x82\xe8\x82\xdc"
    "\x82\xb5\x82\xbd";
// "の作成に失敗しました"
constexpr std::string_view kNotWritten =
    "\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// " にゲームのデータが見つかりません"
constexpr std::string_view kNoGameData =
    " \x82\xc9\x83Q\x81[\x83\x80\x82\xcc\x83"
    "f\x81[\x83^\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// "画像が見つからないため qlrimg.pdb を作成しませんでした"
constexpr std::string_view kNoPictures =
    "\x89\xe6\x91\x9c\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe7\x82\xc8\x82\xa2\x82\xbd\x82\xdf qlrimg.pdb "
    "\x82\xf0\x8d\xec\x90\xac\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";

// "変換を開始できませんでした"
constexpr std::string_view kCannotStart =
    "\x95\xcf\x8a\xb7\x82\xf0\x8aJ\x8en\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";

// Appends the bytes unchanged, so CP932 parts stay CP932. The views may point into temporaries
// such as a std::to_string result, because those live until the full expression with the call
// ends.
[[nodiscard]] std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

// Pads with zeros to at least four characters and never cuts: 7 gives "0007", 12345 stays "12345",
// and the "none" id -1 gives "-001". The longest 32-bit value takes 11 characters and the
// terminator, so 16 bytes are enough.
[[nodiscard]] std::string scriptIdText(std::int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", static_cast<int>(id));
  return text;
}

// The severity and database of every code, in one place.
struct CodeKind {
  Severity severity;
  Database database;
};

// The switch has no default label, so a compiler that checks enum switches can point out a code
// that was added but not sorted in here. Severity is independent of what the panel shows:
// fewerWorkers is a warning, yet panelText has no text for it.
[[nodiscard]] constexpr CodeKind kindOf(DiagCode code) noexcept {
  using enum DiagCode;
  switch (code) {
    case noGameFolder:
    case modeRefused:
    case noGameData:
    case cannotStart:
    // A catalog that is not whole stops both databases, so this code and the next are errors that
    // belong to neither one.
    case catalogOutOfMemory:
    case archiveShortage:
      return {Severity::error, Database::none};
    case finished:
    case cancelled:
    case waitingForOutput:
      return {Severity::note, Database::none};
    case archiveUnreadable:
    case archiveNotRegular:
    case archiveDamaged:
    case catalogFull:
    case recordOver64K:
    case fewerWorkers:
      return {Severity::warning, Database::images};
    case noPictures:
    case pictureArchiveUnreadable:
    case pictureTooLarge:
    case pictureInflateInit:
    case pictureInflate:
    case pictureInflateEnd:
    case imagesNotWritten:
    case pictureArchiveNotRegular:
    case imagesOutOfMemory:
    // Unlike fewerWorkers, which is a warning because the conversion goes on with the workers it
    // has, this one ends the image database.
    case workersOutOfMemory:
      return {Severity::error, Database::images};
    case imagesWritten:
      return {Severity::note, Database::images};
    case scenarioUnreadable:
    case scenarioInflateInit:
    case scenarioInputUsedUp:
    case scenarioInflate:
    case scenarioOutputFull:
    case scenarioInflateEnd:
    case scenarioLayout:
    case scenarioNotWritten:
    case scenarioNotRegular:
    case scenarioOutOfMemory:
      return {Severity::error, Database::scenario};
    case pictureNotFound:
    case scriptCut:
      return {Severity::warning, Database::scenario};
    case scenarioWritten:
      return {Severity::note, Database::scenario};
  }
  // Reached only by a value outside the enumerators; it counts as an error, so an unknown code is
  // not taken for a harmless note.
  return {Severity::error, Database::none};
}

}  // namespace

Severity severityOf(DiagCode code) noexcept { return kindOf(code).severity; }
Database databaseOf(DiagCode code) noexcept { return kindOf(code).database; }

// Picks the text by code alone and reads only the fields that code fills. An empty title selects
// the panel's own message box in ConverterPanel::report, and no value at all means that nothing is
// shown.
std::optional<PanelText> panelText(const Diagnostic& d) {
  using enum DiagCode;
  switch (d.code) {
    case noGameFolder:
      return PanelText{std::string(messages::kNoGameFolder)};
    case modeRefused:
      return PanelText{std::string(messages::kModeRefused)};
    case noGameData:
      return PanelText{joined({d.path, kNoGameData})};
    case finished:
      return PanelText{std::string(messages::kFinished)};
    case cancelled:
      return PanelText{std::string(messages::kCancelled)};
    case archiveUnreadable:
    case archiveNotRegular:
    // Shares its text with the two warnings above although kindOf makes it an error: the box reads
    // the same, but here no database follows.
    case archiveShortage:
      return PanelText{joined({d.archive, ".pcd", kCannotRead})};
    case archiveDamaged:
      return PanelText{joined({d.archive, ".pcd", kIndexDamaged})};
    case catalogFull:
      return PanelText{joined({kTooManyPictures, std::to_string(d.count), kLeftOut})};
    case noPictures:
      return PanelText{std::string(kNoPictures)};
    case pictureArchiveUnreadable:
    case pictureArchiveNotRegular:
      // Names the file by its path, where the catalog's messages above build the name from the
      // archive: "Chr_c" becomes "Chr_c.pcd" there.
      return PanelText{joined({d.path, kCannotRead})};
    case pictureTooLarge:
      return PanelText{joined({d.picture, kTooLarge})};
    case pictureInflateInit:
      return PanelText{"zlib:inflateInit error\n" + d.detail};
    case pictureInflate:
      return PanelText{"zlib:inflate error\n" + d.detail};
    case pictureInflateEnd:
      return PanelText{"zlib:inflateEnd error\n" + d.detail};
    // The one code that sets a title, which is what sends it to showWarning instead of
    // showMessage.
    case recordOver64K:
      // The compressor's own warning box, owned by the main window.
      return PanelText{"over 64K", "VGLPalmImageCompress/Type3"};
    // Memory that runs short keeps the database from being made, as a failed write does.
    case imagesNotWritten:
    case imagesOutOfMemory:
    case workersOutOfMemory:
    case catalogOutOfMemory:
      return PanelText{joined({kImageFileName, kNotWritten})};
    case scenarioUnreadable:
    case scenarioNotRegular:
      return PanelText{std::string(kArchiveUnreadable)};
    case scenarioInflateInit:
      return PanelText{"inflateInit error\n" + d.detail};
    case scenarioInputUsedUp:
      // The text is fixed, since this code carries a path and no zlib message; it differs from
      // scenarioOutputFull only in naming the input side instead of the output side.
      return PanelText{"inflate error\navail_in == 0"};
    case scenarioInflate:
      return PanelText{"inflate error\n" + d.detail};
    case scenarioOutputFull:
      return PanelText{"inflate error\navail_out == 0"};
    case scenarioInflateEnd:
      return PanelText{"inflateEnd error\n" + d.detail};
    case scenarioLayout:
      // kArchiveBroken ends in a line break, so the failed check stands on a line of its own.
      return PanelText{joined({kArchiveBroken, d.detail})};
    case pictureNotFound:
      // The box holds nothing but the name as the script gives it, such as "X/Y"; the script and
      // record numbers in the diagnostic are not shown.
      return PanelText{d.picture};
    case scriptCut:
      // For script 42 the id becomes "0042" between the two halves of the sentence, in the same
      // form as the status line shows it.
      return PanelText{joined({kScript, scriptIdText(d.script), kScriptCut})};
    case scenarioNotWritten:
    case scenarioOutOfMemory:
      return PanelText{joined({kScenarioFileName, kNotWritten})};
    case cannotStart:
      return PanelText{std::string(kCannotStart)};
    case imagesWritten:
    case scenarioWritten:
    case fewerWorkers:
    case waitingForOutput:  // the Windows program takes no lock on the folder
      break;
  }
  // Also covers a value outside the enumerators. Returning a PanelText with empty text here
  // instead would make report open an empty box.
  return std::nullopt;
}

// Reads script only in the script stage and picture only in the picture stage; index, count and
// database do not appear in the panel's status line.
std::string panelStatusText(const JobStatus& status) {
  switch (status.stage) {
    case Stage::cataloguing:
      return "pre-process...";
    case Stage::extracting:
      return "extract...";
    case Stage::script:
      return scriptIdText(status.script);
    case Stage::scriptsDone:
      return "convert end";
    case Stage::picture:
      return status.picture;
    case Stage::writing:
      return "output PDB";
  }
  // A stage outside the enumerators clears the status line rather than leaving the previous text
  // in place.
  return {};
}

// Default route for a front end that does not override it. The local value owns the strings until
// the box call returns, and since showMessage waits for the user, the reporting worker stands
// still until then.
void ConverterPanel::report(const Diagnostic& diagnostic) {
  const std::optional<PanelText> shown = panelText(diagnostic);
  if (!shown) return;
  if (shown->title.empty()) {
    showMessage(shown->text);
  } else {
    showWarning(shown->text, shown->title);
  }
}

// The formatted string is a temporary that ends with this statement, so an implementation of
// setStatusText must copy the text if it keeps it after returning.
void ConverterPanel::showStatus(const JobStatus& status) { setStatusText(panelStatusText(status)); }

}  // namespace vurovaz

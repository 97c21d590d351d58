/*
 * Turns diagnostics, job progress and the outcome of a run into one-line messages in English or
 * Japanese. A diagnostic's code selects a row of kCatalogue, filled walks that row's template, and
 * argument supplies the text for each placeholder, passing game text, paths and system reasons
 * through helpers that make them fit for a terminal. PartsMissing counts the diagnostics that mean
 * lost content while the job runs, and summaryLine later uses those counts, both to describe what
 * is missing and to take them out of the warning total. The two therefore have to be fed from the
 * same run.
 */
#include "diagnostic_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <locale.h>
#endif

#include "base/paths.h"
#include "base/visible_text.h"
#include "command_line.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

// One row per code that has a line. In the texts, {name} stands for an argument: archive,
// picture, script (four digits, as the panel shows it), path, reason (the system's words for
// systemError), detail, count, mode (the mode's name and code), and panel: the Windows
// program's own text for the diagnostic, its line breaks as ": ". The Japanese lines are the
// panel's texts where it has one, with the context the panel shows elsewhere.
struct CatalogueRow {
  // The key of the row. The lookups compare it in turn, so the order of the rows has no effect as
  // long as each code appears once in a table.
  DiagCode code;
  std::string_view english;
  std::string_view japanese;
};

using enum DiagCode;
// A code without a row has no line of its own: diagnosticText gives nullopt for it. The two
// templates of a row need not use the same placeholders; fewerWorkers names {detail} only in
// English.
constexpr CatalogueRow kCatalogue[] = {
    {noGameFolder, "no game folder given; pass --game with the folder that holds quillmer2.exe",
     "ゲームのフォルダが指定されていません; quillmer2.exe のあるフォルダを --game で指定して下さい"},
    {modeRefused, "mode {mode} is not supported yet", "{mode}: {panel}"},
    {cannotStart, "cannot start the conversion: {reason}", "{panel}: {reason}"},
    {waitingForOutput, "another conversion is writing the databases in {path}; waiting for it to finish",
     "{path} には別の変換がデータベースを書いています; 終わるまで待ちます"},
    {noGameData, "no game data in {path}: none of {detail} is there",
     "{path} にゲームのデータが見つかりません ({detail} のどれもありません)"},
    {archiveUnreadable, "cannot read {path}: {reason}; its pictures are left out",
     "{panel}: {path}: {reason}; その画像は入りません"},
    {archiveNotRegular, "{path} is not a regular file; its pictures are left out",
     "{panel}: {path} は通常のファイルではありません; その画像は入りません"},
    {archiveShortage,
     "cannot read {path}: {reason}; no database is written, as one without its pictures would "
     "renumber the pictures after them",
     "{panel}: {path}: {reason}; 画像の番号が変わるため、データベースは作成しません"},
    {catalogOutOfMemory, "not enough memory to read the picture archives; no database is written",
     "メモリが足りないため画像アーカイブを読み込めませんでした; データベースは作成しません"},
    {archiveDamaged, "the index of {path} is damaged; the pictures from the damage on are left out",
     "{panel}: {path}; 壊れた所から後の画像は入りません"},
    {catalogFull, "too many pictures: {count} left out (the database holds 2047)", "{panel}"},
    {noPictures, "no pictures found in {path}", "{path} に画像が見つかりません"},
    {pictureArchiveUnreadable, "picture {picture}: cannot read {path}: {reason}",
     "画像 {picture}: {path} が読み込めませんでした: {reason}"},
    {pictureArchiveNotRegular, "picture {picture}: {path} is not a regular file",
     "画像 {picture}: {path} は通常のファイルではありません"},
    {imagesOutOfMemory, "not enough memory to convert the pictures; qlrimg.pdb is not written",
     "{panel}: メモリが足りません"},
    {workersOutOfMemory, "not enough memory for {count} workers; try --jobs {detail}",
     "{panel}: {count} 個のワーカーにはメモリが足りません; --jobs {detail} を試して下さい"},
    {fewerWorkers, "not enough {detail} for more workers: the pictures are converted by {count}",
     "メモリ、スレッドかファイル記述子が足りないため、画像は {count} 個のワーカーで変換します"},
    {pictureTooLarge, "picture {picture} is too large for the picture buffer", "画像 {panel}"},
    {pictureInflateInit, "picture {picture}: zlib cannot start inflating: {detail}",
     "画像 {picture}: {panel}"},
    {pictureInflate, "picture {picture}: zlib inflate error: {detail}", "画像 {picture}: {panel}"},
    {pictureInflateEnd, "picture {picture}: zlib inflateEnd error: {detail}", "画像 {picture}: {panel}"},
    {recordOver64K, "picture {picture}: the record is over 64K; it keeps its first 65,534 bytes",
     "画像 {picture}: {panel}; 先頭の 65,534 バイトだけを残しました"},
    {imagesNotWritten, "cannot write {path}: {detail}", "{panel}: {path}: {detail}"},
    {scenarioUnreadable, "cannot read {path}: {reason}", "{panel}: {path}: {reason}"},
    {scenarioNotRegular, "{path} is not a regular file", "{panel}: {path} は通常のファイルではありません"},
    {scenarioOutOfMemory, "not enough memory to convert the scenario; qlrscn.pdb is not written",
     "{panel}: メモリが足りません"},
    {scenarioInflateInit, "{path}: zlib cannot start inflating: {detail}", "{panel}: {path}"},
    {scenarioInputUsedUp, "{path}: the archive ends inside its data (inflate error, avail_in == 0)",
     "{panel}: {path}"},
    {scenarioInflate, "{path}: the archive is damaged (zlib inflate error: {detail})", "{panel}: {path}"},
    {scenarioOutputFull, "{path}: the archive's data is larger than 3 MiB (inflate error, avail_out == 0)",
     "{panel}: {path}"},
    {scenarioInflateEnd, "{path}: zlib inflateEnd error: {detail}", "{panel}: {path}"},
    {scenarioLayout, "{path}: the archive is damaged ({detail})", "{panel}: {path}"},
    {pictureNotFound, "script {script}: picture {picture} not found; the script shows no picture there",
     "スクリプト{script}: 画像 {picture} が見つかりません; そこでは画像を表示しません"},
    {scriptCut, "script {script} is too long; it was cut after the last instruction that fit", "{panel}"},
    {scenarioNotWritten, "cannot write {path}: {detail}", "{panel}: {path}: {detail}"},
};

// How the end of a flood of one code reads.
constexpr CatalogueRow kMore[] = {
    {pictureNotFound, "and {count} more pictures not found", "ほかに {count} 枚の画像が見つかりません"},
    {recordOver64K, "and {count} more records over 64K", "ほかに {count} 枚の画像が over 64K です"},
    {scriptCut, "and {count} more scripts cut short", "ほかに {count} 本のスクリプトを途中で切りました"},
};
// Indexed by language: 0 is English, 1 Japanese. moreText relies on this order.
constexpr std::string_view kMoreOfAnyKind[] = {"and {count} more warnings like these",
                                               "ほかに同じ警告が {count} 件あります"};

[[nodiscard]] std::string_view inLanguage(const CatalogueRow& row, Language language) noexcept {
  return language == Language::japanese ? row.japanese : row.english;
}

// Text from game data, as the terminal shows it.
[[nodiscard]] std::string fromGame(std::string_view cp932) {
  // visibleText runs while the bytes are still cp932, the encoding it is told; only its result is
  // converted to UTF-8. Swapping the two steps would make it read UTF-8 bytes as cp932.
  return cp932ToUtf8(visibleText(cp932, TextEncoding::cp932));
}

// A path as the user gave it, without a folder's trailing separator.
[[nodiscard]] std::string shownPath(std::string_view path) {
  // Drops one separator at most, and leaves a path that is nothing but a separator, such as the
  // root "/", as it is.
  if (path.size() > 1 && path.back() == kPathSeparator) path.remove_suffix(1);
  return shown(path);
}

// Gives an empty string when the panel has no text for the diagnostic, so a template with {panel}
// then simply has nothing in that place. The local name shown hides the function of that name
// inside this body.
[[nodiscard]] std::string panelLine(const Diagnostic& diagnostic) {
  const auto shown = panelText(diagnostic);
  if (!shown) return {};
  std::string text;
  // Going byte by byte cannot split a two-byte character, as a line feed is never the second byte
  // of one in cp932. The breaks have to be replaced before fromGame, which treats the text as a
  // single line for the terminal.
  for (const char c : shown->text) {
    if (c == '\n') {
      text += ": ";
    } else {
      text += c;
    }
  }
  return fromGame(text);
}

// Looks up one placeholder by name. Fields that may hold game text go through fromGame, the path
// through shownPath and the error number through systemReason, so a new name has to choose the
// treatment that suits its source.
[[nodiscard]] std::string argument(std::string_view name, const Diagnostic& d, Language language) {
  if (name == "archive") return fromGame(d.archive);
  if (name == "picture") return fromGame(d.picture);
  if (name == "detail") return fromGame(d.detail);
  if (name == "path") return shownPath(d.path);
  if (name == "reason") return systemReason(d.systemError, language);
  if (name == "count") return std::to_string(d.count);
  if (name == "panel") return panelLine(d);
  // Wide enough for the longest script text: two 32-bit numbers of 11 characters each and the
  // Japanese words in UTF-8 make 38 bytes and the NUL. A negative record means that none is known;
  // script 12 with record 3 reads "0012 (record 3)".
  char text[48];
  if (name == "script") {
    // The record beside the id: inspect and dump-scenario show records, and the id with --game.
    if (d.record >= 0)
      std::snprintf(text, sizeof text,
                    language == Language::japanese ? "%04d (レコード %d)" : "%04d (record %d)",
                    static_cast<int>(d.script), static_cast<int>(d.record));
    else
      std::snprintf(text, sizeof text, "%04d", static_cast<int>(d.script));
    return text;
  }
  if (name == "mode") {
    // For a mode diagnostic, count carries the mode's code and not a quantity.
    const std::string_view mode = modeName(static_cast<ModeCode>(d.count));
    // The precision is needed because a string_view need not end in a NUL. A code of 10 is shown
    // as "(0x0A)" after the name.
    std::snprintf(text, sizeof text, "%.*s (0x%02X)", static_cast<int>(mode.size()), mode.data(),
                  static_cast<unsigned>(d.count));
    return text;
  }
  std::string unknown(1, '{');  // a name the catalogue misspelt stays visible
  unknown.append(name);
  unknown.push_back('}');
  return unknown;
}

// The template with every {name} replaced; arguments are inserted, never read as templates.
[[nodiscard]] std::string filled(std::string_view pattern, const Diagnostic& d, Language language) {
  // Each turn copies the text before a brace, adds the argument and cuts the pattern behind the
  // closing brace. In "script {script} is too long" the braces are at 7 and 14, so the name is the
  // 6 characters from 8 on.
  std::string text;
  while (!pattern.empty()) {
    const std::size_t open = pattern.find('{');
    // Without an opening brace close becomes npos as well, so the one test below covers both a
    // template with no placeholder left and a brace that is never closed. Either way the rest is
    // copied unchanged.
    const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) {
      text += pattern;
      break;
    }
    text += pattern.substr(0, open);
    text += argument(pattern.substr(open + 1, close - open - 1), d, language);
    pattern.remove_prefix(close + 1);
  }
  return text;
}

// Units are powers of 1024 with one decimal: 1023 gives "1023 bytes", 1536 gives "1.5 KiB" and
// 1,572,864 gives "1.5 MiB".
[[nodiscard]] std::string sizeText(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return text;
}

// Only 1 takes the singular; 0 reads as "0 pictures". It serves the English texts, as the Japanese
// ones need no plural form.
[[nodiscard]] std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "incomplete: 3 picture archives not read, 12 pictures past the 2047 ... left out".
[[nodiscard]] std::string missingText(const PartsMissing& missing, Language language) {
  // With every count at zero only the opening word would come back, so summaryLine asks
  // missing.any() first.
  const bool japanese = language == Language::japanese;
  std::string text = japanese ? "不完全: " : "incomplete: ";
  bool first = true;
  // Adds one item to the list, or nothing for a count of zero. The separator goes before every
  // item but the first one really written, so skipped items leave no stray commas.
  const auto part = [&](std::uint64_t n, std::string_view english, std::string_view japaneseText) {
    if (n == 0) return;
    if (!first) text += japanese ? ", " : ", ";
    first = false;
    text += filled(japanese ? japaneseText : english, {.count = n}, language);
  };
  part(
      missing.archivesNotRead,
      missing.archivesNotRead == 1 ? "{count} picture archive not read" : "{count} picture archives not read",
      "画像アーカイブ {count} 個を読み込めませんでした");
  part(missing.archivesDamaged,
       missing.archivesDamaged == 1 ? "{count} picture archive read only up to its damage"
                                    : "{count} picture archives read only up to their damage",
       "画像アーカイブ {count} 個は壊れた所までしか読めませんでした");
  part(missing.picturesLeftOut, "{count} pictures past the 2047 the image database holds left out",
       "2047 枚を超える画像 {count} 枚を入れていません");
  part(missing.picturesCut,
       missing.picturesCut == 1 ? "{count} picture cut at 64K" : "{count} pictures cut at 64K",
       "64K で切った画像 {count} 枚");
  part(missing.scriptsCut, missing.scriptsCut == 1 ? "{count} script cut short" : "{count} scripts cut short",
       "途中で切ったスクリプト {count} 本");
  return text;
}

}  // namespace

#ifdef _WIN32
namespace {

// The Windows error that says what an errno value of the C library says.
[[nodiscard]] DWORD windowsError(int error) {
  // The table is needed because FormatMessageW knows Windows error codes, not errno values. 0 is
  // Windows' code for success, which leaves it free to mean "no match" for a value that is not
  // listed.
  constexpr std::pair<int, DWORD> kErrors[] = {{ENOENT, ERROR_FILE_NOT_FOUND},
                                               {EACCES, ERROR_ACCESS_DENIED},
                                               {EEXIST, ERROR_FILE_EXISTS},
                                               {ENOTDIR, ERROR_DIRECTORY},
                                               {ENOSPC, ERROR_DISK_FULL},
                                               {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
                                               {EROFS, ERROR_WRITE_PROTECT},
                                               {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
                                               {EINVAL, ERROR_INVALID_PARAMETER},
                                               {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
                                               {EBUSY, ERROR_BUSY},
                                               {EIO, ERROR_GEN_FAILURE},
                                               {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
                                               {EXDEV, ERROR_NOT_SAME_DEVICE},
                                               {EPIPE, ERROR_BROKEN_PIPE},
                                               {EBADF, ERROR_INVALID_HANDLE}};
  for (const auto& [value, code] : kErrors)
    if (value == error) return code;
  return 0;
}

// The system's own Japanese words for error, when Windows has them: the C library's are English.
[[nodiscard]] std::optional<std::string> windowsReason(int error) {
  const DWORD code = windowsError(error);
  if (code == 0) return std::nullopt;
  wchar_t text[512];
  // IGNORE_INSERTS leaves marks such as %1 in the message alone, as no arguments are passed for
  // them. A length of 0 means failure, for instance when the Japanese messages are not installed,
  // and systemReason then falls back to strerror.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      code, MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), text,
                                      DWORD{std::size(text)}, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring_view words(text, length);
  // System messages end in a full stop and a line break, but the reason is placed inside a longer
  // line, so trailing breaks, blanks and both kinds of full stop are taken off.
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ' ||
                            words.back() == L'.' || words.back() == L'\u3002'))
    words.remove_suffix(1);
  // The first call only measures the UTF-8 text, the second writes it. The length is passed
  // explicitly, so no terminating NUL is counted or stored.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, words.data(), static_cast<int>(words.size()), nullptr, 0,
                                        nullptr, nullptr);
  std::string reason(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, words.data(), static_cast<int>(words.size()), reason.data(), bytes, nullptr,
                      nullptr);
  return visibleText(reason, TextEncoding::utf8);
}

}  // namespace
#endif

std::string systemReason(int error, Language language) {
  // 0 is no error number but the absence of one; strerror would describe it as a success, which
  // makes no sense as the reason for a failure.
  if (error == 0) return language == Language::japanese ? "原因不明" : "unknown reason";
#ifdef _WIN32
  if (language == Language::japanese)
    if (auto reason = windowsReason(error)) return *reason;
#else
  if (language == Language::japanese) {
    // newlocale gives a null locale when ja_JP.UTF-8 is not installed; the function then goes on
    // to strerror below. The program's own locale is not changed by this.
    if (const locale_t japanese = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ja_JP.UTF-8", locale_t{})) {
      // The string has to be copied before freelocale, because the pointer from strerror_l may
      // refer to the locale's own data.
      std::string reason = strerror_l(error, japanese);
      freelocale(japanese);
      return visibleText(reason, TextEncoding::utf8);
    }
  }
#endif
  // Reached for English, and for Japanese when the system has no Japanese text to give.
  return visibleText(std::strerror(error), TextEncoding::utf8);
}

// Matches exactly: "ja_JP" or "EN" gives nullopt, which leaves the caller to decide what an
// unknown name means.
std::optional<Language> languageNamed(std::string_view name) noexcept {
  if (name == "en") return Language::english;
  if (name == "ja") return Language::japanese;
  return std::nullopt;
}

// The first variable that is set and not empty decides alone, in the usual order of precedence for
// locales. With LC_ALL=C and LANG=ja_JP.UTF-8 the answer is English, because LANG is not looked at
// any more.
Language languageFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(variable);
    if (value != nullptr && *value != '\0')
      return std::string_view(value).starts_with("ja") ? Language::japanese : Language::english;
  }
  return Language::english;
}

// The codes raised to error here are the ones PartsMissing::add counts. The two lists have to stay
// the same: summaryLine takes the counted diagnostics out of the warnings because they were shown
// as errors.
Severity lineSeverity(DiagCode code) noexcept {
  switch (code) {
    case archiveUnreadable:
    case archiveNotRegular:
    case archiveDamaged:
    case catalogFull:
    case recordOver64K:
    case scriptCut:
      return Severity::error;
    default:
      return severityOf(code);
  }
}

void PartsMissing::add(const Diagnostic& diagnostic) noexcept {
  switch (diagnostic.code) {
    case archiveUnreadable:
    case archiveNotRegular:
      ++archivesNotRead;
      break;
    case archiveDamaged:
      ++archivesDamaged;
      break;
    case catalogFull:
      // One catalogFull diagnostic stands for many pictures, so its count is added; the other
      // cases count one item per diagnostic. With a count of 12, picturesLeftOut grows by 12 and
      // diagnostics by 1.
      picturesLeftOut += diagnostic.count;
      break;
    case recordOver64K:
      ++picturesCut;
      break;
    case scriptCut:
      ++scriptsCut;
      break;
    default:
      return;
  }
  // Reached only for the codes listed above, since default returns early. This total counts
  // diagnostics, not lost items, so that it can be set against the number of warnings.
  ++diagnostics;
}

std::string_view severityWord(Severity severity, Language language) noexcept {
  const bool japanese = language == Language::japanese;
  switch (severity) {
    case Severity::error:
      return japanese ? "エラー" : "error";
    case Severity::warning:
      return japanese ? "警告" : "warning";
    case Severity::note:
      break;
  }
  return japanese ? "注意" : "note";
}

// nullopt tells the caller that the catalogue has no line for this code, which is different from
// an empty text.
std::optional<std::string> diagnosticText(const Diagnostic& diagnostic, Language language) {
  for (const CatalogueRow& row : kCatalogue)
    if (row.code == diagnostic.code) return filled(inLanguage(row, language), diagnostic, language);
  return std::nullopt;
}

// Starts from the general wording and replaces it when kMore has a row for the code. Seven more of
// pictureNotFound read "and 7 more pictures not found"; for a code without a row it is "and 7 more
// warnings like these".
std::string moreText(DiagCode code, std::uint64_t more, Language language) {
  std::string_view pattern = kMoreOfAnyKind[language == Language::japanese ? 1 : 0];
  for (const CatalogueRow& row : kMore)
    if (row.code == code) pattern = inLanguage(row, language);
  return filled(pattern, {.code = code, .count = more}, language);
}

// The folder appears twice, as the place of the data and as the value to pass, both without a
// trailing separator: "/games/" is shown as "/games".
std::string gameFolderHint(std::string_view parent, Language language) {
  const std::string folder = shownPath(parent);
  return language == Language::japanese
             ? folder + " にはゲームのデータがあります; --game " + folder + " ではありませんか"
             : folder + " holds the game's data; did you mean --game " + folder + "?";
}

std::string statusText(const JobStatus& status, Language language) {
  const bool japanese = language == Language::japanese;
  // index counts from 0 and the text from 1, so index 0 of 120 reads "1/120". Only the script and
  // picture stages use it.
  const std::string counted = std::to_string(status.index + 1) + "/" + std::to_string(status.count);
  switch (status.stage) {
    case Stage::cataloguing:
      return japanese ? "画像アーカイブの目録を読んでいます" : "reading the picture archives";
    case Stage::extracting:
      return japanese ? "シナリオを展開しています" : "extracting the scenario";
    case Stage::script:
      return (japanese ? "シナリオ " : "scenario ") + counted;
    case Stage::scriptsDone:
      return japanese ? "シナリオの変換を終えました" : "scenario converted";
    case Stage::picture:
      return (japanese ? "画像 " : "picture ") + counted + " " + fromGame(status.picture);
    case Stage::writing: {
      const std::string_view file = status.database == Database::images ? kImageFileName : kScenarioFileName;
      return japanese ? std::string(file) + " を書き出しています" : "writing " + std::string(file);
    }
  }
  return {};
}

// Collects the databases written and those not written in two separate strings, then joins them
// with the missing parts and the warnings. A run that wrote the images but failed on the scenario
// gives "wrote ... (120 pictures, 1.5 MiB); qlrscn.pdb not written (see the error above)".
std::string summaryLine(const RunOutcome& outcome, const JobSettings& settings, Language language,
                        const SummaryFiles& files, const PartsMissing& missing) {
  const bool japanese = language == Language::japanese;
  struct Asked {
    // A reference into the caller's outcome, which outlives this local table.
    const DatabaseOutcome& outcome;
    std::string_view file;
    bool images;
  };
  std::array<Asked, 2> asked{
      {{outcome.images, kImageFileName, true}, {outcome.scenario, kScenarioFileName, false}}};
  // In the same order as asked, images first, since the loop uses one index for both. Any fileSet
  // other than the two "only" values asks for both databases, and one that was not asked for is
  // left out of the summary altogether.
  const bool wants[] = {settings.fileSet != kFileSetScenarioOnly, settings.fileSet != kFileSetImagesOnly};

  std::string written;
  std::string notWritten;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (!wants[i]) continue;
    const Asked& database = asked[i];
    if (database.outcome.written) {
      std::string item = shownPath(database.outcome.path) + " (";
      if (database.images) {
        item += japanese ? "画像 " + std::to_string(database.outcome.records) + " 枚, "
                         : plural(database.outcome.records, "picture", "pictures") + ", ";
        // The size is asked for only when the outcome says the database was written, and only for
        // the images; the scenario's item shows its script count alone.
        item += sizeText(files.size(database.outcome.path)) + ")";
      } else {
        item += japanese ? "スクリプト " + std::to_string(database.outcome.records) + " 本)"
                         : plural(database.outcome.records, "script", "scripts") + ")";
      }
      if (!written.empty()) written += japanese ? " と " : " and ";
      written += item;
      continue;
    }
    if (!notWritten.empty()) notWritten += "; ";
    notWritten += std::string(database.file) + (japanese ? " を作成しませんでした" : " not written");
    // The error lines above said why; the summary names the file only.
    if (database.outcome.failure)
      notWritten += japanese ? " (理由は上のエラーのとおり)" : " (see the error above)";
    // Works out where the database would have gone, to tell the user whether a file already there
    // is still the one from before.
    const std::string target = outputFilePath(settings.outputFolder, database.file);
    if (files.exists(target))
      notWritten += japanese ? "; 既存のファイルはそのままです" : "; existing file left unchanged";
  }

  std::string line = outcome.cancelled ? (japanese ? "中止しました" : "cancelled") : std::string();
  // Skips empty parts, so callers may pass text that turned out empty, as notWritten does when
  // nothing failed. The separator goes only between parts that are really there.
  const auto add = [&line](const std::string& part) {
    if (part.empty()) return;
    if (!line.empty()) line += "; ";
    line += part;
  };
  if (!written.empty()) add(japanese ? written + " を書き出しました" : "wrote " + written);
  // Missing parts describe what a written database lacks, so they are not mentioned when no
  // database was written.
  if (!written.empty() && missing.any()) add(missingText(missing, language));
  add(notWritten);
  // The job counts the parts left out as warnings; the command line tells them as errors.
  const std::uint64_t warnings =
      std::uint64_t(std::max(outcome.warnings, 0)) -
      std::min<std::uint64_t>(missing.diagnostics, std::uint64_t(std::max(outcome.warnings, 0)));
  // With 5 warnings of which 2 were counted as missing parts, 3 are left. The maximum turns a
  // negative count into 0 before it becomes unsigned, and the minimum keeps the subtraction from
  // wrapping round to a huge number when more diagnostics than warnings were counted.
  if (warnings > 0)
    add(japanese ? "警告 " + std::to_string(warnings) + " 件" : plural(warnings, "warning", "warnings"));
  return line;
}

std::string recordErrorText(RecordError error, Language language) {
  // The qualified name selects the function of the same name in the outer namespace, which holds
  // the English texts, instead of this one.
  if (language != Language::japanese) return std::string(vurovaz::recordErrorText(error));
  switch (error) {
    case RecordError::none:
      return "エラーはありません";
    case RecordError::truncated:
      return "レコードがヘッダかトークンの途中で終わっています";
    case RecordError::unknownMethod:
      return "圧縮方式が不明です";
    case RecordError::badHeader:
      return "データの位置がヘッダの中にあります";
    case RecordError::copyBeforePicture:
      return "コピーが絵の始まりより前に届いています";
    case RecordError::copyFromAhead:
      return "コピーの位置が前を指していません";
    case RecordError::tooMuchOutput:
      return "トークンが絵に収まるより多くを出します";
    case RecordError::tooLittleOutput:
      return "絵が埋まる前にトークンが終わっています";
    case RecordError::reservedToken:
      return "予約されたトークンがあります";
    case RecordError::trailingBytes:
      return "データの終わりの後にバイトがあります";
  }
  // Reached only for a value that matches no case above; "no error" has its own case, so an
  // unlisted value is not mistaken for success.
  return "不明なエラーです";
}

}  // namespace vurovaz::cli

/*
 * Registers the inspect subcommand, which lists a PDB file's header and records as an aligned
 * table in the session's language or as JSON. The callback loads the file first, then reads the
 * game's script ids if a folder was given and the database is a scenario, and only then prints, so
 * a failure in either step leaves no partial listing. Both output paths take the same view and the
 * same ids, and classify the records by the same kind tests, so a change to what a record means
 * belongs in both. The outcome goes back to the caller through the exit code reference.
 */
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/visible_text.h"
#include "command_line.h"
#include "commands.h"
#include "database_file.h"
#include "game_catalog.h"
#include "help_text.h"
#include "json_output.h"
#include "pdb/pdb_format.h"
#include "pdb/pdb_reader.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

// Four code characters; bytes outside printable ASCII as \xHH.
[[nodiscard]] std::string codeText(const std::array<char, 4>& code) {
  std::string out;
  for (const char c : code) {
    // The cast keeps bytes from 0x80 up positive where char is signed. Byte 0x83 then fails the
    // upper test and is written as \x83; 0x7F, a control character, is escaped too.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(c);
    } else {
      // Room for the backslash, the x, two hex digits and the terminator.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

// A Palm OS date (seconds since 1904-01-01 00:00) as "YYYY-MM-DD hh:mm:ss".
[[nodiscard]] std::string calendarText(std::uint32_t seconds) {
  using namespace std::chrono;
  // The sum lies before 1970 for small values, so the time point can be negative: 0 gives
  // 1904-01-01 00:00:00, and the largest 32-bit value gives 2040-02-06 06:28:15.
  const sys_seconds time = sys_days{year{1904} / January / 1} + std::chrono::seconds{seconds};
  // Rounding down, not toward zero, keeps the time of day from going negative before 1970. Value
  // 2082844799 is one second before the Unix epoch and becomes 1969-12-31 23:59:59; truncation
  // would put it on 1970-01-01.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  // The years run from 1904 to 2040, so the text has 19 characters with the space at index 10.
  // dateJson overwrites that position and depends on this layout.
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

// A Palm OS date shown with its raw value.
[[nodiscard]] std::string dateText(std::uint32_t seconds) {
  char raw[16];
  std::snprintf(raw, sizeof raw, "0x%08X", seconds);
  return std::string(raw) + " (" + calendarText(seconds) + ")";
}

// What each record of the two databases holds, in the numbering the other commands use.
// scriptIds: the game's script id of each scenario record by index, when --game gave them.
std::string recordMeaning(DatabaseKind kind, const PdbRecordView& record, std::size_t index,
                          const std::vector<std::int32_t>& scriptIds, const Session& session) {
  char text[64];
  // The decode table is tested before the general scenario case, since its record would otherwise
  // be shown as a script row. Numbers in the text are index + 1, so image record 0 reads "picture
  // 1".
  if (kind == DatabaseKind::image) {
    std::snprintf(text, sizeof text, session.japanese() ? "画像 %zu" : "picture %zu", index + 1);
  } else if (kind == DatabaseKind::scenario && record.uniqueId == pdb::kDecodeTableUniqueId) {
    std::snprintf(text, sizeof text, "%s", session.japanese() ? "デコード表" : "decode table");
  } else if (kind == DatabaseKind::scenario) {
    // The list is empty without --game and may be shorter than the record list, so the lookup is
    // bounded. With id 110 at index 3 the text is "script row 4 = script 0110".
    if (index < scriptIds.size())
      std::snprintf(text, sizeof text,
                    session.japanese() ? "スクリプト行 %zu = スクリプト%04d" : "script row %zu = script %04d",
                    index + 1, static_cast<int>(scriptIds[index]));
    else
      std::snprintf(text, sizeof text, session.japanese() ? "スクリプト行 %zu" : "script row %zu", index + 1);
  } else {
    // An unknown kind of database gets an empty text, which leaves the last column blank.
    text[0] = '\0';
  }
  return text;
}

// The header's labels, English and Japanese, in the order printDatabase prints them.
struct HeaderLabel {
  std::string_view english;
  std::string_view japanese;
};
// The values index kHeaderLabels, so a row added or moved here needs the same change there.
enum HeaderRow : std::size_t {
  kIs,
  kName,
  kType,
  kCreator,
  kAttributes,
  kVersion,
  kCreated,
  kModified,
  kBackedUp,
  kRecords
};
constexpr HeaderLabel kHeaderLabels[] = {
    {"this is", "種類"},       {"name", "名前"},         {"type", "タイプ"},
    {"creator", "作成者"},     {"attributes", "属性"},   {"version", "版"},
    {"created", "作成日時"},   {"modified", "更新日時"}, {"backed up", "バックアップ"},
    {"records", "レコード数"},
};

// "label:" padded to one column width, counted in display columns.
void printHeaderLine(const Session& session, HeaderRow row, const std::string& value) {
  // The width is taken over the labels of all rows, not just this one, so separate calls line
  // their values up.
  std::size_t width = 0;
  for (const HeaderLabel& label : kHeaderLabels)
    width = std::max(width, displayWidth(session.text(label.english, label.japanese)));
  const std::string label = session.text(kHeaderLabels[row].english, kHeaderLabels[row].japanese) + ":";
  // Values start at width + 2. In English the widest label is "attributes" with 10, so "type:"
  // gets 7 spaces and "attributes:" gets 1. The min keeps the unsigned subtraction from wrapping
  // and leaves at least one space.
  const std::size_t pad = width + 2 - std::min(width + 1, displayWidth(label));
  // An empty string with a field width prints just the spaces. A field width on the label itself
  // would count bytes, which differ from display columns in Japanese.
  std::printf("%s%*s%s\n", label.c_str(), static_cast<int>(pad), "", value.c_str());
}

void printDatabase(const PdbFileView& file, const std::vector<std::int32_t>& scriptIds,
                   const Session& session) {
  const DatabaseKind kind = databaseKind(file);
  char number[24];
  printHeaderLine(session, kIs, databaseDescription(file, session.language));
  // visibleText works on the name while it is still in cp932, so it has to come before the
  // conversion to UTF-8.
  printHeaderLine(session, kName, cp932ToUtf8(visibleText(file.name(), TextEncoding::cp932)));
  printHeaderLine(session, kType, codeText(file.type));
  printHeaderLine(session, kCreator, codeText(file.creator));
  std::snprintf(number, sizeof number, "0x%04X", file.attributes);
  printHeaderLine(session, kAttributes, number);
  printHeaderLine(session, kVersion, std::to_string(file.version));
  printHeaderLine(session, kCreated, dateText(file.creationDate));
  printHeaderLine(session, kModified, dateText(file.modificationDate));
  printHeaderLine(session, kBackedUp, dateText(file.backupDate));
  printHeaderLine(session, kRecords, std::to_string(file.records.size()));
  // Without records the output ends at the header, with no table head over nothing.
  if (file.records.empty()) return;
  // Other databases have no pictures or script rows to number, so the note is left out for them.
  if (kind != DatabaseKind::other)
    std::puts(session
                  .text("Records count from 0; picture numbers and script rows, as scripts use them, from 1.",
                        "レコードは 0 から、画像番号とスクリプト行はスクリプトと同じく 1 から数えます。")
                  .c_str());
  // The columns are as wide as their values or their heads, whichever is wider in the language.
  struct Column {
    std::string_view english;
    std::string_view japanese;
    // A minimum: the column grows when its head is wider.
    std::size_t valueWidth;
    bool right;  // numbers right-aligned, codes left
  };
  constexpr Column kColumns[] = {
      {"record", "レコード", 6, true}, {"offset", "オフセット", 10, false}, {"size", "サイズ", 10, true},
      {"attr", "属性", 5, false},      {"unique id", "固有 ID", 9, false},
  };
  // Text wider than the column is returned uncut, since the min stops the unsigned difference from
  // wrapping into a huge pad.
  const auto padded = [](const std::string& text, std::size_t width, bool right) {
    const std::string pad(width - std::min(width, displayWidth(text)), ' ');
    return right ? pad + text : text + pad;
  };
  std::string head;
  std::size_t widths[std::size(kColumns)];
  for (std::size_t c = 0; c < std::size(kColumns); ++c) {
    const std::string name = session.text(kColumns[c].english, kColumns[c].japanese);
    // The Japanese head of the record column takes eight terminal columns against six asked for by
    // the values, so the column becomes eight wide. The widths are kept for the rows below.
    widths[c] = std::max(kColumns[c].valueWidth, displayWidth(name));
    head += padded(name, widths[c], kColumns[c].right) + "  ";
  }
  std::printf("%s%s\n", head.c_str(), session.text("holds", "中身").c_str());
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    const PdbRecordView& record = file.records[i];
    char offset[16], attributes[8], uniqueId[16];
    std::snprintf(offset, sizeof offset, "0x%08X", record.offset);
    std::snprintf(attributes, sizeof attributes, "0x%02X", record.attributes);
    std::snprintf(uniqueId, sizeof uniqueId, "0x%06X", record.uniqueId);
    // The order must follow kColumns, because one index picks the value, its width and its
    // alignment.
    const std::string values[] = {std::to_string(i), offset, std::to_string(record.bytes.size()), attributes,
                                  uniqueId};
    std::string row;
    for (std::size_t c = 0; c < std::size(kColumns); ++c)
      row += padded(values[c], widths[c], kColumns[c].right) + "  ";
    std::printf("%s%s\n", row.c_str(), recordMeaning(kind, record, i, scriptIds, session).c_str());
  }
}

[[nodiscard]] const char* kindName(DatabaseKind kind) {
  // These names go into the JSON and stay the same in both languages. There is no default label,
  // so a compiler that checks switches can point out a kind added later.
  switch (kind) {
    case DatabaseKind::image:
      return "image";
    case DatabaseKind::scenario:
      return "scenario";
    case DatabaseKind::other:
      break;
  }
  return "other";
}

[[nodiscard]] Json dateJson(std::uint32_t seconds) {
  std::string iso = calendarText(seconds);
  // Turns the space between date and time into the ISO separator: "1904-01-01 00:00:00" becomes
  // "1904-01-01T00:00:00".
  iso[10] = 'T';
  return {{"raw", seconds}, {"utc", iso}};
}

[[nodiscard]] Json databaseJson(const std::string& path, const PdbFileView& file,
                                const std::vector<std::int32_t>& scriptIds) {
  // No session is passed in, so the keys and values do not vary with the language. Attributes,
  // offsets and unique ids are plain numbers here, where the table prints them in hex.
  const DatabaseKind kind = databaseKind(file);
  Json document = jsonDocument("inspect");
  document["file"] = jsonPath(path);
  document["kind"] = kindName(kind);
  document["name"] = jsonGameText(file.name());
  document["type"] = codeText(file.type);
  document["creator"] = codeText(file.creator);
  document["attributes"] = file.attributes;
  document["version"] = file.version;
  document["created"] = dateJson(file.creationDate);
  document["modified"] = dateJson(file.modificationDate);
  document["backed_up"] = dateJson(file.backupDate);
  Json records = Json::array();
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    const PdbRecordView& record = file.records[i];
    // "record" counts from 0 while "picture" and "script_row" below count from 1, matching the
    // table.
    Json row = {{"record", i},
                {"offset", record.offset},
                {"size", record.bytes.size()},
                {"attributes", record.attributes},
                {"unique_id", record.uniqueId}};
    if (kind == DatabaseKind::image) {
      row["picture"] = i + 1;
    } else if (kind == DatabaseKind::scenario && record.uniqueId == pdb::kDecodeTableUniqueId) {
      row["decode_table"] = true;
    } else if (kind == DatabaseKind::scenario) {
      row["script_row"] = i + 1;
      // The key is absent, not null, when no id is known for the record.
      if (i < scriptIds.size()) row["script_id"] = scriptIds[i];
    }
    records.push_back(std::move(row));
  }
  document["records"] = std::move(records);
  return document;
}

}  // namespace

void addInspectCommand(CLI::App& app, int& exitCode, const Session& session) {
  auto* command = app.add_subcommand("inspect", session.text("List the header and the records of a PDB file",
                                                             "PDB ファイルのヘッダとレコードを一覧する"));
  // The callback runs during parsing, after this function has returned, so the option values live
  // in shared pointers that the lambda copies. exitCode and session are held by reference and must
  // outlive the parse.
  auto path = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  auto game = std::make_shared<std::string>();
  command->add_option("file", *path, session.text("The database file", "データベースのファイル"))
      ->type_name("FILE")
      ->required();
  command->add_flag(
      "--json", *json,
      session.text("Print the header and the records as JSON", "ヘッダとレコードを JSON で出力する"));
  command
      ->add_option(
          "--game", *game,
          session.text("The game folder: scenario records are shown with the script ids warnings give",
                       "ゲームのフォルダ。シナリオのレコードに警告が示すスクリプト番号を添える"))
      ->type_name("DIR");
  command->footer(commandFooter(
      session,
      {session.text(kNumberingNote, kNumberingNoteJapanese),
       session.text("A warning's \"script 0110 (record 3)\" is record 3 of qlrscn.pdb; --game shows the id.",
                    "警告の「スクリプト0110 (レコード 3)」は qlrscn.pdb のレコード 3 です。--game "
                    "で番号も示します。")},
      {"vurovaz inspect qlrimg.pdb", "vurovaz inspect --json qlrscn.pdb",
       "vurovaz inspect qlrscn.pdb --game game"}));
  command->callback([path, json, game, &exitCode, &session] {
    DatabaseFile file(session.language);
    // No kind is demanded, unlike in preview, so a database that is neither images nor scenario
    // can be listed too.
    if (!file.load(*path, std::nullopt)) {
      exitCode = kExitFailure;
      return;
    }
    std::vector<std::int32_t> scriptIds;
    // For any other kind of database --game has no effect, and its folder is not read.
    if (!game->empty() && databaseKind(file.view()) == DatabaseKind::scenario) {
      auto ids = gameScriptIds(*game);
      if (!ids) {
        exitCode = kExitFailure;
        return;
      }
      scriptIds = std::move(*ids);
    }
    if (*json) {
      // Failed output also ends in a failure status, so a script reading the JSON can tell.
      exitCode =
          printJson(databaseJson(*path, file.view(), scriptIds), session.language) ? kExitOk : kExitFailure;
      return;
    }
    printDatabase(file.view(), scriptIds, session);
    exitCode = kExitOk;
  });
}

}  // namespace vurovaz::cli

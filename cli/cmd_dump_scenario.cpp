/*
 * Adds the "dump-scenario" subcommand, which lists the byte code of a scenario database as text or
 * JSON. runDump loads the database, gathers what it can from the optional image database and game
 * folder (a picture count, picture names, script ids) into ScenarioDumpOptions, and passes them to
 * dumpJson or to dumpScenarioDatabase. Both ways count damaged and unsure records in the same
 * ScenarioDump, from which the closing error lines and the exit status are made.
 */
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/visible_text.h"
#include "command_line.h"
#include "commands.h"
#include "database_file.h"
#include "game_catalog.h"
#include "help_text.h"
#include "json_output.h"
#include "pdb/pdb_format.h"
#include "scenario/bytecode_reader.h"
#include "scenario/script_format.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

// What the parser stores for one run. An empty images or game means that the option was not given,
// and runDump then skips that source.
struct DumpArguments {
  std::string database;
  // Affects the text listing alone; the JSON carries the bytes of every instruction regardless.
  bool raw = false;
  bool json = false;
  std::string images;
  std::string game;
};

// These words are the "kind" values of the JSON, so scripts that read it depend on their spelling.
[[nodiscard]] const char* kindName(OperandKind kind) {
  switch (kind) {
    case OperandKind::value:
      return "value";
    case OperandKind::selector:
      return "selector";
    case OperandKind::text:
      return "text";
    case OperandKind::picture:
      return "picture";
    case OperandKind::layer:
      return "layer";
    case OperandKind::scriptRow:
      return "script_row";
    case OperandKind::place:
      return "place";
    case OperandKind::weekday:
      return "weekday";
    // There is no default, which lets a compiler warn about a kind without a case. Such a kind
    // would be written as "spot" by the return below.
    case OperandKind::spot:
      break;
  }
  return "spot";
}

// One operand as a JSON object. A text operand carries its decoded text and no "value"; the others
// keep the raw value, with pictures and script rows also resolved to record indexes.
[[nodiscard]] Json operandJson(const Operand& operand, ByteSpan decodeTable, const PictureInfo& pictures) {
  Json json = {{"name", std::string(operand.name)}, {"kind", kindName(operand.kind)}};
  if (operand.kind == OperandKind::text) {
    json["text"] = jsonGameText(expandText(operand.text, decodeTable));
    return json;
  }
  json["value"] = operand.value;
  if (operand.kind == OperandKind::picture) {
    // The number shares its value with the fallback mark, so it is masked out first. Scripts count
    // pictures from 1 and 0 means none: a value of 14 gives picture 14 and image_record 13, while
    // 0 gives null for both instead of wrapping below zero.
    const std::uint32_t number = operand.value & script::kPictureNumberMask;
    json["picture"] = number == 0 ? Json(nullptr) : Json(number);
    json["image_record"] = number == 0 ? Json(nullptr) : Json(number - 1);
    json["fallback"] = (operand.value & script::kPictureFallbackMark) != 0;
    // Names are stored from index 0, so with 300 names picture 300 takes names[299] and picture
    // 301 gets no "picture_name".
    if (number != 0 && number <= pictures.names.size())
      json["picture_name"] = jsonGameText(pictures.names[number - 1]);
    // Written only if a picture count is known. A missing key therefore means "not checked", which
    // is different from false.
    if (number != 0 && pictures.count != 0) json["beyond_images"] = number > pictures.count;
  } else if (operand.kind == OperandKind::scriptRow) {
    // The same 1-based rule as for pictures: row 4 is record 3, and row 0 points to no record.
    json["script_row"] = operand.value == 0 ? Json(nullptr) : Json(operand.value);
    json["scenario_record"] = operand.value == 0 ? Json(nullptr) : Json(operand.value - 1);
  }
  return json;
}

// Every record with its instructions, as the text listing has them, for scripts.
[[nodiscard]] Json dumpJson(const std::string& path, const PdbFileView& file,
                            const ScenarioDumpOptions& options, std::size_t& damaged, std::size_t& unsure) {
  // The table is looked for before the records are read, because texts in records ahead of it need
  // it too. If several records carry its id, the first one decodes the texts. Without one the span
  // stays empty and "decode_table" is null.
  const auto table = std::ranges::find_if(
      file.records, [](const PdbRecordView& record) { return record.uniqueId == pdb::kDecodeTableUniqueId; });
  const ByteSpan decodeTable = table != file.records.end() ? table->bytes : ByteSpan{};
  Json document = jsonDocument("dump-scenario");
  document["file"] = jsonPath(path);
  document["decode_table"] =
      table != file.records.end() ? Json(std::distance(file.records.begin(), table)) : Json(nullptr);
  Json records = Json::array();
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    const PdbRecordView& record = file.records[i];
    Json row = {{"record", i}, {"unique_id", record.uniqueId}, {"size", record.bytes.size()}};
    // The table's record holds no instructions, so its row ends here, but it still takes up an
    // index in the count.
    if (record.uniqueId == pdb::kDecodeTableUniqueId) {
      row["decode_table"] = true;
      records.push_back(std::move(row));
      continue;
    }
    // The row follows from the position in the file alone, with the decode table counted like any
    // other record: record 3 is row 4.
    row["script_row"] = i + 1;
    // Ids are matched by record index; records past the end of the list, or all of them without
    // --game, have no "script_id".
    if (i < options.scriptIds.size()) row["script_id"] = options.scriptIds[i];
    const BytecodeListing listing = readBytecode(record.bytes);
    Json instructions = Json::array();
    for (const Instruction& instruction : listing.instructions) {
      std::string bytes;
      // subspan does no range check of its own: offset and length from readBytecode must lie
      // within the record.
      for (const std::uint8_t b : record.bytes.subspan(instruction.offset, instruction.length)) {
        // Two digits and the terminating null.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        bytes += hex;
      }
      Json operands = Json::array();
      for (const Operand& operand : instruction.operands)
        operands.push_back(operandJson(operand, decodeTable, options.pictures));
      instructions.push_back(
          {{"offset", instruction.offset},
           {"opcode", instruction.opcode},
           {"mnemonic", std::string(instruction.mnemonic)},
           {"bytes", bytes},
           {"operands", std::move(operands)},
           {"text", jsonGameText(describeInstruction(instruction, decodeTable, options.pictures))}});
    }
    row["instructions"] = std::move(instructions);
    // Independent of damage: a record can be both, and is then counted in damaged and in unsure.
    row["unsure"] = listing.gaveUp;
    if (listing.error != BytecodeError::none) {
      // The instructions read ahead of the error are kept in the row; "damage" says where and why
      // the reading stopped. An undamaged record has the key too, as null.
      row["damage"] = {{"offset", listing.errorOffset},
                       {"reason", std::string(bytecodeErrorText(listing.error))}};
      // The counters are added to, not reset, so the caller has to start them at zero.
      ++damaged;
    } else {
      row["damage"] = nullptr;
    }
    if (listing.gaveUp) ++unsure;
    records.push_back(std::move(row));
  }
  document["records"] = std::move(records);
  return document;
}

// What "(fallback name)" after a picture means, said once below a listing that shows it.
[[nodiscard]] std::string fallbackLegend(const Session& session) {
  return session.text(
      "(fallback name): the script names the picture without a \"１\" that the catalog's name has (after "
      "制服, or at the end of its second part); the picture was found by that form, and its number carries "
      "the fallback mark (8192 added).",
      "(fallback name): スクリプトは、目録の名前にある「１」（制服の後、または名前の後半の終わり）を"
      "付けずに絵を指しています。絵はその形で見つかり、番号には代わりの名前の印（8192）が足されています。");
}

// Fails at once if a database named on the command line cannot be loaded. Trouble with the game
// folder costs only names and ids: the listing is still printed, and the exit status does not
// depend on it.
[[nodiscard]] int runDump(const DumpArguments& arguments, const Session& session) {
  DatabaseFile scenario(session.language);
  if (!scenario.load(arguments.database, DatabaseKind::scenario, "dump-scenario")) return kExitFailure;
  ScenarioDumpOptions options;
  options.raw = arguments.raw;
  if (!arguments.images.empty()) {
    // Only the number of records is needed, so the image database is let go at the end of this
    // block; the scenario stays loaded because the listing reads from its bytes.
    DatabaseFile images(session.language);
    if (!images.load(arguments.images, DatabaseKind::image)) return kExitFailure;
    options.pictures.count = images.view().records.size();
  }
  if (!arguments.game.empty()) {
    GamePictures game = gamePictures(arguments.game, session.language);
    // Names are looked up by their position in the list, so an incomplete list is not used at all.
    // The script ids below are tried all the same.
    if (!game.complete) {
      session.error(session.text("the game's catalog could not be read whole; picture names are not shown",
                                 "ゲームの絵の一覧をすべては読めませんでした。絵の名前は示しません"));
    } else {
      // A count from --images comes first; without it the catalog's size is the limit that picture
      // numbers are checked against.
      if (options.pictures.count == 0) options.pictures.count = game.names.size();
      // If the image database has 298 records and the catalog 300 names, the note warns of it and
      // the names are used nevertheless.
      if (options.pictures.count != game.names.size())
        session.note(session.japanese()
                         ? "ゲームの絵は " + std::to_string(game.names.size()) + " 枚、画像データベースは " +
                               std::to_string(options.pictures.count) +
                               " 枚です。名前はほかの絵のものかもしれません"
                         : "the game's catalog has " + std::to_string(game.names.size()) +
                               " pictures, the image database " + std::to_string(options.pictures.count) +
                               ": the names may belong to other pictures");
      options.pictures.names = std::move(game.names);
    }
    // The ids warnings name scripts by, beside the records.
    if (auto ids = gameScriptIds(arguments.game)) options.scriptIds = std::move(*ids);
  }
  ScenarioDump dump;
  bool printed = true;
  if (arguments.json) {
    // dumpJson fills the counters of dump through its reference parameters, while dump.text stays
    // empty. Output that could not be printed makes the exit status a failure.
    printed = printJson(
        dumpJson(arguments.database, scenario.view(), options, dump.damagedRecords, dump.unsureRecords),
        Language::english);
  } else {
    dump = dumpScenarioDatabase(scenario.bytes(), options);
    std::fputs(cp932ToUtf8(dump.text).c_str(), stdout);  // the game's texts in it are made visible
    // The search runs on the text before its conversion from CP932; the marker is plain ASCII and
    // reads the same in both encodings. The legend belongs to the text listing, as the JSON has a
    // "fallback" key instead.
    if (dump.text.find(" (fallback name)") != std::string::npos) std::puts(fallbackLegend(session).c_str());
  }
  const std::string shownPath = visibleText(arguments.database, TextEncoding::utf8);
  const std::string damaged = std::to_string(dump.damagedRecords),
                    unsure = std::to_string(dump.unsureRecords);
  if (dump.damagedRecords > 0)
    session.error(shownPath + (session.japanese() ? ": 壊れたレコードが " + damaged + " 個あります"
                                                  : ": " + damaged + " damaged record(s)"));
  if (dump.unsureRecords > 0)
    session.error(shownPath + (session.japanese()
                                   ? ": 確かには読めないレコードが " + unsure + " 個あります"
                                   : ": " + unsure + " record(s) too ambiguous to read with certainty"));
  // Unsure records count like damaged ones: 0 damaged and 2 unsure still give kExitFailure.
  return dump.damagedRecords > 0 || dump.unsureRecords > 0 || !printed ? kExitFailure : kExitOk;
}

}  // namespace

// "vurovaz dump-scenario FILE": every record of a scenario database as readable text, texts in
// UTF-8. A damaged record is listed up to the damage and makes the exit status 1.
void addDumpScenarioCommand(CLI::App& app, int& exitCode, const Session& session) {
  auto* command =
      app.add_subcommand("dump-scenario", session.text("List the byte code of every record of qlrscn.pdb",
                                                       "qlrscn.pdb の各レコードのバイトコードを一覧する"));
  // Shared with the callback, since the parser writes into these fields after this function has
  // returned.
  auto arguments = std::make_shared<DumpArguments>();
  command
      ->add_option("file", arguments->database,
                   session.text("The scenario database file", "シナリオデータベースのファイル"))
      ->type_name("FILE")
      ->required();
  command->add_flag(
      "--raw", arguments->raw,
      session.text("Show each instruction's bytes in hexadecimal", "命令ごとのバイトを 16 進で示す"));
  command->add_flag("--json", arguments->json,
                    session.text("Print the records and their instructions as JSON",
                                 "レコードとその命令を JSON で出力する"));
  command
      ->add_option(
          "--images", arguments->images,
          session.text("The image database made with it: picture numbers are checked against its records",
                       "一緒に作った画像データベース。絵の番号がそのレコードにあるか確かめる"))
      ->type_name("FILE");
  command
      ->add_option(
          "--game", arguments->game,
          session.text("The game folder: picture numbers are shown with their names, records "
                       "with the script ids warnings give",
                       "ゲームのフォルダ。絵の番号に名前を、レコードに警告が示すスクリプト番号を添える"))
      ->type_name("DIR");
  command->footer(commandFooter(
      session,
      {session.text(
           "Picture numbers are the 1-based numbers scripts use; record indexes count from 0 (picture 14 "
           "is record 13).",
           "絵の番号はスクリプトが使う 1 からの番号、レコードの番号は 0 から数えます（絵 14 はレコード "
           "13）。"),
       session.text(
           "A warning's \"script 0110 (record 3)\" is record 3 here; --game shows the id 0110.",
           "警告の「スクリプト0110 (レコード 3)」はここのレコード 3 です。--game で番号 0110 も示します。"),
       session.text("\"(fallback name)\": the script names the picture without a \"１\" the catalog's name "
                    "has.",
                    "「(fallback name)」: スクリプトが目録の名前の「１」を付けずに絵を指しています。")},
      {"vurovaz dump-scenario qlrscn.pdb", "vurovaz dump-scenario qlrscn.pdb --images qlrimg.pdb --game game",
       "vurovaz dump-scenario --json qlrscn.pdb"}));
  // The pointer is copied, but exitCode and session are held by reference and must still exist
  // when the command line is parsed.
  command->callback([arguments, &exitCode, &session] { exitCode = runDump(*arguments, session); });
}

}  // namespace vurovaz::cli

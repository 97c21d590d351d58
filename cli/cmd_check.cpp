/*
 * Checks that an image database and a scenario database fit together and, given a game folder,
 * that their records equal those of a fresh conversion of it. runCheck loads both files and then
 * works in a fixed order: pictures first, because the script check needs their count, then the
 * scripts, the pair's dates and times, and last the game, which needs the facts gathered by the
 * first two. The checks share one CheckReport; if it is still empty at the end the pair has
 * passed. Notes are kept apart from problems and do not change the exit status. The result is
 * printed as text or as one JSON document.
 */
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/paths.h"
#include "base/visible_text.h"
#include "command_line.h"
#include "commands.h"
#include "database_file.h"
#include "diagnostic_text.h"
#include "game_catalog.h"
#include "help_text.h"
#include "image/catalog.h"
#include "image/convert_images.h"
#include "imaging/compress.h"
#include "imaging/record_reader.h"
#include "jobapi/job_context.h"
#include "jobapi/settings.h"
#include "json_output.h"
#include "path_text.h"
#include "pdb/pdb_format.h"
#include "scenario/bytecode_reader.h"
#include "scenario/convert_scenario.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "terminal_panel.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

namespace fs = std::filesystem;

// Filled by the command line parser and read by runCheck after parsing. An empty game means the
// pair is checked by itself, without a comparison.
struct CheckArguments {
  std::string images;
  std::string scenario;
  std::string game;
  bool json = false;
};

// Formats into a fixed buffer, so a result longer than 511 bytes is cut there. The values go
// through C varargs: each must match its conversion exactly, and a std::string has to be passed as
// c_str().
std::string format(const char* pattern, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// The largest record the handheld takes: the converter cuts a picture's record at this size.
constexpr std::size_t kRecordLimit = kType3SizeLimit;

// Problems of named kinds in the report's language, listed capped as convert's warnings are
// (kFloodLimit of a kind, then the count of the rest) and kept whole for --json.
struct CheckProblem {
  // Also the key by which shownLines groups and caps, so problems that should share one limit must
  // use the same word.
  std::string kind;  // a stable word for scripts: "picture-beyond", "empty-script", ...
  // Already in the report's language: add() keeps one of the two texts and drops the other.
  std::string text;
};

// Collects the problems of one run in the order found. Nothing is removed again, so whether
// problems() is empty decides between success and failure.
class CheckReport {
 public:
  explicit CheckReport(Language language) : language_(language) {}

  [[nodiscard]] Language language() const noexcept { return language_; }
  // Callers build both texts before the call, so the arguments of both format() calls are
  // evaluated whichever language is kept. Values that are valid in just one case must be guarded
  // outside.
  [[nodiscard]] std::string say(std::string english, std::string japanese) const {
    return language_ == Language::japanese ? std::move(japanese) : std::move(english);
  }
  void add(std::string kind, std::string english, std::string japanese) {
    problems_.push_back({std::move(kind), say(std::move(english), std::move(japanese))});
  }
  [[nodiscard]] const std::vector<CheckProblem>& problems() const noexcept { return problems_; }

  // In the order found, at most kFloodLimit of a kind; a kind cut short ends with the count of
  // the rest.
  [[nodiscard]] std::vector<std::string> shownLines() const {
    // A vector of pairs rather than a map keeps the kinds in the order they first appeared, which
    // is the order of the closing counts.
    std::vector<std::pair<std::string, std::uint64_t>> seen;
    std::vector<std::string> lines;
    // Finds the counter of a kind, adding it at 0 when new. The reference points into seen and a
    // later emplace_back may move the elements, so it must be used at once and not kept.
    const auto countOf = [&seen](const std::string& kind) -> std::uint64_t& {
      for (auto& [name, count] : seen)
        if (name == kind) return count;
      return seen.emplace_back(kind, 0).second;
    };
    // The count goes up before the comparison, so problem number kFloodLimit of a kind is still
    // listed and the next one is not. Counting goes on past the limit because the remainder is
    // needed below.
    for (const CheckProblem& problem : problems_)
      if (++countOf(problem.kind) <= kFloodLimit) lines.push_back(problem.text);
    // The counts of the rest come after the problem lines of all kinds, not directly after the
    // lines of their own kind; that is why they name the kind in brackets.
    for (const auto& [kind, count] : seen)
      if (count > kFloodLimit) {
        // For a kind with kFloodLimit + 3 problems this is 3. The test above keeps the unsigned
        // subtraction from wrapping.
        const std::uint64_t more = count - kFloodLimit;
        lines.push_back(say(
            format("and %llu more like these (%s)", static_cast<unsigned long long>(more), kind.c_str()),
            format("ほかに同様の問題が %llu 件 (%s)", static_cast<unsigned long long>(more), kind.c_str())));
      }
    return lines;
  }

 private:
  Language language_;
  std::vector<CheckProblem> problems_;
};

// Records count from 0 and pictures from 1, so record 0 is picture 1. Messages give both, as
// scripts name pictures by number while the file is indexed by record.
std::string imageRecord(std::size_t r, const CheckReport& report) {
  return report.say(format("image record %zu = picture %zu", r, r + 1),
                    format("画像レコード %zu = 画像 %zu", r, r + 1));
}
// The same shift by one as for pictures: record 0 holds script row 1.
std::string scriptRecord(std::size_t r, const CheckReport& report) {
  return report.say(format("scenario record %zu = script row %zu", r, r + 1),
                    format("シナリオレコード %zu = スクリプト行 %zu", r, r + 1));
}

// What later steps need from the image database. While modeKnown is false, mode, width and height
// are placeholders; that happens when there is no record with bytes in it.
struct ImageFacts {
  std::size_t pictures = 0;
  bool modeKnown = false;
  ModeCode mode = 0;
  int width = 0, height = 0;
};

// Goes through the records once, reporting size, decoding and mode problems, and takes mode and
// dimensions from the first record that is not empty. A bad record does not stop the loop, so one
// run reports on the whole file.
ImageFacts checkImages(const PdbFileView& file, CheckReport& report) {
  ImageFacts facts;
  facts.pictures = file.records.size();
  // Set at the first record whose mode differs, so a database with many such records gives one
  // mixed-modes problem instead of one per record.
  bool mixed = false;
  for (std::size_t r = 0; r < file.records.size(); ++r) {
    const ByteSpan bytes = file.records[r].bytes;
    const std::string record = imageRecord(r, report);
    // There is no skip here: the record is still decoded below and can be reported a second time
    // for another reason.
    if (bytes.size() > kRecordLimit)
      report.add("record-too-large",
                 record + format(": %zu bytes, more than the %zu the handheld holds in a record",
                                 bytes.size(), kRecordLimit),
                 record + format(": %zu バイト; 携帯機のレコードの上限 %zu バイトを超えています",
                                 bytes.size(), kRecordLimit));
    DecodedPicture picture;
    const RecordError error = readImageRecord(bytes, picture);
    // Size alone does not prove a cut, since a whole picture may happen to have exactly this
    // length. It is called cut when it has the limit's size and also fails to decode; other
    // failures are reported as damage.
    if (bytes.size() == kType3SizeLimit && error != RecordError::none) {
      report.add(
          "picture-cut",
          record +
              ": cut at 65534 bytes by the converter's 64K limit; the handheld shows only its first rows",
          record + ": 64K の上限で 65534 バイトに切られています; 携帯機には上の方の行しか表示されません");
    } else if (error != RecordError::none) {
      report.add("picture-damaged", record + ": " + recordErrorText(error, Language::english),
                 record + ": " + recordErrorText(error, Language::japanese));
    }
    // An empty record has no format byte, so it must neither settle the database's mode nor be
    // compared with it.
    if (bytes.empty()) continue;
    // The format byte is the mode code + 3; every record of a database has the same.
    const ModeCode mode = ModeCode(picture.format) - 3;
    if (!facts.modeKnown) {
      // Four-bit grey packs two pixels into a byte, the other depths count one per byte before the
      // division by unit. For example 160 bytes of four-bit grey with unit 1 are 320 pixels, and
      // 320 bytes of another depth with unit 2 are 160.
      const int perByte = (picture.format & kModeDepthMask) == kModeGrey4 ? 2 : 1;
      // This assigns the whole struct, so the picture count set at the top has to be handed back
      // in or it would be lost.
      facts = {facts.pictures, true, mode, picture.widthBytes * perByte / picture.unit, picture.height};
    } else if (mode != facts.mode && !mixed) {
      mixed = true;
      // Shows the format bytes as they stand in the file, this record's first; adding 3 turns the
      // stored mode back into the first record's byte.
      const std::string formats =
          format(" 0x%02X / 0x%02X", unsigned(picture.format), unsigned(facts.mode + 3));
      report.add("mixed-modes", record + ": format" + formats + ": the first record's mode differs",
                 record + ": 形式" + formats + ": 最初のレコードとモードが違います");
    }
  }
  return facts;
}

// What the script check learns beyond the problems it reports. It feeds the summary line, the note
// on empty scripts, the JSON document and the comparison with the game.
struct ScenarioFacts {
  // Record indexes from 0, in ascending order.
  std::vector<std::size_t> emptyRecords;  // script records with nothing in them
  // The decode table is not counted when the last record is one, so this is also the highest valid
  // script row.
  std::size_t scripts = 0;
  // Counts operands, not distinct pictures: a picture named three times adds 3. Operands with
  // picture number 0 are left out.
  std::size_t pictureUses = 0;
  // Stays 0 when no script names a picture. It may be larger than the number of pictures in the
  // database, as it is updated before the range is checked.
  std::size_t highestPicture = 0;
};

// Checks the operands that refer to a picture or a script row against the sizes of the two
// databases; operands of other kinds are passed over. Both numbers count from 1, so a value equal
// to the size is the last valid one: with 100 pictures, number 100 is record 99 and number 101 is
// reported as record 100.
void checkInstruction(const Instruction& instruction, std::size_t record, std::size_t pictures,
                      std::size_t scripts, ScenarioFacts& facts, CheckReport& report) {
  for (const Operand& operand : instruction.operands) {
    const std::string at = scriptRecord(record, report) + format(", offset 0x%04zX: ", instruction.offset);
    if (operand.kind == OperandKind::picture) {
      // The operand holds more than the number, so the other bits are masked off before it is
      // compared with the picture count.
      const std::size_t number = operand.value & script::kPictureNumberMask;
      if (number == 0) continue;  // no picture: the name was not found when converting
      ++facts.pictureUses;
      facts.highestPicture = std::max(facts.highestPicture, number);
      if (number > pictures)
        report.add("picture-beyond",
                   at + format("picture %zu (record %zu) lies beyond the image database's %zu pictures",
                               number, number - 1, pictures),
                   at + format("画像 %zu (レコード %zu) は画像データベースの %zu 枚の外です", number,
                               number - 1, pictures));
    } else if (operand.kind == OperandKind::scriptRow && operand.value > scripts) {
      report.add("script-row-beyond",
                 at + format("script row %u lies beyond the %zu scripts", operand.value, scripts),
                 at + format("スクリプト行 %u は %zu 本のスクリプトの外です", operand.value, scripts));
    }
  }
}

// A script record with nothing in it: no byte, or the two zero bytes an empty script is stored as.
[[nodiscard]] bool isEmptyScript(ByteSpan bytes) {
  // all_of is true for an empty range, which covers the record without bytes; one or two zero
  // bytes count as empty too. Three zero bytes do not, and go to the bytecode reader.
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }) && bytes.size() <= 2;
}

// Needs the picture count from checkImages to judge the picture operands. It looks at the decode
// table first, then at the records one by one, and at the end decides whether the empty scripts it
// met are a problem.
ScenarioFacts checkScenario(const PdbFileView& file, std::size_t pictures, CheckReport& report) {
  ScenarioFacts facts;
  // The table is recognised by its unique id and only in the last place. The test for an empty
  // file has to come first, because back() needs at least one record.
  const bool hasTable = !file.records.empty() && file.records.back().uniqueId == pdb::kDecodeTableUniqueId;
  // With 41 records of which the last is the table there are 40 scripts, records 0 to 39. Without
  // a table the last record is treated as a script like the others.
  facts.scripts = hasTable ? file.records.size() - 1 : file.records.size();
  if (!hasTable) {
    report.add("decode-table",
               "scenario: the last record is not the decode table; the handheld cannot show the texts",
               "シナリオ: 最後のレコードがデコード表ではありません; 携帯機はテキストを表示できません");
  } else {
    // The buffer starts at kDecodeTableBytes and is then cut to the length buildDecodeTable
    // returns, so unused room at the end does not take part in the comparison.
    std::vector<std::uint8_t> table(kDecodeTableBytes);
    table.resize(buildDecodeTable(table));
    const ByteSpan stored = file.records.back().bytes;
    // With both ends given, std::equal also fails when the lengths differ, so a shortened table is
    // reported as well.
    if (!std::equal(stored.begin(), stored.end(), table.begin(), table.end()))
      report.add("decode-table",
                 format("scenario record %zu: the decode table differs from the one the converter writes",
                        file.records.size() - 1),
                 format("シナリオレコード %zu: デコード表が変換で書く物と違います", file.records.size() - 1));
  }
  // Runs over the decode table too, since the size limit holds for it as for the scripts; the
  // checks after the size do not apply to it and are skipped.
  for (std::size_t r = 0; r < file.records.size(); ++r) {
    const PdbRecordView& record = file.records[r];
    if (record.bytes.size() > kRecordLimit)
      report.add(
          "record-too-large",
          scriptRecord(r, report) + format(": %zu bytes, more than the %zu the handheld holds in a record",
                                           record.bytes.size(), kRecordLimit),
          scriptRecord(r, report) + format(": %zu バイト; 携帯機のレコードの上限 %zu バイトを超えています",
                                           record.bytes.size(), kRecordLimit));
    if (r >= facts.scripts) continue;
    // Script ids must run without gaps from kFirstRecordUniqueId in record order: record 5 has to
    // carry the first id plus 5. A jump looks for that id, so a script with another one would not
    // be found.
    if (record.uniqueId != pdb::kFirstRecordUniqueId + r)
      report.add("unique-id",
                 scriptRecord(r, report) + format(": unique id 0x%06X, where jumps expect 0x%06zX",
                                                  unsigned(record.uniqueId), pdb::kFirstRecordUniqueId + r),
                 scriptRecord(r, report) + format(": ユニーク ID 0x%06X; ジャンプは 0x%06zX を求めます",
                                                  unsigned(record.uniqueId), pdb::kFirstRecordUniqueId + r));
    if (isEmptyScript(record.bytes)) {
      // Only remembered here. Whether an empty script is a problem depends on how many there are,
      // which is known after the loop.
      facts.emptyRecords.push_back(r);
      continue;
    }
    const BytecodeListing listing = readBytecode(record.bytes);
    if (listing.gaveUp)
      report.add("script-unsure", scriptRecord(r, report) + ": too ambiguous to read with certainty",
                 scriptRecord(r, report) + ": あいまいで確実には読めません");
    // An error does not end the work on this record: the instructions in the listing are still
    // checked below, so a damaged script can also yield range problems.
    if (listing.error != BytecodeError::none) {
      const std::string at = scriptRecord(r, report) + format(", offset 0x%04zX: ", listing.errorOffset);
      report.add("script-damaged", at + std::string(bytecodeErrorText(listing.error)),
                 at + std::string(bytecodeErrorText(listing.error)));
    }
    for (const Instruction& instruction : listing.instructions)
      checkInstruction(instruction, r, pictures, facts.scripts, facts, report);
  }
  // A game may hold an empty script, but not only empty ones: a scenario of which nothing is left
  // is a damaged archive's.
  if (hasTable && facts.scripts == 0)
    report.add("no-scripts", "scenario: no script record, only the decode table",
               "シナリオ: スクリプトのレコードがなく、デコード表だけです");
  // Empty scripts become problems when there is no other kind, and then each is reported. If at
  // least one script has content, runCheck may mention the empty ones in a note instead.
  if (facts.scripts > 0 && facts.emptyRecords.size() == facts.scripts)
    for (const std::size_t r : facts.emptyRecords)
      report.add("empty-script", scriptRecord(r, report) + ": empty, as every script record is",
                 scriptRecord(r, report) + ": 空です (全てのスクリプトレコードが空です)");
  return facts;
}

// The empty script records of a scenario that has others too: a game may have empty scripts,
// which only --game tells apart from lost ones.
[[nodiscard]] std::string emptyScriptsNote(const ScenarioFacts& facts, const CheckReport& report) {
  // Lists at most five record indexes, then an ellipsis: empty records 0, 4, 7, 9, 12 and 20 give
  // "0, 4, 7, 9, 12, ...". The count in the message is still the full 6.
  std::string records;
  for (std::size_t i = 0; i < std::min<std::size_t>(facts.emptyRecords.size(), 5); ++i)
    records += (i == 0 ? "" : ", ") + std::to_string(facts.emptyRecords[i]);
  if (facts.emptyRecords.size() > 5) records += ", ...";
  const std::size_t n = facts.emptyRecords.size();
  return report.say(
      format(
          "%zu script record%s empty (record%s %s): the game's script%s empty, or lost; --game tells which",
          n, n == 1 ? " is" : "s are", n == 1 ? "" : "s", records.c_str(), n == 1 ? " is" : "s are"),
      format("スクリプトレコード %zu 個が空です (レコード %s): ゲームのスクリプトが空なのか失われたのかは "
             "--game "
             "で分かります",
             n, records.c_str()));
}

// What the two files tell of the run that wrote them: the converter writes the same dates into
// both headers, and a run writes qlrscn.pdb before qlrimg.pdb.
void checkPair(const CheckArguments& arguments, const PdbFileView& images, const PdbFileView& scenario,
               CheckReport& report, std::vector<std::string>& notes) {
  // Differing header dates are a problem and make the check fail. The file times further down give
  // no more than a note, as they can change without the contents changing, for instance when a
  // file is copied.
  if (images.creationDate != scenario.creationDate || images.modificationDate != scenario.modificationDate)
    report.add(
        "mixed-pair",
        format("the headers' dates differ (created 0x%08X and 0x%08X, modified 0x%08X and 0x%08X): the "
               "two files were not written by one run",
               images.creationDate, scenario.creationDate, images.modificationDate,
               scenario.modificationDate),
        format("ヘッダの日付が違います (作成 0x%08X と 0x%08X, 更新 0x%08X と 0x%08X): 二つのファイルは一度の"
               "変換で書かれた物ではありません",
               images.creationDate, scenario.creationDate, images.modificationDate,
               scenario.modificationDate));
  // The error_code overloads do not throw on a file system error. If a time cannot be read the
  // note is skipped, and the result of the date comparison above stands.
  std::error_code error;
  const auto imagesTime = fs::last_write_time(pathFromText(arguments.images), error);
  if (error) return;
  const auto scenarioTime = fs::last_write_time(pathFromText(arguments.scenario), error);
  if (error) return;
  // Positive when the scenario file is the newer one; the normal order gives zero or less. The
  // cast drops the fraction, so 2.9 seconds become 2 and pass, while 3.1 become 3 and give the
  // note.
  const auto later = std::chrono::duration_cast<std::chrono::seconds>(scenarioTime - imagesTime).count();
  if (later > 2)
    notes.push_back(report.say(
        format(
            "qlrscn.pdb was written %lld s after qlrimg.pdb, where a run writes it first: the pair may come "
            "from two runs (a later --files scenario gives the same scripts only for the same game)",
            static_cast<long long>(later)),
        format(
            "qlrscn.pdb は qlrimg.pdb の %lld 秒後に書かれています (変換では先に書きます): 別々の変換の組かも"
            "しれません",
            static_cast<long long>(later))));
}

// Keeps the messages of a conversion run for the report instead of showing them.
class CollectingPanel final : public ConverterPanel {
 public:
  // The overrides print nothing, so the trial conversion cannot mix its progress or warnings into
  // the report or the JSON on stdout.
  void setStatusText(std::string_view) override {}
  void showMessage(std::string_view) override { ++messages; }
  void showProgress(int, std::string_view) override {}
  void showWarning(std::string_view, std::string_view) override {}
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}
  int messages = 0;
};

// A fresh folder of its own, removed with everything in it.
class TempFolder {
 public:
  // Leaves path_ empty when no folder could be made, so the caller has to test path() before using
  // it.
  TempFolder() {
#ifdef _WIN32
    // No mkdtemp on Windows: random names until one is a folder made here.
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::random_device random;
    // Ends as soon as a folder is made or the file system reports an error, and after 100 names at
    // the latest.
    for (int attempt = 0; attempt < 100 && !error && path_.empty(); ++attempt) {
      const fs::path candidate = base / ("vurovaz-check-" + std::to_string(random()));
      // create_directory returns false without an error when the folder already exists. Taking the
      // name only on true matters because the destructor deletes the folder with its contents.
      if (fs::create_directory(candidate, error)) path_ = candidate;
    }
#else
    // mkdtemp replaces the six X in place and creates the folder in the same step, so it needs a
    // writable string and the name is known only after the call.
    std::string pattern = textFromPath(fs::temp_directory_path() / "vurovaz-check-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
  }
  // Uses the error_code overload because a destructor must not throw; what cannot be removed is
  // left behind without a message.
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, possibly while the other object is still
  // using it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The records of the two files that differ, as one phrase: "records 3, 7 and 2 more".
std::string differingRecords(const PdbFileView& given, const PdbFileView& fresh, const CheckReport& report) {
  // Compares the record bytes index by index; header dates and unique ids are not looked at. A
  // record that exists in just one of the files counts as differing.
  std::vector<std::size_t> differ;
  for (std::size_t r = 0; r < std::max(given.records.size(), fresh.records.size()); ++r) {
    // Decided before the bytes are touched: the loop runs to the longer file's count, so indexing
    // the shorter one without this test would go out of range.
    const bool both = r < given.records.size() && r < fresh.records.size();
    if (!both || !std::equal(given.records[r].bytes.begin(), given.records[r].bytes.end(),
                             fresh.records[r].bytes.begin(), fresh.records[r].bytes.end()))
      differ.push_back(r);
  }
  if (differ.empty())
    return given.records.size() == fresh.records.size() ? "" : report.say("the header", "ヘッダ");
  std::string text = report.say(differ.size() == 1 ? "record" : "records", "レコード");
  // Names the first five and counts the others: seven differing records 0 to 6 give "records 0, 1,
  // 2, 3, 4 and 2 more".
  for (std::size_t i = 0; i < std::min<std::size_t>(differ.size(), 5); ++i)
    text += (i == 0 ? " " : ", ") + std::to_string(differ[i]);
  if (differ.size() > 5)
    text += report.say(" and " + std::to_string(differ.size() - 5) + " more",
                       " ほか " + std::to_string(differ.size() - 5) + " 個");
  return text;
}

// The pictures and scripts of the game's catalog that the pair lacks, each by name.
void checkMissing(const GamePictures& pictures, const std::vector<std::int32_t>* scriptIds,
                  const ImageFacts& imageFacts, const ScenarioFacts& scenarioFacts, CheckReport& report) {
  // Databases follow the catalog's order, so what is lacking is taken to be the tail. With 120
  // pictures in the game and 118 in the database, i is 118 and 119, reported as pictures 119 and
  // 120. A difference in the middle is left to the record comparison.
  for (std::size_t i = imageFacts.pictures; i < pictures.names.size(); ++i) {
    const std::string name = cp932ToUtf8(visibleText(pictures.names[i], TextEncoding::cp932));
    report.add(
        "picture-missing",
        format("picture %zu (record %zu) of the game, %s, is missing from the image database", i + 1, i,
               name.c_str()),
        format("ゲームの画像 %zu (レコード %zu) %s が画像データベースにありません", i + 1, i, name.c_str()));
  }
  if (imageFacts.pictures > pictures.names.size())
    report.add(
        "picture-extra",
        format("the image database has %zu pictures, the game's catalog %zu: not made from this game",
               imageFacts.pictures, pictures.names.size()),
        format("画像データベースには %zu 枚、ゲームの目録には %zu 枚: このゲームから作った物ではありません",
               imageFacts.pictures, pictures.names.size()));
  if (pictures.leftOut > 0)
    report.add(
        "pictures-past-limit",
        format("the game has %llu pictures past the 2047 an image database holds; they are missing from it",
               static_cast<unsigned long long>(pictures.leftOut)),
        format("ゲームには画像データベースに入る 2047 枚を超える画像が %llu 枚あり、それらは入っていません",
               static_cast<unsigned long long>(pictures.leftOut)));
  // Null means that the scenario archive could not be read, which the caller has already reported.
  // The picture checks above do not depend on it.
  if (scriptIds == nullptr) return;
  // The same tail rule as for pictures: row is the record index here, and the message adds 1 for
  // the script row.
  for (std::size_t row = scenarioFacts.scripts; row < scriptIds->size(); ++row)
    report.add("script-missing",
               format("script %04d (row %zu, record %zu) of the game is missing from the scenario database",
                      static_cast<int>((*scriptIds)[row]), row + 1, row),
               format("ゲームのスクリプト %04d (行 %zu, レコード %zu) がシナリオデータベースにありません",
                      static_cast<int>((*scriptIds)[row]), row + 1, row));
  // At most one of this and the loop above applies, as the database has either fewer scripts than
  // the game or more.
  if (scenarioFacts.scripts > scriptIds->size())
    report.add(
        "script-extra",
        format("the scenario database has %zu scripts, the game %zu: not made from this game",
               scenarioFacts.scripts, scriptIds->size()),
        format("シナリオデータベースには %zu 本、ゲームには %zu 本: このゲームから作った物ではありません",
               scenarioFacts.scripts, scriptIds->size()));
}

// Converts the game afresh in the image database's mode and compares both databases with it.
// A game of more than 2047 pictures is compared with its first 2047, as convert writes them.
void checkAgainstGame(const std::string& gameFolder, const DatabaseFile& images, const DatabaseFile& scenario,
                      const ImageFacts& imageFacts, const ScenarioFacts& scenarioFacts, CheckReport& report) {
  // Compares in two stages: first the counts, which let missing pictures and scripts be named,
  // then the bytes of a fresh conversion in a temporary folder.
  const GamePictures pictures = gamePictures(gameFolder);
  const std::string game = visibleText(gameFolder, TextEncoding::utf8);
  // An incomplete list would make pictures look extra or missing that are not, so nothing further
  // is compared.
  if (!pictures.complete) {
    report.add("game-unreadable", "the game " + game + ": its picture archives could not all be read",
               "ゲーム " + game + ": 画像アーカイブを全部は読めませんでした");
    return;
  }
  // Unlike unreadable pictures this does not end the comparison: the picture names are still
  // checked and the conversion is still tried.
  const auto scriptIds = gameScriptIds(gameFolder);
  if (!scriptIds)
    report.add("game-unreadable", "the game " + game + ": its scenario archive could not be read",
               "ゲーム " + game + ": シナリオアーカイブを読めませんでした");
  checkMissing(pictures, scriptIds ? &*scriptIds : nullptr, imageFacts, scenarioFacts, report);
  // Lives until this function returns, so the fresh files exist for the comparison and are removed
  // on every return path after this point.
  TempFolder temp;
  if (temp.path().empty()) {
    report.add("game-unreadable", "cannot make a temporary folder to convert the game into",
               "ゲームを変換する一時フォルダを作れません");
    return;
  }
  JobSettings settings;
  settings.gameFolder = gameFolder;
  addTrailingSeparator(settings.gameFolder, kPathEncoding);
  settings.outputFolder = textFromPath(temp.path());
  // The fresh run must use the mode of the given images, since the picture bytes depend on it;
  // another mode would make an unchanged database look foreign.
  settings.modeCode = imageFacts.modeKnown ? imageFacts.mode : kDefaultModeCode;
  CollectingPanel panel;
  // Stays 0 for the whole run: this conversion has no way to be cancelled from here.
  const std::atomic<int> noCancel{0};
  JobContext context(settings, panel, noCancel);
  // Filled once and used by both conversions, so it must be freed after the second. The results
  // are not looked at here: a failed conversion shows when its file is absent or does not load
  // below.
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  (void)convertScenario(context, catalog, 1000, 0);
  (void)convertImages(context, catalog, 1000, 0);
  (void)freeCatalog(catalog);

  // Holds references, so the loaded databases are not copied. The flag picks the wording, and adds
  // the mode to the message for the images.
  const struct {
    const DatabaseFile& given;
    const char* file;
    bool images;
  } pairs[] = {{scenario, "qlrscn.pdb", false}, {images, "qlrimg.pdb", true}};
  for (const auto& pair : pairs) {
    const std::string what = pair.images ? report.say("image database", "画像データベース")
                                         : report.say("scenario database", "シナリオデータベース");
    DatabaseFile fresh;
    // Failure for one database is reported and the loop goes on, so the other is still compared.
    if (!fs::exists(temp.path() / pair.file) ||
        !fresh.load(textFromPath(temp.path() / pair.file), std::nullopt)) {
      report.add("game-unreadable", "the game could not be converted to compare the " + what,
                 what + "と比べるためのゲームの変換ができませんでした");
      continue;
    }
    const std::string differ = differingRecords(pair.given.view(), fresh.view(), report);
    if (differ.empty()) continue;
    const std::string mode = std::string(modeName(settings.modeCode));
    report.add("not-from-game",
               "the " + what + " was not made from this game" + (pair.images ? " in mode " + mode : "") +
                   ": " + differ + " differ from a fresh conversion",
               what + "はこのゲームを" + (pair.images ? "モード " + mode + " で" : "") +
                   "変換した物ではありません: " + differ + "が新しい変換と違います");
  }
}

[[nodiscard]] std::string imagesLine(const CheckArguments& arguments, const ImageFacts& facts,
                                     std::size_t bytes, const CheckReport& report) {
  const std::string path = visibleText(arguments.images, TextEncoding::utf8);
  // The case without pictures needs its own text: pictures - 1 is unsigned and would wrap to a
  // huge number. As the conditional evaluates just the chosen branch, the subtraction is not made
  // then.
  std::string line =
      facts.pictures == 0
          ? report.say(format("%s: the image database, no pictures, %zu bytes", path.c_str(), bytes),
                       format("%s: 画像データベース, 画像なし, %zu バイト", path.c_str(), bytes))
          : report.say(
                format(
                    "%s: the image database, %zu pictures (records 0 to %zu = pictures 1 to %zu), %zu bytes",
                    path.c_str(), facts.pictures, facts.pictures - 1, facts.pictures, bytes),
                format("%s: 画像データベース, 画像 %zu 枚 (レコード 0〜%zu = 画像 1〜%zu), %zu バイト",
                       path.c_str(), facts.pictures, facts.pictures - 1, facts.pictures, bytes));
  if (facts.modeKnown)
    line += report.say(format(", mode %s (%d x %d pixels)", std::string(modeName(facts.mode)).c_str(),
                              facts.width, facts.height),
                       format(", モード %s (%d x %d ピクセル)", std::string(modeName(facts.mode)).c_str(),
                              facts.width, facts.height));
  return line;
}

[[nodiscard]] std::string scenarioLine(const CheckArguments& arguments, const ScenarioFacts& facts,
                                       std::size_t bytes, const CheckReport& report) {
  const std::string path = visibleText(arguments.scenario, TextEncoding::utf8);
  return report.say(
      format("%s: the scenario database, %zu scripts and the decode table, %zu bytes; %zu picture "
             "uses, the highest picture %zu",
             path.c_str(), facts.scripts, bytes, facts.pictureUses, facts.highestPicture),
      format("%s: シナリオデータベース, スクリプト %zu 本とデコード表, %zu バイト; 画像の使用 %zu 回, "
             "最大の画像番号 %zu",
             path.c_str(), facts.scripts, bytes, facts.pictureUses, facts.highestPicture));
}

// What check without --game has looked at, and what only --game tells.
[[nodiscard]] std::vector<std::string> checkedLines(bool withGame, ModeCode mode, bool clean,
                                                    const CheckReport& report) {
  std::vector<std::string> lines = {report.say(
      "Checked: every picture record decodes, every script reads to its end, every record fits the 65,534 "
      "bytes the handheld holds, not every script is empty, and every picture and script row a script names "
      "is in "
      "the pair: the pair agrees with itself.",
      "確認した事: "
      "全ての画像レコードが復号でき、全てのスクリプトが最後まで読め、全てのレコードが携帯機の上限 "
      "65,534 "
      "バイトに収まり、スクリプトが全部は空でなく、スクリプトが指す画像とスクリプト行が全てこの組にあること "
      "(組の中で矛盾がないこと)。")};
  // The closing line depends on how far the check went. Without a game it says what remains open;
  // with a game and no problem it claims equality with the conversion; with a game and problems
  // neither is added, as the problem list follows.
  if (!withGame) {
    lines.push_back(report.say(
        "Not checked: whether the pair is what the game converts to and lacks none of its pictures and "
        "scripts; check --game DIR compares it with the game.",
        "確認していない事: この組がゲームを変換した物で、画像とスクリプトが欠けていないかどうか。check "
        "--game "
        "DIR でゲームと比べます。"));
  } else if (clean) {
    const std::string name(modeName(mode));
    lines.push_back(
        report.say("Both databases are what this game converts to in mode " + name + ".",
                   "両方のデータベースは、このゲームをモード " + name + " で変換した物と同じです。"));
  }
  return lines;
}

// Loads, checks, then prints. A file that does not load ends the run before any report is made, so
// --json gives no document in that case.
[[nodiscard]] int runCheck(const CheckArguments& arguments, const Session& session) {
  CheckReport report(session.language);
  DatabaseFile images(session.language), scenario(session.language);
  if (!images.load(arguments.images, DatabaseKind::image, "check")) return kExitFailure;
  if (!scenario.load(arguments.scenario, DatabaseKind::scenario, "check")) return kExitFailure;
  const ImageFacts imageFacts = checkImages(images.view(), report);
  const ScenarioFacts scenarioFacts = checkScenario(scenario.view(), imageFacts.pictures, report);
  std::vector<std::string> notes;
  checkPair(arguments, images.view(), scenario.view(), report, notes);
  // The folder may come from the environment as well as from --game, so the comparison can run
  // without the option being typed.
  const bool withGame = !arguments.game.empty();
  if (withGame) checkAgainstGame(arguments.game, images, scenario, imageFacts, scenarioFacts, report);
  // The same fallback as in checkAgainstGame, so the closing line names the mode that was really
  // used for the comparison.
  const ModeCode mode = imageFacts.modeKnown ? imageFacts.mode : kDefaultModeCode;
  // Must be taken after the last check, as the exit status, the wording and the JSON rest on it.
  // Notes are not counted.
  const bool clean = report.problems().empty();
  // True for 3 empty scripts out of 40, but not for 40 out of 40: checkScenario has already
  // reported that case as problems.
  const bool someEmpty =
      !scenarioFacts.emptyRecords.empty() && scenarioFacts.emptyRecords.size() < scenarioFacts.scripts;
  // A comparison with the game that found nothing proves that the empty scripts are empty in the
  // game too, so the note would ask a question already answered.
  if (someEmpty && !(withGame && clean)) notes.push_back(emptyScriptsNote(scenarioFacts, report));
  const int status = clean ? kExitOk : kExitFailure;
  // Notes go to stderr in both output forms, so that stdout holds nothing but the report and
  // --json stays parseable.
  for (const std::string& note : notes)
    std::fprintf(stderr, "%s: %s: %s\n", std::string(kProgramName).c_str(),
                 std::string(severityWord(Severity::note, report.language())).c_str(), note.c_str());

  if (arguments.json) {
    Json document = jsonDocument("check");
    Json imagesJson = {{"path", jsonPath(arguments.images)},
                       {"bytes", images.bytes().size()},
                       {"pictures", imageFacts.pictures}};
    // When the mode is unknown these four keys are left out, not written as null or 0; readers
    // have to test for them.
    if (imageFacts.modeKnown) {
      imagesJson["mode"] = std::string(modeName(imageFacts.mode));
      imagesJson["mode_code"] = imageFacts.mode;
      imagesJson["width"] = imageFacts.width;
      imagesJson["height"] = imageFacts.height;
    }
    document["images"] = std::move(imagesJson);
    document["scenario"] = {{"path", jsonPath(arguments.scenario)},
                            {"bytes", scenario.bytes().size()},
                            {"scripts", scenarioFacts.scripts},
                            {"picture_uses", scenarioFacts.pictureUses},
                            {"highest_picture", scenarioFacts.highestPicture},
                            {"empty_records", scenarioFacts.emptyRecords}};
    // Null without a game, so a script can tell "not compared" from a path; compared_with_game
    // says the same as a boolean.
    document["game"] = withGame ? Json(jsonPath(arguments.game)) : Json(nullptr);
    document["compared_with_game"] = withGame;
    document["ok"] = clean;
    document["notes"] = notes;
    Json problems = Json::array();
    // Lists all problems, without the limit per kind that shownLines applies to the text output.
    for (const CheckProblem& problem : report.problems())
      problems.push_back({{"kind", problem.kind}, {"text", problem.text}});
    document["problems"] = std::move(problems);
    // A document that could not be written makes the command fail even when the pair is clean, so
    // a script does not take missing output for success.
    return printJson(document, report.language()) ? status : kExitFailure;
  }

  std::printf("%s\n%s\n", imagesLine(arguments, imageFacts, images.bytes().size(), report).c_str(),
              scenarioLine(arguments, scenarioFacts, scenario.bytes().size(), report).c_str());
  for (const std::string& line : checkedLines(withGame, mode, clean, report))
    std::printf("%s\n", line.c_str());
  if (clean) {
    std::puts(report.say("No problems found.", "問題は見つかりませんでした。").c_str());
  } else {
    // The full number, including problems that shownLines leaves out, so it can be larger than the
    // number of lines below it.
    const std::size_t count = report.problems().size();
    std::printf("%s\n", report
                            .say(format(count == 1 ? "%zu problem:" : "%zu problems:", count),
                                 format("問題 %zu 件:", count))
                            .c_str());
    for (const std::string& line : report.shownLines()) std::printf("  %s\n", line.c_str());
  }
  return status;
}

}  // namespace

// "vurovaz check qlrimg.pdb qlrscn.pdb [--game DIR]": the one command to run before copying the
// pair to the handheld.
void addCheckCommand(CLI::App& app, int& exitCode, const Session& session) {
  // Registers the options and returns; the check itself runs later, from the callback, once the
  // command line has been parsed.
  auto* command =
      app.add_subcommand("check", session.text("Check a qlrimg.pdb and qlrscn.pdb pair before copying it",
                                               "qlrimg.pdb と qlrscn.pdb の組を、携帯機に写す前に確かめる"));
  // The options are bound to these fields and the callback reads them after this function has
  // returned, so the struct must outlive it; the callback's copy of the pointer keeps it alive.
  auto arguments = std::make_shared<CheckArguments>();
  command
      ->add_option("images", arguments->images,
                   session.text("The image database (qlrimg.pdb)", "画像データベース（qlrimg.pdb）"))
      ->type_name("IMAGES")
      ->required();
  command
      ->add_option("scenario", arguments->scenario,
                   session.text("The scenario database (qlrscn.pdb)", "シナリオデータベース（qlrscn.pdb）"))
      ->type_name("SCENARIO")
      ->required();
  // Not required, unlike the two files. With VUROVAZ_GAME_DIR set, the comparison with the game
  // runs even if --game is not given.
  command
      ->add_option("--game", arguments->game,
                   forThisSystem(session.text(
                       "The game folder: both databases must be what it converts to, "
                       "lacking none of its pictures and scripts (the mode is read from "
                       "the images; default: $VUROVAZ_GAME_DIR)",
                       "ゲームのフォルダ。両方のデータベースが、このゲームを変換した結果と"
                       "同じで、その絵とスクリプトを欠いていないことを確かめる（モードは画像から読む。既定は "
                       "$VUROVAZ_GAME_DIR）")))
      ->type_name("DIR")
      ->envname("VUROVAZ_GAME_DIR");
  command->add_flag("--json", arguments->json,
                    session.text("Print the report as JSON", "報告を JSON で出力する"));
  command->footer(commandFooter(
      session,
      {session.text(kNumberingNote, kNumberingNoteJapanese),
       session.text("Exit status: 0 no problem found; 1 a problem found, or a file that cannot be read.",
                    "終了ステータス: 0 問題なし。1 問題があった、または読めないファイルがある。")},
      {"vurovaz check qlrimg.pdb qlrscn.pdb",
       "vurovaz check ~/palm/qlrimg.pdb ~/palm/qlrscn.pdb --game ~/games/Quillmer2"}));
  // The arguments are held by shared pointer, but exitCode and session are captured by reference
  // and must still exist when the command line is parsed.
  command->callback([arguments, &exitCode, &session] { exitCode = runCheck(*arguments, session); });
}

}  // namespace vurovaz::cli

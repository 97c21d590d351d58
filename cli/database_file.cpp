/*
 * Reads a PDB file into memory, checks its form, and tells by its creator and type codes which
 * database it holds, with error lines in English or Japanese. load drives the work: the private
 * read fills bytes_, readPdb parses them into view_, and databaseKind compares the parsed codes
 * with the rows of kKinds. The same rows supply the names and commands for the message about a
 * file of the wrong kind. view_ refers to bytes_, so the bytes have to stay unchanged for as long
 * as the view is used.
 */
#include "database_file.h"

#include <algorithm>
#include <cstdio>

#include "base/visible_text.h"
#include "command_line.h"
#include "pdb/input_file.h"
#include "pdb/pdb_format.h"

namespace vurovaz::cli {
namespace {

constexpr std::string_view kCreator = "pQLR";
// One row per kind that has commands here. DatabaseKind::other has no row, and the code below
// takes a missing row to mean another program's database.
struct KindRow {
  DatabaseKind kind;
  std::string_view type;
  std::string_view description, descriptionJapanese;
  std::string_view shortName, shortNameJapanese;
  std::string_view commands[2];  // that read it
};
constexpr KindRow kKinds[] = {
    {DatabaseKind::image,
     "aIMG",
     "the image database (qlrimg.pdb)",
     "画像データベース（qlrimg.pdb）",
     "the image database",
     "画像データベース",
     {"preview", "check"}},
    {DatabaseKind::scenario,
     "aSCN",
     "the scenario database (qlrscn.pdb)",
     "シナリオデータベース（qlrscn.pdb）",
     "the scenario database",
     "シナリオデータベース",
     {"dump-scenario", "check"}},
};

// What pdbErrorText says, in Japanese.
[[nodiscard]] std::string_view pdbErrorJapanese(PdbError error) {
  // There is no default label, so a compiler that warns about switches can point out an enumerator
  // added to PdbError. Without a case it would read as "no error".
  switch (error) {
    case PdbError::none:
      break;
    case PdbError::truncatedHeader:
      return "78 バイトのデータベースのヘッダより短いファイルです";
    case PdbError::resourceDatabase:
      return "レコードのデータベースではなく、リソースのデータベースです";
    case PdbError::chainedRecordList:
      return "ヘッダが続きのレコード一覧を指していますが、それには対応していません";
    case PdbError::countBeyondFile:
      return "レコードの数に見合うレコード一覧がファイルに収まっていません";
    case PdbError::offsetBeforeData:
      return "レコードの位置がヘッダかレコード一覧の中を指しています";
    case PdbError::offsetsOutOfOrder:
      return "レコードの位置が昇順に並んでいません";
    case PdbError::offsetBeyondFile:
      return "レコードの位置がファイルの終わりより先を指しています";
    case PdbError::infoOffsetInvalid:
      return "アプリケーション情報かソート情報の位置がデータの外にあります";
  }
  return "エラーはありません";
}

// A file that cannot be opened gives the system's reason alone; a read that fails later puts
// "読めません" before the reason, which keeps the two apart.
[[nodiscard]] std::string readFailureText(const ReadResult& read, Language language) {
  if (language != Language::japanese) return describeReadFailure(read);
  switch (read.status) {
    case ReadStatus::ok:
      break;
    case ReadStatus::notRegular:
      return "通常のファイルではありません";
    case ReadStatus::cannotOpen:
      return systemReason(read.error, language);
    case ReadStatus::readFailed:
      return "読めません: " + systemReason(read.error, language);
  }
  return "読みました";
}

// The four characters have no terminating NUL, hence the explicit size. The result points into
// field and is good only while that array lives.
std::string_view code(const std::array<char, 4>& field) { return {field.data(), field.size()}; }

// No record of ours passes 262,144 bytes (a script's byte code, a picture's compressed record):
// a file longer than its header, its record list and this much for each record and for the
// data ahead of them is no database of ours, and is refused before it is read. Nor does any
// database pass 4 GiB, where the offsets end.
constexpr std::uint64_t kMostBytesPerRecord = std::uint64_t(1) << 20;
constexpr std::uint64_t kMostDatabaseBytes = std::uint64_t(1) << 32;

// records comes from a 16-bit field, so the sum cannot overflow 64 bits. Two records allow
// dataStart(2) plus 3 MiB; from 4,095 records on, 4,096 times 1 MiB alone reaches the 4 GiB cap.
[[nodiscard]] std::uint64_t mostBytesOf(std::uint64_t records) {
  return std::min(pdb::dataStart(records) + (records + 1) * kMostBytesPerRecord, kMostDatabaseBytes);
}

// Null for DatabaseKind::other, so callers have to test the result before using it.
const KindRow* rowOf(DatabaseKind kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace

// Both codes have to match: type "aIMG" under a creator other than "pQLR" is still other.
DatabaseKind databaseKind(const PdbFileView& file) {
  if (code(file.creator) != kCreator) return DatabaseKind::other;
  for (const KindRow& row : kKinds)
    if (code(file.type) == row.type) return row.kind;
  return DatabaseKind::other;
}

std::string databaseDescription(const PdbFileView& file, Language language) {
  const bool japanese = language == Language::japanese;
  if (const KindRow* row = rowOf(databaseKind(file)))
    return std::string(japanese ? row->descriptionJapanese : row->description);
  // These bytes come straight from the file and may hold anything, so they pass through
  // visibleText before they go into a message.
  const std::string type = visibleText(code(file.type), TextEncoding::cp932);
  const std::string creator = visibleText(code(file.creator), TextEncoding::cp932);
  return japanese ? "ほかのプログラムのデータベース（型 \"" + type + "\"、作成者 \"" + creator + "\"）"
                  : "a database of another program (type \"" + type + "\", creator \"" + creator + "\")";
}

// Reads in two steps, because the size limit depends on the record count in the header. A refusal
// comes back as a success with refusedSize set, so the caller has to look at both.
ReadResult DatabaseFile::read(const std::string& path, std::uint64_t& refusedSize) {
  InputFile file;
  if (const ReadResult opened = file.open(path); !opened.ok()) return opened;
  bytes_.resize(pdb::kHeaderBytes);
  // Shrinks bytes_ to what was really read, so that its size shows a file that ends inside the
  // header. If no read error is behind it, load leaves such a file to readPdb.
  bytes_.resize(file.read(bytes_));
  if (bytes_.size() < pdb::kHeaderBytes) return file.lastError();  // too short for a database
  const std::uint64_t size = file.size();
  if (size > mostBytesOf(loadBe16(bytes_.data() + pdb::kRecordCountOffset))) {
    refusedSize = size;
    return {};
  }
  // Growing the vector keeps the header already in it; the next read carries on behind those
  // bytes.
  bytes_.resize(static_cast<std::size_t>(size));  // std::bad_alloc: the command's "not enough memory"
  const std::size_t rest = file.read(MutableByteSpan(bytes_).subspan(pdb::kHeaderBytes));
  bytes_.resize(pdb::kHeaderBytes + rest);  // shorter when the file shrank meanwhile
  return file.lastError();
}

bool DatabaseFile::load(const std::string& path, std::optional<DatabaseKind> expected,
                        std::string_view command) {
  const bool japanese = language_ == Language::japanese;
  std::uint64_t refusedSize = 0;
  if (const ReadResult read = this->read(path, refusedSize); !read.ok()) {
    printError(shown(path) + ": " + readFailureText(read, language_), language_);
    return false;
  }
  // A refused size is always above 1 MiB, so 0 can stand for "not refused". bytes_ holds only the
  // header here, which is enough to work out the limit again for the message.
  if (refusedSize != 0) {
    const std::uint64_t records = loadBe16(bytes_.data() + pdb::kRecordCountOffset);
    const std::string size = std::to_string(refusedSize), most = std::to_string(mostBytesOf(records));
    printError(
        shown(path) +
            (japanese ? ": データベースではありません: " + size + " バイトあり、" + std::to_string(records) +
                            " 個のレコードでは多くても " + most + " バイトです"
                      : ": not a database: " + size + " bytes, more than any of " + std::to_string(records) +
                            (records == 1 ? " record" : " records") + " can be (" + most + " bytes at most)"),
        language_);
    return false;
  }
  if (const PdbError error = readPdb(bytes_, view_); error != PdbError::none) {
    printError(shown(path) +
                   (japanese ? ": 正しい PDB ファイルではありません: " + std::string(pdbErrorJapanese(error))
                             : ": not a well-formed PDB file: " + std::string(pdbErrorText(error))),
               language_);
    return false;
  }
  // Without expected, any well-formed PDB passes, even one of another program.
  if (!expected || databaseKind(view_) == *expected) return true;
  const KindRow* want = rowOf(*expected);
  // Null when the file belongs to another program; the message then says what it is and suggests
  // no command.
  const KindRow* got = rowOf(databaseKind(view_));
  std::string message = shown(path);
  // The command just run is left out: an image database given to dump-scenario yields "preview or
  // check".
  std::string others;
  if (got)
    for (const std::string_view reader : got->commands)
      if (reader != command)
        others += (others.empty() ? "" : japanese ? " か " : " or ") + std::string(reader);
  if (japanese) {
    message += ": これは" + databaseDescription(view_, language_) + "で、";
    if (want) message += std::string(want->shortNameJapanese) + "ではありません";
    // check reads both kinds: a database of the other kind is one given in the other's place.
    if (got && command == "check")
      message += "。check には画像データベース、シナリオデータベースの順に渡します";
    else if (got)
      message += "。" + others + " で読めます";
  } else {
    message += ": this is " + databaseDescription(view_, language_);
    if (want) message += ", not " + std::string(want->shortName);
    if (got && command == "check")
      message += "; check takes the image database first, then the scenario database";
    else if (got)
      message += "; use " + others;
  }
  printError(message, language_);
  return false;
}

}  // namespace vurovaz::cli

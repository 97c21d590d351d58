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
struct KindRow {
  DatabaseKind kind;
  std::string_view type;
  std::string_view description;
  std::string_view shortName;
  std::string_view commands[2];  // that read it
};
constexpr KindRow kKinds[] = {
    {DatabaseKind::image,
     "aIMG",
     "the image database (qlrimg.pdb)",
     "the image database",
     {"preview", "check"}},
    {DatabaseKind::scenario,
     "aSCN",
     "the scenario database (qlrscn.pdb)",
     "the scenario database",
     {"dump-scenario", "check"}},
};

std::string_view code(const std::array<char, 4>& field) { return {field.data(), field.size()}; }

// No record of ours passes 262,144 bytes (a script's byte code, a picture's compressed record):
// a file longer than its header, its record list and this much for each record and for the
// data ahead of them is no database of ours, and is refused before it is read. Nor does any
// database pass 4 GiB, where the offsets end.
constexpr std::uint64_t kMostBytesPerRecord = std::uint64_t(1) << 20;
constexpr std::uint64_t kMostDatabaseBytes = std::uint64_t(1) << 32;

[[nodiscard]] std::uint64_t mostBytesOf(std::uint64_t records) {
  return std::min(pdb::dataStart(records) + (records + 1) * kMostBytesPerRecord, kMostDatabaseBytes);
}

const KindRow* rowOf(DatabaseKind kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace

DatabaseKind databaseKind(const PdbFileView& file) {
  if (code(file.creator) != kCreator) return DatabaseKind::other;
  for (const KindRow& row : kKinds)
    if (code(file.type) == row.type) return row.kind;
  return DatabaseKind::other;
}

std::string databaseDescription(const PdbFileView& file) {
  if (const KindRow* row = rowOf(databaseKind(file))) return std::string(row->description);
  return "a database of another program (type \"" + visibleText(code(file.type), TextEncoding::cp932) +
         "\", creator \"" + visibleText(code(file.creator), TextEncoding::cp932) + "\")";
}

ReadResult DatabaseFile::read(const std::string& path, std::uint64_t& refusedSize) {
  InputFile file;
  if (const ReadResult opened = file.open(path); !opened.ok()) return opened;
  bytes_.resize(pdb::kHeaderBytes);
  bytes_.resize(file.read(bytes_));
  if (bytes_.size() < pdb::kHeaderBytes) return file.lastError();  // too short for a database
  const std::uint64_t size = file.size();
  if (size > mostBytesOf(loadBe16(bytes_.data() + pdb::kRecordCountOffset))) {
    refusedSize = size;
    return {};
  }
  bytes_.resize(static_cast<std::size_t>(size));  // std::bad_alloc: the command's "not enough memory"
  const std::size_t rest = file.read(MutableByteSpan(bytes_).subspan(pdb::kHeaderBytes));
  bytes_.resize(pdb::kHeaderBytes + rest);  // shorter when the file shrank meanwhile
  return file.lastError();
}

bool DatabaseFile::load(const std::string& path, std::optional<DatabaseKind> expected,
                        std::string_view command) {
  std::uint64_t refusedSize = 0;
  if (const ReadResult read = this->read(path, refusedSize); !read.ok()) {
    printError(shown(path) + ": " + describeReadFailure(read));
    return false;
  }
  if (refusedSize != 0) {
    const std::uint64_t records = loadBe16(bytes_.data() + pdb::kRecordCountOffset);
    printError(shown(path) + ": not a database: " + std::to_string(refusedSize) +
               " bytes, more than any of " + std::to_string(records) +
               (records == 1 ? " record" : " records") + " can be (" + std::to_string(mostBytesOf(records)) +
               " bytes at most)");
    return false;
  }
  if (const PdbError error = readPdb(bytes_, view_); error != PdbError::none) {
    printError(shown(path) + ": not a well-formed PDB file: " + std::string(pdbErrorText(error)));
    return false;
  }
  if (!expected || databaseKind(view_) == *expected) return true;
  std::string message = shown(path) + ": this is " + databaseDescription(view_);
  if (const KindRow* want = rowOf(*expected)) message += ", not " + std::string(want->shortName);
  if (const KindRow* got = rowOf(databaseKind(view_))) {
    if (command == "check") {
      // check reads both kinds: a database of the other kind is one given in the other's place.
      message += "; check takes the image database first, then the scenario database";
    } else {
      std::string others;
      for (const std::string_view reader : got->commands) {
        if (reader == command) continue;
        others += (others.empty() ? "" : " or ") + std::string(reader);
      }
      message += "; use " + others;
    }
  }
  printError(message);
  return false;
}

}  // namespace vurovaz::cli

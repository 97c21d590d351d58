/*
 * Loads a PDB file and says which of the program's two databases it is. DatabaseFile::load reads
 * the bytes, parses them into a view that points back into them, and compares the kind found with
 * the one the command wants. One table ties each kind to its type code and to the words used in
 * messages, so recognition and error text draw on the same rows.
 */
#include "database_file.h"

#include <cstdio>

#include "base/visible_text.h"
#include "command_line.h"
#include "pdb/input_file.h"

namespace vurovaz::cli {
namespace {

constexpr std::string_view kCreator = "pQLR";
struct KindRow {
  DatabaseKind kind;
  std::string_view type;
  std::string_view description;
  std::string_view shortName;
  std::string_view commands;  // that read it
};
constexpr KindRow kKinds[] = {
    {DatabaseKind::image, "aIMG", "the image database (qlrimg.pdb)", "the image database",
     "preview or check"},
    {DatabaseKind::scenario, "aSCN", "the scenario database (qlrscn.pdb)", "the scenario database",
     "dump-scenario or check"},
};

// The codes are four bytes without a terminating zero, so the length comes from the array.
std::string_view code(const std::array<char, 4>& field) { return {field.data(), field.size()}; }

const KindRow* rowOf(DatabaseKind kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row;
  // DatabaseKind::other has no row, so callers must test for null.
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

bool DatabaseFile::load(const std::string& path, std::optional<DatabaseKind> expected) {
  if (const ReadResult read = readWholeFile(path, bytes_); !read.ok()) {
    printError(shown(path) + ": " + describeReadFailure(read));
    return false;
  }
  if (const PdbError error = readPdb(bytes_, view_); error != PdbError::none) {
    printError(shown(path) + ": not a well-formed PDB file: " + std::string(pdbErrorText(error)));
    return false;
  }
  // Without an expected kind, a well-formed PDB of another program is accepted too.
  if (!expected || databaseKind(view_) == *expected) return true;
  std::string message = shown(path) + ": this is " + databaseDescription(view_);
  if (const KindRow* want = rowOf(*expected)) message += ", not " + std::string(want->shortName);
  // For a scenario database where images are wanted, the line ends in: not the image database; use
  // dump-scenario or check. A foreign database has no row and gets no such advice.
  if (const KindRow* got = rowOf(databaseKind(view_))) message += "; use " + std::string(got->commands);
  printError(message);
  return false;
}

}  // namespace vurovaz::cli

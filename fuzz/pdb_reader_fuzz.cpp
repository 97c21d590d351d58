// The PDB reader over arbitrary bytes. A file that reads is written again through PalmDatabase,
// and that file must read back to the same records.
#include <algorithm>
#include <array>
#include <string_view>

#include "fuzz_support.h"
#include "pdb/byte_sink.h"
#include "pdb/palm_database.h"
#include "pdb/pdb_reader.h"

namespace {

using namespace vurovaz;

// A code as setHeader stores it: the bytes up to the first zero, the rest zero.
std::array<char, 4> codeField(std::array<char, 4> code) {
  // For example 'a', 0, 'b', 'c' becomes 'a', 0, 0, 0; a code without a zero byte stays whole,
  // since find then returns the end and nothing is filled.
  const auto zero = std::find(code.begin(), code.end(), '\0');
  std::fill(zero, code.end(), '\0');
  return code;
}

void checkViews(ByteSpan file, const PdbFileView& view) {
  for (std::size_t i = 0; i < view.records.size(); ++i) {
    const PdbRecordView& r = view.records[i];
    // The last record runs to the end of the file: offsets 100 and 104 in a file of 110 bytes give
    // records of 4 and 6 bytes.
    const std::size_t end = i + 1 < view.records.size() ? view.records[i + 1].offset : file.size();
    fuzz::check(r.bytes.data() == file.data() + r.offset && r.offset + r.bytes.size() == end,
                "a record runs from its offset to the next one");
  }
}

void rewrite(const PdbFileView& view) {
  PalmDatabasePtr database = makeDatabase();
  (void)database->setHeader(std::string_view(view.nameField.data(), view.nameField.size()),
                            std::string_view(view.type.data(), view.type.size()),
                            std::string_view(view.creator.data(), view.creator.size()));
  for (const PdbRecordView& r : view.records) {
    // Set before each append, so that the new record takes the id it was read with; the ids are
    // compared below.
    database->nextUniqueId = r.uniqueId;
    fuzz::check(database->appendRecord(r.bytes) == 0, "every record read can be appended");
  }
  VectorSink sink;
  fuzz::check(database->serialize(sink), "the database serialises");
  PdbFileView again;
  fuzz::check(readPdb(sink.bytes(), again) == PdbError::none, "a written database reads back");
  // The codes are compared after codeField because setHeader drops what follows a zero byte. An
  // equal record count is also what lets the loop below index again.records by i.
  fuzz::check(again.records.size() == view.records.size() && again.name() == view.name() &&
                  again.type == codeField(view.type) && again.creator == codeField(view.creator),
              "the same header and record count");
  for (std::size_t i = 0; i < view.records.size(); ++i) {
    const ByteSpan before = view.records[i].bytes;
    const ByteSpan after = again.records[i].bytes;
    // The size expected after writing: 3 bytes become 4, 4 stay 4, and an empty record comes back
    // as 2 zero bytes.
    const std::size_t stored = before.empty() ? 2 : before.size() + before.size() % 2;
    // The size is compared before the contents, so equal and all_of stay within the record read
    // back.
    fuzz::check(again.records[i].uniqueId == view.records[i].uniqueId && after.size() == stored &&
                    std::equal(before.begin(), before.end(), after.begin()) &&
                    std::all_of(after.begin() + std::ptrdiff_t(before.size()), after.end(),
                                [](std::uint8_t b) { return b == 0; }),
                "each record as it was, padded to an even length");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteSpan file(data, size);
  PdbFileView view;
  const PdbError error = readPdb(file, view);
  // Tested before the return, so PdbError::none needs a text as well.
  fuzz::check(!pdbErrorText(error).empty(), "every error has its text");
  if (error != PdbError::none) return 0;
  // The views are checked first because rewrite reads the record bytes through them.
  checkViews(file, view);
  rewrite(view);
  return 0;
}

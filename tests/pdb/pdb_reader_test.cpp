/*
 * Checks the PDB reader against files that the project's own writer serializes in memory. One test
 * reads an intact file back field by field, and the others overwrite chosen bytes of a good file,
 * then expect either a valid edge reading or one particular error.
 */
#include "pdb/pdb_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "pdb/pdb_format.h"
#include "pdb_test_util.h"

namespace vurovaz {
namespace {

using test::Bytes;

TEST(PdbReader, ReadsBackWhatTheDatabaseWrites) {
  PalmDatabasePtr database = test::databaseWith({{0x41, 0x42, 0x43}, {}, {9, 8}});
  const Bytes file = test::serialized(*database);
  PdbFileView view;
  ASSERT_EQ(readPdb(file, view), PdbError::none);
  EXPECT_EQ(view.name(), "PalmQuillmer2 image file");
  EXPECT_EQ(std::string(view.type.begin(), view.type.end()), "aIMG");
  EXPECT_EQ(std::string(view.creator.begin(), view.creator.end()), "pQLR");
  EXPECT_EQ(view.creationDate, 0xAF000000u);
  EXPECT_EQ(view.modificationDate, 0xAF000000u);
  EXPECT_EQ(view.backupDate, 0u);
  ASSERT_EQ(view.records.size(), 3u);
  // Sizes are offset distances: the odd record reads back with its pad byte.
  const Bytes expected[] = {{0x41, 0x42, 0x43, 0}, {0, 0}, {9, 8}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Bytes(view.records[i].bytes.begin(), view.records[i].bytes.end()), expected[i]) << i;
    EXPECT_EQ(view.records[i].uniqueId, 0x34F300u + i);
    EXPECT_EQ(view.records[i].attributes, 0);
  }
  // The 78-byte header and three 8-byte entries end at 102; two filler bytes bring the first
  // record to 104.
  EXPECT_EQ(view.records[0].offset, 104u);
}

TEST(PdbReader, ALastRecordMayEndExactlyAtTheFileEnd) {
  Bytes file = test::serialized(*test::databaseWith({{1, 2}, {3, 4}}));
  // Moves the second record's offset from 98 to 100, the file size. The first then spans 96 to
  // 100, four bytes, and the second is empty but still valid.
  storeBe32(file.data() + pdb::kHeaderBytes + pdb::kEntryBytes, static_cast<std::uint32_t>(file.size()));
  PdbFileView view;
  ASSERT_EQ(readPdb(file, view), PdbError::none);
  EXPECT_EQ(view.records[0].bytes.size(), 4u);
  EXPECT_TRUE(view.records[1].bytes.empty());
}

// One way to spoil a good file: damage edits the bytes in place, and what labels a failed
// expectation.
struct DamageCase {
  const char* what;
  std::function<void(Bytes&)> damage;
  PdbError expected;
};

TEST(PdbReader, RejectsDamagedFiles) {
  // Two records at 96 and 98 in a 100-byte file.
  const Bytes good = test::serialized(*test::databaseWith({{1}, {2}}));
  // Captures by value because the returned function runs after setOffset's parameters are gone.
  const auto setOffset = [](std::size_t record, std::uint32_t offset) {
    return [=](Bytes& f) { storeBe32(f.data() + pdb::kHeaderBytes + record * pdb::kEntryBytes, offset); };
  };
  // With two entries the list ends at 94. Offset 90 therefore lies inside it, while 95 clears the
  // list but falls below the first record's 96. Offset 101 is one past the largest accepted value,
  // 100. Some cases break two rules and so pin which error wins: 0xFFFFFFF0 in the first entry
  // also exceeds the second offset, yet must be reported as beyond the file.
  const DamageCase cases[] = {
      {"empty file", [](Bytes& f) { f.clear(); }, PdbError::truncatedHeader},
      {"header cut short", [](Bytes& f) { f.resize(77); }, PdbError::truncatedHeader},
      {"list cut short", [](Bytes& f) { f.resize(90); }, PdbError::countBeyondFile},
      {"count far beyond the file", [](Bytes& f) { storeBe16(f.data() + 76, 0xFFFF); },
       PdbError::countBeyondFile},
      {"offset inside the header", setOffset(0, 10), PdbError::offsetBeforeData},
      {"offset inside the list", setOffset(1, 90), PdbError::offsetBeforeData},
      {"offsets descending", setOffset(1, 95), PdbError::offsetsOutOfOrder},
      {"offset past the end", setOffset(1, 101), PdbError::offsetBeyondFile},
      {"offset near 4 GiB", setOffset(0, 0xFFFFFFF0u), PdbError::offsetBeyondFile},
      {"resource database", [](Bytes& f) { f[33] = 0x01; }, PdbError::resourceDatabase},
      {"chained record list", [](Bytes& f) { storeBe32(f.data() + 72, 200); }, PdbError::chainedRecordList},
      {"app info past the end", [](Bytes& f) { storeBe32(f.data() + 52, 4096); },
       PdbError::infoOffsetInvalid},
      {"sort info in the header", [](Bytes& f) { storeBe32(f.data() + 56, 4); }, PdbError::infoOffsetInvalid},
  };
  for (const DamageCase& c : cases) {
    // A fresh copy for each case, so that damage does not add up.
    Bytes file = good;
    c.damage(file);
    PdbFileView view;
    EXPECT_EQ(readPdb(file, view), c.expected) << c.what;
    // An error must not share its text with success.
    EXPECT_NE(pdbErrorText(c.expected), pdbErrorText(PdbError::none)) << c.what;
  }
}

}  // namespace
}  // namespace vurovaz

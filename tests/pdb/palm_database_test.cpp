/*
 * Builds databases in memory, serializes them and checks the resulting bytes, then does the same
 * through writeTo and real files. Records are appended to a heap while a separate list keeps their
 * offsets and ids; serialize joins header, list, a gap of two bytes and heap into one file. The
 * tests compute the expected positions from that layout, and also follow how both buffers grow and
 * what a successful or failed write leaves in the database.
 */
#include "pdb/palm_database.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pdb/pdb_format.h"
#include "pdb_test_util.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using test::Bytes;
using test::databaseWith;
using test::serialized;

// Reads the first four bytes of the record's list entry, stored high byte first. With a header of
// 78 bytes and entries of 8, record 1 has its entry at 86. There is no range check, so the file
// must hold that entry.
[[nodiscard]] std::uint32_t offsetOf(const Bytes& file, std::size_t record) {
  return loadBe32(file.data() + pdb::kHeaderBytes + record * pdb::kEntryBytes);
}

[[nodiscard]] Bytes readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PalmDatabase, EmptyDatabaseHeaderByteForByte) {
  const Bytes file = serialized(*databaseWith({}));
  // 78 bytes of header and the two of the gap. Whatever is not filled in below, the record count
  // included, must be zero.
  Bytes expected(80, 0);
  // Copies the 24 characters without a terminator; the rest of the 32-byte name field stays zero.
  std::memcpy(expected.data(), "PalmQuillmer2 image file", 24);
  const std::uint8_t date[] = {0xAF, 0x00, 0x00, 0x00};
  // The creation and modification times of a Palm database stand at 36 and 40. Both must hold this
  // fixed value, so equal input gives equal files.
  std::memcpy(expected.data() + 36, date, 4);
  std::memcpy(expected.data() + 40, date, 4);
  std::memcpy(expected.data() + 60, "aIMGpQLR", 8);
  EXPECT_EQ(file, expected);
}

struct LayoutCase {
  // Describes the case for the reader of the table; the checks don't use it.
  const char* what;
  std::vector<Bytes> records;
  std::size_t fileSize;
  // Counted from the start of the file and not from the start of the heap.
  std::vector<std::uint32_t> offsets;
  Bytes data;  // everything after the gap
};

class PalmDatabaseLayout : public testing::TestWithParam<LayoutCase> {};

// The first record starts at 78 + 8 * records + 2, and every record takes an even number of bytes.
// Two records of one byte thus start at 96 and 98 and end the file at 100. An empty record still
// takes two bytes, so it doesn't share its offset with the next one.
TEST_P(PalmDatabaseLayout, OffsetsSizeAndData) {
  const LayoutCase& c = GetParam();
  const Bytes file = serialized(*databaseWith(c.records));
  ASSERT_EQ(file.size(), c.fileSize);
  EXPECT_EQ(loadBe16(file.data() + pdb::kRecordCountOffset), c.records.size());
  for (std::size_t i = 0; i < c.offsets.size(); ++i)
    EXPECT_EQ(offsetOf(file, i), c.offsets[i]) << "record " << i;
  // The gap comes right after the last list entry, at 86 for a single record.
  const std::size_t gap = pdb::kHeaderBytes + c.records.size() * pdb::kEntryBytes;
  EXPECT_EQ(file[gap], 0);
  EXPECT_EQ(file[gap + 1], 0);
  EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(gap + 2), file.end()), c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalmDatabaseLayout,
    testing::Values(
        LayoutCase{"no records: header and gap", {}, 80, {}, {}},
        LayoutCase{"odd record gets a zero pad byte", {{0x41, 0x42, 0x43}}, 92, {88}, {0x41, 0x42, 0x43, 0}},
        LayoutCase{"two one-byte records", {{0x01}, {0x02}}, 100, {96, 98}, {0x01, 0, 0x02, 0}},
        LayoutCase{"empty record is two zero bytes", {{}, {0x07}}, 100, {96, 98}, {0, 0, 0x07, 0}},
        LayoutCase{"even record is not padded", {{1, 2, 3, 4}, {5, 6}}, 102, {96, 100}, {1, 2, 3, 4, 5, 6}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(PalmDatabase, UniqueIdsFollowNextUniqueIdAsTheCallerSetsIt) {
  PalmDatabasePtr database = databaseWith({{1}, {2}, {3}});
  // Appending gives the record the current value and then adds one, so a caller can jump to
  // another range between two records. The decode table's id is the 0x35F500 expected below.
  database->nextUniqueId = pdb::kDecodeTableUniqueId;
  ASSERT_EQ(database->appendRecord(Bytes{4}), 0);
  database->nextUniqueId = 5;
  ASSERT_EQ(database->appendRecord(Bytes{5}), 0);
  EXPECT_EQ(database->nextUniqueId, 6u);

  const Bytes file = serialized(*database);
  const std::uint32_t expected[] = {0x34F300, 0x34F301, 0x34F302, 0x35F500, 5};
  // The second half of an entry is one attribute byte and an id of three bytes. Read as one number
  // it equals the id as long as the attributes are zero, which the two checks after the loop
  // confirm for the first record.
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(loadBe32(file.data() + pdb::kHeaderBytes + i * pdb::kEntryBytes + 4), expected[i])
        << "record " << i;
  EXPECT_EQ(file[pdb::kHeaderBytes + 4], 0x00) << "attribute byte";
  EXPECT_EQ(file[pdb::kHeaderBytes + 5], 0x34);
}

TEST(PalmDatabase, SetHeaderCopiesLikeABoundedStringCopy) {
  using namespace std::string_literals;
  struct Case {
    std::string name, type, creator;                 // given
    std::string nameField, typeField, creatorField;  // stored, zero-filled to 32, 4, 4 bytes
  };
  // Longer than the name field: its first 32 characters fill the field completely and leave no
  // room for a terminating zero.
  const std::string long35 = "0123456789abcdef0123456789abcdefXYZ";
  const Case cases[] = {
      {"ab", "aSCN", "pQLR", "ab"s + std::string(30, '\0'), "aSCN", "pQLR"},
      {long35, "aIMGextra", "pQ", long35.substr(0, 32), "aIMG", "pQ\0\0"s},
      {"na\0me"s, "t\0pe"s, "", "na"s + std::string(30, '\0'), "t\0\0\0"s, "\0\0\0\0"s},
  };
  // Input stops at its first zero byte or at the field's width, whichever comes first, and zeros
  // fill the rest. So "na\0me" is stored as "na", with nothing of "me" behind it.
  for (const Case& c : cases) {
    PalmDatabasePtr database = makeDatabase();
    ASSERT_EQ(database->setHeader(c.name, c.type, c.creator), 0);
    const Bytes file = serialized(*database);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 32), c.nameField) << c.name;
    EXPECT_EQ(std::string(file.begin() + 60, file.begin() + 64), c.typeField) << c.name;
    EXPECT_EQ(std::string(file.begin() + 64, file.begin() + 68), c.creatorField) << c.name;
  }
}

TEST(PalmDatabase, RecordListGrowsBy128Entries) {
  PalmDatabasePtr database = makeDatabase();
  EXPECT_EQ(database->recordListCapacity(), 0u);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(database->appendRecord(Bytes{1}), 0);
  // 128 entries of 8 bytes: the capacity is in bytes, and the list is exactly full here.
  EXPECT_EQ(database->recordListCapacity(), 1024u);
  ASSERT_EQ(database->appendRecord(Bytes{1}), 0);
  EXPECT_EQ(database->recordListCapacity(), 2048u) << "the 129th entry grows the list once more";
}

TEST(PalmDatabase, HeapGrowsInMebibyteStepsWithoutMovingOffsets) {
  constexpr std::uint32_t kMiB = 0x100000;
  // Two bytes short of a mebibyte, so the first step is enough and the next record has to cross
  // the boundary.
  PalmDatabasePtr database = databaseWith({Bytes(kMiB - 2, 0x11)});
  EXPECT_EQ(database->heapCapacity(), kMiB);
  // Three bytes are padded to four, which brings the heap to 1 MiB + 2 and calls for a second
  // step.
  ASSERT_EQ(database->appendRecord(Bytes{1, 2, 3}), 0);
  EXPECT_EQ(database->heapCapacity(), 2 * kMiB);
  // The heap now needs 3.5 MiB + 2 bytes, which takes two more steps in a single append.
  ASSERT_EQ(database->appendRecord(Bytes(2 * kMiB + kMiB / 2, 0x22)), 0);
  EXPECT_EQ(database->heapCapacity(), 4 * kMiB) << "raised step by step until the record fits";

  const Bytes file = serialized(*database);
  // 78 + 3 * 8 + 2 = 104. The bytes checked below are the last of the first record and the first
  // of the second, on both sides of their border.
  EXPECT_EQ(offsetOf(file, 0), 104u);
  EXPECT_EQ(offsetOf(file, 1), 104u + kMiB - 2);
  EXPECT_EQ(offsetOf(file, 2), 104u + kMiB + 2);
  EXPECT_EQ(file[104 + kMiB - 3], 0x11);
  EXPECT_EQ(file[104 + kMiB - 2], 1);
}

TEST(PalmDatabase, ReserveSizesBothBuffersOnce) {
  PalmDatabasePtr database = makeDatabase();
  // The first argument counts records, each taking 8 bytes of list; the second is the heap size in
  // bytes.
  ASSERT_EQ(database->reserve(1024, 0x800000), 0);
  EXPECT_EQ(database->recordListCapacity(), 8192u);
  EXPECT_EQ(database->heapCapacity(), 0x800000u);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(database->appendRecord(Bytes{1, 2}), 0);
  EXPECT_EQ(database->recordListCapacity(), 8192u);
  EXPECT_EQ(database->heapCapacity(), 0x800000u);
  // The record after the reserved 1024 makes the list grow by the usual 128 entries, or 1024
  // bytes.
  ASSERT_EQ(database->appendRecord(Bytes{1}), 0);
  EXPECT_EQ(database->recordListCapacity(), 8192u + 1024u);
}

TEST(PalmDatabase, ReferenceCountingSlots) {
  PalmDatabasePtr database = makeDatabase();
  void* object = nullptr;
  // Hands out the object without counting a reference: addRef returns 2 right after it, not 3. The
  // pointer received must therefore not be released.
  EXPECT_EQ(database->query(nullptr, &object), 0);
  EXPECT_EQ(object, static_cast<RefCountedObject*>(database.get()));
  EXPECT_EQ(database->addRef(), 2);
  EXPECT_EQ(database->release(), 1);
  // The smart pointer's release destroys it; the sanitizer build sees a leak or a double free.
}

TEST(PalmDatabase, WriteToReplacesAnExistingFileAndEmptiesTheDatabase) {
  test::TempDir dir;
  const auto path = dir / "qlrimg.pdb";
  // Longer than the new file of 92 bytes, so any old bytes left at the end would be noticed.
  std::ofstream(path, std::ios::binary) << std::string(500, 'x');

  PalmDatabasePtr database = databaseWith({{0x41, 0x42, 0x43}});
  // Taken before writeTo, because a successful write empties the database.
  const Bytes expected = serialized(*database);
  ASSERT_TRUE(database->writeTo(path.string()).ok());
  EXPECT_EQ(readFileBytes(path), expected);
  EXPECT_EQ(database->recordCount(), 0u);
  EXPECT_EQ(database->nextUniqueId, 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file left";
}

TEST(PalmDatabase, WriteToAMissingFolderFailsAndKeepsTheRecords) {
  test::TempDir dir;
  PalmDatabasePtr database = databaseWith({{1}, {2}});
  EXPECT_EQ(database->writeTo((dir / "missing" / "qlrimg.pdb").string()),
            (FileWriteResult{WriteStatus::cannotCreate, ENOENT}));
  // After a failure the records and the next id, 0x34F300 + 2, are still there, so the caller can
  // write again to another path.
  EXPECT_EQ(database->recordCount(), 2u);
  EXPECT_EQ(database->nextUniqueId, 0x34F302u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PalmDatabase, RecordCountLimitIsTheCountFieldsWidth) {
  test::TempDir dir;
  PalmDatabasePtr database = makeDatabase();
  for (std::size_t i = 0; i < pdb::kMaxRecords; ++i) ASSERT_EQ(database->appendRecord(Bytes{}), 0);
  const Bytes full = serialized(*database);
  EXPECT_EQ(loadBe16(full.data() + pdb::kRecordCountOffset), 0xFFFF);

  // Appending one record too many succeeds; the limit is applied when writing. serialize refuses
  // before its first byte, and writeTo reports tooLarge and leaves no file behind.
  ASSERT_EQ(database->appendRecord(Bytes{}), 0);
  VectorSink sink;
  EXPECT_FALSE(database->serialize(sink));
  EXPECT_TRUE(sink.bytes().empty());
  EXPECT_EQ(database->writeTo((dir / "big.pdb").string()).status, WriteStatus::tooLarge);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace vurovaz

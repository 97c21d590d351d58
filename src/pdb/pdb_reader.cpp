/*
 * Turns the bytes of a PDB file into a PdbFileView without copying the record data. readPdb takes
 * the header apart first, uses its count to bound the record list, checks each entry, and only
 * then cuts the byte views, so each step relies on limits an earlier one has proved. The first
 * failed check ends the read with its PdbError, which pdbErrorText puts into words.
 */
#include "pdb/pdb_reader.h"

#include <algorithm>
#include <cstring>

#include "pdb/pdb_format.h"

namespace vurovaz {
namespace {

// Has no length check of its own: readPdb must have compared the size with kHeaderBytes before
// calling it.
void readHeader(const std::uint8_t* h, PdbFileView& file) {
  std::memcpy(file.nameField.data(), h + pdb::kNameOffset, pdb::kNameBytes);
  file.attributes = loadBe16(h + pdb::kAttributesOffset);
  file.version = loadBe16(h + pdb::kVersionOffset);
  file.creationDate = loadBe32(h + pdb::kCreationDateOffset);
  file.modificationDate = loadBe32(h + pdb::kModificationDateOffset);
  file.backupDate = loadBe32(h + pdb::kBackupDateOffset);
  file.modificationNumber = loadBe32(h + pdb::kModificationNumberOffset);
  file.appInfoOffset = loadBe32(h + pdb::kAppInfoOffset);
  file.sortInfoOffset = loadBe32(h + pdb::kSortInfoOffset);
  std::memcpy(file.type.data(), h + pdb::kTypeOffset, pdb::kCodeBytes);
  std::memcpy(file.creator.data(), h + pdb::kCreatorOffset, pdb::kCodeBytes);
  file.uniqueIdSeed = loadBe32(h + pdb::kUniqueIdSeedOffset);
  file.nextRecordList = loadBe32(h + pdb::kNextRecordListOffset);
}

// With 2 records the list ends at 78 + 2 * 8 = 94, so an offset of 94 passes and 93 fails. An
// offset equal to the file size also passes.
[[nodiscard]] bool infoOffsetValid(std::uint32_t offset, std::uint64_t listEnd, std::size_t fileSize) {
  return offset == 0 || (offset >= listEnd && offset <= fileSize);
}

}  // namespace

std::string_view pdbErrorText(PdbError error) noexcept {
  switch (error) {
    case PdbError::none:
      return "no error";
    case PdbError::truncatedHeader:
      return "file is shorter than the 78-byte database header";
    case PdbError::resourceDatabase:
      return "file is a resource database, not a record database";
    case PdbError::chainedRecordList:
      return "header links a further record list, which is not supported";
    case PdbError::countBeyondFile:
      return "record count needs a record list longer than the file";
    case PdbError::offsetBeforeData:
      return "a record offset points into the header or the record list";
    case PdbError::offsetsOutOfOrder:
      return "record offsets are not in ascending order";
    case PdbError::offsetBeyondFile:
      return "a record offset points past the end of the file";
    case PdbError::infoOffsetInvalid:
      return "application or sort info offset lies outside the data area";
  }
  return "unknown error";
}

std::string PdbFileView::name() const {
  const auto end = std::find(nameField.begin(), nameField.end(), '\0');
  return std::string(nameField.begin(), end);
}

PdbError readPdb(ByteSpan bytes, PdbFileView& file) {
  file = PdbFileView{};
  if (bytes.size() < pdb::kHeaderBytes) return PdbError::truncatedHeader;
  readHeader(bytes.data(), file);
  if ((file.attributes & pdb::kResourceDatabaseAttribute) != 0) return PdbError::resourceDatabase;
  if (file.nextRecordList != 0) return PdbError::chainedRecordList;

  const std::size_t count = loadBe16(bytes.data() + pdb::kRecordCountOffset);
  const std::uint64_t listEnd = pdb::kHeaderBytes + static_cast<std::uint64_t>(count) * pdb::kEntryBytes;
  if (listEnd > bytes.size()) return PdbError::countBeyondFile;
  if (!infoOffsetValid(file.appInfoOffset, listEnd, bytes.size()) ||
      !infoOffsetValid(file.sortInfoOffset, listEnd, bytes.size()))
    return PdbError::infoOffsetInvalid;

  file.records.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes.data() + pdb::kHeaderBytes + i * pdb::kEntryBytes;
    PdbRecordView& record = file.records[i];
    record.offset = loadBe32(entry);
    record.attributes = entry[pdb::kEntryUniqueIdOffset];
    // The word shares its top byte with the attributes: 40 34 F3 01 gives attributes 0x40 and
    // unique id 0x34F301.
    record.uniqueId = loadBe32(entry + pdb::kEntryUniqueIdOffset) & 0x00FFFFFFu;
    if (record.offset < listEnd) return PdbError::offsetBeforeData;
    if (record.offset > bytes.size()) return PdbError::offsetBeyondFile;
    // Equal offsets pass and make the earlier record empty; a smaller one would make the length
    // subtraction below wrap round.
    if (i > 0 && record.offset < file.records[i - 1].offset) return PdbError::offsetsOutOfOrder;
  }
  // A record ends where the next one starts, so its length needs offsets the loop above has
  // already checked. After an error return no record has its bytes set.
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = i + 1 < count ? file.records[i + 1].offset : bytes.size();
    file.records[i].bytes = bytes.subspan(file.records[i].offset, end - file.records[i].offset);
  }
  return PdbError::none;
}

}  // namespace vurovaz

// Reads a PDB file from bytes, checking every count and offset against the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vurovaz {

enum class PdbError : std::uint8_t {
  none = 0,
  truncatedHeader,    // shorter than the 78-byte header
  resourceDatabase,   // a resource database, whose entries have another layout
  chainedRecordList,  // a further record list is linked from the header
  countBeyondFile,    // the record list runs past the end of the file
  offsetBeforeData,   // a record starts inside the header or the record list
  offsetsOutOfOrder,  // a record starts before the one listed ahead of it
  offsetBeyondFile,   // a record starts past the end of the file
  infoOffsetInvalid,  // the application or sort info offset lies outside the data area
};

// One line of English, for messages and the inspect command.
[[nodiscard]] std::string_view pdbErrorText(PdbError error) noexcept;

struct PdbRecordView {
  std::uint32_t offset = 0;
  std::uint8_t attributes = 0;
  std::uint32_t uniqueId = 0;  // 24 bits
  ByteSpan bytes;              // up to the next record's offset, the last to the end of the file
};

struct PdbFileView {
  std::array<char, 32> nameField = {};
  std::uint16_t attributes = 0;
  std::uint16_t version = 0;
  std::uint32_t creationDate = 0;
  std::uint32_t modificationDate = 0;
  std::uint32_t backupDate = 0;
  std::uint32_t modificationNumber = 0;
  std::uint32_t appInfoOffset = 0;
  std::uint32_t sortInfoOffset = 0;
  std::array<char, 4> type = {};
  std::array<char, 4> creator = {};
  std::uint32_t uniqueIdSeed = 0;
  std::uint32_t nextRecordList = 0;
  std::vector<PdbRecordView> records;  // views into the bytes given to readPdb

  // The name up to its first zero byte (all 32 bytes when it has none).
  [[nodiscard]] std::string name() const;
};

// Fills file from bytes, which must outlive it. On an error file holds what was read so far.
[[nodiscard]] PdbError readPdb(ByteSpan bytes, PdbFileView& file);

}  // namespace vurovaz

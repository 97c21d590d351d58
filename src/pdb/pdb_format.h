// Layout of a Palm OS record database file (PDB). Every number in the file is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vurovaz::pdb {

// Header fields: byte offsets from the start of the file.
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 32;           // zero-filled, normally zero-terminated
inline constexpr std::size_t kAttributesOffset = 32;    // 16-bit
inline constexpr std::size_t kVersionOffset = 34;       // 16-bit
inline constexpr std::size_t kCreationDateOffset = 36;  // 32-bit, seconds since 1904-01-01
inline constexpr std::size_t kModificationDateOffset = 40;
inline constexpr std::size_t kBackupDateOffset = 44;
inline constexpr std::size_t kModificationNumberOffset = 48;
inline constexpr std::size_t kAppInfoOffset = 52;   // 32-bit file offset, 0 = none
inline constexpr std::size_t kSortInfoOffset = 56;  // 32-bit file offset, 0 = none
inline constexpr std::size_t kTypeOffset = 60;
inline constexpr std::size_t kCreatorOffset = 64;
inline constexpr std::size_t kCodeBytes = 4;  // type and creator: four characters, no terminator
inline constexpr std::size_t kUniqueIdSeedOffset = 68;
inline constexpr std::size_t kNextRecordListOffset = 72;  // 32-bit, 0 = no further list
inline constexpr std::size_t kRecordCountOffset = 76;     // 16-bit
inline constexpr std::size_t kHeaderBytes = 78;

// Record list entry: 32-bit file offset, then the attribute byte and the 3-byte unique id,
// which together form one 32-bit unique-id word.
inline constexpr std::size_t kEntryBytes = 8;
inline constexpr std::size_t kEntryUniqueIdOffset = 4;
// Two zero bytes between the record list and the record data.
inline constexpr std::size_t kGapBytes = 2;
inline constexpr std::size_t kMaxRecords = 0xFFFF;  // width of the record-count field

// Attribute bit of a resource database, whose entries have another layout.
inline constexpr std::uint16_t kResourceDatabaseAttribute = 0x0001;

// The dates this system writes: the bytes AF 00 00 00 (not the current time).
inline constexpr std::uint8_t kWrittenDate[4] = {0xAF, 0x00, 0x00, 0x00};

// Unique ids: records are numbered consecutively from here in both databases.
inline constexpr std::uint32_t kFirstRecordUniqueId = 0x34F300;
// The scenario database's decode-table record.
inline constexpr std::uint32_t kDecodeTableUniqueId = 0x35F500;

// Offset of the first record byte for n records.
[[nodiscard]] constexpr std::uint64_t dataStart(std::uint64_t records) noexcept {
  return kHeaderBytes + kEntryBytes * records + kGapBytes;
}

}  // namespace vurovaz::pdb

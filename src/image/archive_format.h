// Layout of the game's image archives (Image/<name>.pcd). All numbers are little-endian.
//   0   10 bytes not read
//   10  N, u32: the number of index records
//   14  N index records, back to back, then the pictures' data blocks
// Index record, kIndexRecordFixedBytes + L1 + L2 bytes:
//   0   two u32 values not read
//   8   left, top, right, bottom: 32-bit values of which only the low 16 bits count, signed
//   24  L1, i32: bytes of the first name (0 or less: empty), every byte stored inverted
//   28  the first name, then L2, i32, and the second name, inverted in the same way
//   ..  data offset, u32: the picture's data block, from the start of the file
// Data block: kDataBlockSkipBytes bytes not read, then one zlib stream of BGRA pixels.
#pragma once

#include <cstddef>

namespace vurovaz::archive_format {

inline constexpr std::size_t kIndexReadBytes = 1048576;  // bytes read from the file's start
inline constexpr std::size_t kCountOffset = 10;          // bytes: N
inline constexpr std::size_t kFirstRecordOffset = 14;    // bytes: the first index record

inline constexpr std::size_t kRecordUnreadBytes = 8;    // two u32 values at a record's start
inline constexpr std::size_t kRecordFixedBytes = 36;    // a record without its names
inline constexpr std::size_t kDataBlockSkipBytes = 32;  // bytes before a data block's zlib stream

}  // namespace vurovaz::archive_format

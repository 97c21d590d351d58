/*
 * Checks that a cursor reading little-endian values stops at the end of its data and stays failed
 * after one bad read, and that the big-endian stores and loads mirror each other. A failed read
 * returns zero, which is also a valid value, so the tests ask ok() as well.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <array>

namespace vurovaz {
namespace {

constexpr std::array<std::uint8_t, 7> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

TEST(LeCursor, ReadsLittleEndianInOrder) {
  LeCursor cursor(kBytes);
  EXPECT_EQ(cursor.u8(), 0x01);
  // Bytes 02 and 03, low byte first, give 0x0302.
  EXPECT_EQ(cursor.u16(), 0x0302);
  EXPECT_EQ(cursor.u32(), 0x07060504u);
  EXPECT_TRUE(cursor.ok());
  EXPECT_EQ(cursor.remaining(), 0u);
}

TEST(LeCursor, FailedReadKeepsPositionAndReturnsZero) {
  LeCursor cursor(kBytes, 5);
  // Two bytes are left from position 5, and u32 needs four.
  EXPECT_EQ(cursor.u32(), 0u);
  EXPECT_FALSE(cursor.ok());
  EXPECT_EQ(cursor.position(), 5u);
}

TEST(LeCursor, ErrorIsSticky) {
  LeCursor cursor(kBytes, 6);
  (void)cursor.u16();
  EXPECT_EQ(cursor.u8(), 0) << "a byte is left, but the cursor already failed";
  EXPECT_TRUE(cursor.bytes(0).empty());
  EXPECT_FALSE(cursor.ok());
  EXPECT_EQ(cursor.remaining(), 0u);
}

TEST(LeCursor, HugeCountsDoNotWrap) {
  LeCursor cursor(kBytes, 2);
  EXPECT_FALSE(cursor.has(SIZE_MAX));
  // Added to position 2 this count wraps to 0, so comparing position + count with the size would
  // let it through.
  EXPECT_TRUE(cursor.bytes(SIZE_MAX - 1).empty());
  EXPECT_FALSE(cursor.ok());
  EXPECT_FALSE(LeCursor(kBytes, 8).ok()) << "a start beyond the end is a failed cursor";
}

TEST(ByteOrder, BigEndianStoresRoundTrip) {
  std::array<std::uint8_t, 6> out{};
  storeBe32(out.data(), 0x0034F300);
  storeBe16(out.data() + 4, 0xABCD);
  EXPECT_EQ(out, (std::array<std::uint8_t, 6>{0x00, 0x34, 0xF3, 0x00, 0xAB, 0xCD}));
  EXPECT_EQ(loadBe32(out.data()), 0x0034F300u);
  EXPECT_EQ(loadBe16(out.data() + 4), 0xABCD);
}

}  // namespace
}  // namespace vurovaz

/*
 * Feeds hand-written byte records to readImageRecord and compares the error code and the decoded
 * picture, then compresses generated pictures and reads them back. The tables spell records out
 * byte by byte, so a decoding fault cannot hide behind a matching fault in the writer. The round
 * trip then covers sizes and formats too large to write by hand. Each read gets a DecodedPicture
 * to fill, and its fields are compared only after the returned code has been checked.
 */
#include "imaging/record_reader.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/compress.h"

#include "support/generators.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::cat;
using test::counting;

TEST(ReadImageRecord, DecodesEveryMethod) {
  // counting includes both ends, so the 5 bytes written out and the 19 counted ones make a row of
  // 24.
  const Bytes row24 = cat({{5, 5, 5, 5, 9}, counting(1, 19)});
  // Differs from the row above in its last unit only, so the record can copy 23 units and give
  // 0x14 as a literal.
  Bytes row24Below = row24;
  row24Below.back() = 0x14;
  struct Case {
    const char* what;
    Bytes record;
    std::uint8_t method, unit;
    // Width is in units, while the record stores half of it: 0x97 is 151 and gives 302, and 0x14
    // is 20 and gives 40 units, which are 80 bytes at two bytes a unit.
    std::int32_t width, height;
    Bytes pixels;
  };
  const std::vector<Case> cases = {
      {"Type0", cat({{0x00, 0x02, 0x03}, counting(0, 11)}), 0, 1, 4, 3, counting(0, 11)},
      {"Type1: runs split at 128, literals, end token, pad",
       {0x01, 0x97, 0x01, 0xFD, 0x07, 0xFD, 0x07, 0xA9, 0x07, 0x01, 0x01, 0x02, 0xFF, 0x00},
       1,
       1,
       302,
       1,
       cat({Bytes(300, 7), {1, 2}})},
      {"Type2: long match carrying a literal, wide rows",
       {0x82, 0x0A, 0x01, 0x00, 0x05, 0x9F, 0x00, 0x06},
       2,
       1,
       20,
       1,
       cat({Bytes(19, 5), {6}})},
      {"Type3 16-bit repeat",
       {0x23, 0x06, 0x14, 0x03, 0x00, 0x00, 0x12, 0x34, 0x10, 0x71, 0x20, 0x00},
       3,
       2,
       40,
       3,
       [] {
         // 40 x 3 units of two bytes. The record gives the first unit in full, 0x10 0x71 repeats
         // it 116 times (0x71 is 113, plus 3) and 0x20 adds 3: 1 + 116 + 3 = 120. The closing 0x00
         // is padding.
         Bytes b;
         for (int i = 0; i < 120; ++i) b.insert(b.end(), {0x12, 0x34});
         return b;
       }()},
      {"Type3 24x2: row-above copies",
       cat({{0x03, 0x06, 0x0C, 0x02, 0x00, 0x00, 0x05, 0x20, 0x0F, 0x09},
            counting(1, 15),
            {0x03, 0x10, 0x11, 0x12, 0x13, 0x8F, 0x02, 0x42, 0x00, 0x14, 0x00}}),
       3, 1, 24, 2, cat({row24, row24Below})},
  };
  for (const auto& c : cases) {
    DecodedPicture picture;
    // Stops the test at the first record that fails, since the fields below have nothing to be
    // compared with then.
    ASSERT_EQ(readImageRecord(c.record, picture), RecordError::none) << c.what;
    // The format is the first byte unchanged, flags included, and the method is its low four bits:
    // 0x82 stays 0x82 but is method 2.
    EXPECT_EQ(picture.format, c.record[0]) << c.what;
    EXPECT_EQ(picture.method, c.method) << c.what;
    EXPECT_EQ(picture.unit, c.unit) << c.what;
    EXPECT_EQ(picture.width, c.width) << c.what;
    EXPECT_EQ(picture.widthBytes, c.width * c.unit) << c.what;
    EXPECT_EQ(picture.height, c.height) << c.what;
    EXPECT_EQ(picture.pixels, c.pixels) << c.what;
  }
}

// Each record has one defect and must give the exact code for it. A record that ends inside a
// token, or before a needed end token, is truncated; one whose tokens end cleanly with the picture
// unfilled is tooLittleOutput.
TEST(ReadImageRecord, RejectsMalformedRecords) {
  struct Case {
    Bytes record;
    const char* breaks;
    RecordError expected;
  };
  // A complete Type3 header: the data starts at offset 6, right behind it, and 0x18 is 24, so the
  // row has 48 units. The cases append the first unit 0x05 and then the faulty token.
  const Bytes header48x1 = {0x03, 0x06, 0x18, 0x01, 0x00, 0x00};
  const std::vector<Case> cases = {
      {{}, "empty", RecordError::truncated},
      {{0x04, 0x01, 0x01}, "method 4", RecordError::unknownMethod},
      {{0x0F}, "method 15", RecordError::unknownMethod},
      {{0x03, 0x06, 0x14}, "Type3 header cut", RecordError::truncated},
      {{0x02, 0x01}, "short header cut", RecordError::truncated},
      {{0x03, 0x04, 0x01, 0x01, 0x00, 0x00, 0x05}, "data offset inside the header", RecordError::badHeader},
      {{0x03, 0x07, 0x01, 0x01, 0x00, 0x00}, "data offset past the record", RecordError::truncated},
      {{0x03, 0x06, 0x01, 0x01, 0x00, 0x00}, "first unit missing", RecordError::truncated},
      {{0x23, 0x06, 0x01, 0x01, 0x00, 0x00, 0x05}, "half a 16-bit first unit", RecordError::truncated},
      {{0x03, 0x06, 0x01, 0x01, 0x00, 0x00, 0x05}, "tokens end one unit short", RecordError::tooLittleOutput},
      {{0x03, 0x06, 0x01, 0x01, 0x00, 0x00, 0x05, 0x01, 0x06, 0x07},
       "literals past the picture",
       RecordError::tooMuchOutput},
      {{0x03, 0x06, 0x02, 0x01, 0x00, 0x00, 0x05, 0x02, 0x06}, "literal run cut", RecordError::truncated},
      {cat({header48x1, {0x05, 0x22}}), "short match from the row above on row 0",
       RecordError::copyBeforePicture},
      {cat({header48x1, {0x05, 0x80, 0x20}}), "long match 32 rows... entry 32 before the picture",
       RecordError::copyBeforePicture},
      {{0x03, 0x06, 0x01, 0x01, 0x00, 0x00, 0x05, 0x80, 0x20},
       "entry 32 of a 2-unit row points ahead",
       RecordError::copyFromAhead},
      {cat({header48x1, {0x05, 0x10}}), "repeat without its count", RecordError::truncated},
      {{0x03, 0x06, 0x02, 0x01, 0x00, 0x00, 0x05, 0x10, 0x01},
       "repeat past the picture",
       RecordError::tooMuchOutput},
      {cat({header48x1, {0x05, 0x11}}), "reserved 0x11", RecordError::reservedToken},
      {cat({header48x1, {0x05, 0x1F}}), "reserved 0x1F", RecordError::reservedToken},
      {cat({header48x1, {0x05, 0x80}}), "long match without its entry", RecordError::truncated},
      {cat({header48x1, {0x05, 0xF0, 0x00}}), "long match's literals missing", RecordError::truncated},
      {{0x03, 0x06, 0x02, 0x01, 0x00, 0x00, 0x05, 0x20, 0x00, 0x00},
       "two bytes after the data",
       RecordError::trailingBytes},
      {{0x02, 0x01, 0x01}, "Type2 without tokens", RecordError::tooLittleOutput},
      {{0x02, 0x02, 0x01, 0x20}, "Type2 copy at the first byte", RecordError::copyBeforePicture},
      {{0x02, 0x01, 0x01, 0x02, 0x05, 0x06, 0x07},
       "Type2 literals past the picture",
       RecordError::tooMuchOutput},
      {{0x01, 0x01, 0x01, 0xFE}, "Type1 reserved 0xFE", RecordError::reservedToken},
      {{0x01, 0x01, 0x01, 0x00, 0x05}, "Type1 without its end", RecordError::truncated},
      {{0x01, 0x01, 0x01, 0x80}, "Type1 run without its value", RecordError::truncated},
      {{0x01, 0x01, 0x01, 0x01, 0x05}, "Type1 literal run cut", RecordError::truncated},
      {{0x01, 0x01, 0x01, 0x00, 0x05, 0xFF, 0x00, 0x00},
       "Type1 two bytes after the end",
       RecordError::trailingBytes},
      {{0x00, 0x01, 0x01, 0x05}, "Type0 one byte short", RecordError::truncated},
      {{0x00, 0x01, 0x01, 0x05, 0x06, 0x07, 0x08}, "Type0 two bytes too many", RecordError::trailingBytes},
  };
  for (const auto& c : cases) {
    DecodedPicture picture;
    // EXPECT lets the remaining rows run after a mismatch. The picture is not examined, so nothing
    // here fixes what a failed read leaves in it.
    EXPECT_EQ(readImageRecord(c.record, picture), c.expected) << c.breaks;
  }
}

// The pad byte is accepted whatever the length: it makes the first record 6 bytes long, but the
// other two 7 and 9. A second extra byte is trailingBytes, as the table above shows.
TEST(ReadImageRecord, AcceptsOnePadByte) {
  for (const Bytes& record :
       {Bytes{0x00, 0x01, 0x01, 0x05, 0x06, 0x00}, Bytes{0x01, 0x01, 0x01, 0x00, 0x05, 0xFF, 0x00},
        Bytes{0x03, 0x06, 0x02, 0x01, 0x00, 0x00, 0x05, 0x20, 0x00}}) {
    DecodedPicture picture;
    EXPECT_EQ(readImageRecord(record, picture), RecordError::none) << int{record[0]};
  }
}

TEST(ReadImageRecord, Type1OutputIsBoundOnlyByTheCallersMaximum) {
  // Header says 2 x 1 bytes; the tokens give 600, which is accepted as it is.
  const Bytes record = {0x01, 0x01, 0x01, 0xFD, 0x07, 0xFD, 0x07, 0xFD, 0x07, 0xFD, 0x07, 0xD5, 0x07, 0xFF};
  DecodedPicture picture;
  ASSERT_EQ(readImageRecord(record, picture), RecordError::none);
  // 0xFD stands for 128 repeats and 0xD5 for 88, so the tokens give 4 x 128 + 88 = 600.
  EXPECT_EQ(picture.pixels, Bytes(600, 7));
  EXPECT_EQ(picture.height, 1);
  // One byte below the real output, so the limit itself is tested and not just a much smaller
  // value.
  EXPECT_EQ(readImageRecord(record, picture, 599), RecordError::tooMuchOutput);
  // The record is a bare header for 64 x 32 units. Without the early size check it would be
  // reported as truncated, because its first unit is absent.
  EXPECT_EQ(readImageRecord(Bytes{0x03, 0x06, 0x20, 0x20, 0x00, 0x00}, picture, 64 * 32 - 1),
            RecordError::tooMuchOutput)
      << "a picture larger than the maximum is refused before decoding";
}

// A text copied to a second case would tell two faults apart by nothing.
TEST(RecordErrorText, EveryErrorHasItsOwnText) {
  std::set<std::string_view> texts;
  // Relies on the enumerators running without gaps from 0 and on trailingBytes being the last. An
  // error added behind it would go unchecked until this bound is moved.
  for (int e = 0; e <= static_cast<int>(RecordError::trailingBytes); ++e) {
    const std::string_view text = recordErrorText(static_cast<RecordError>(e));
    EXPECT_FALSE(text.empty()) << e;
    EXPECT_TRUE(texts.insert(text).second) << "error " << e << " repeats \"" << text << '"';
  }
}

// Pictures of the shapes the system writes: a random one, and a structured one with runs, row
// repeats, two-pixel dither, gradients and noise, which exercises every token kind.
Bytes randomPicture(std::size_t size, std::uint32_t seed) { return test::noise(size, seed); }

// The picture is split into tiles of 64 bytes by 20 rows, and the kind of content moves on by one
// with each tile to the right or down. Row 0 has runs, dither, gradient and noise in that order,
// and row 20 starts with dither. The fixed seed gives the same picture for the same size.
Bytes structuredPicture(std::size_t rowBytes, std::size_t rows) {
  Bytes out(rowBytes * rows);
  test::Lcg lcg(99);
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < rowBytes; ++x) {
      std::uint8_t v;
      switch ((y / 20 + x / 64) % 4) {
        case 0:
          v = 0x40;  // runs
          break;
        case 1:
          // Each row is the inverse of the one above, 00 11 00 11 over 11 00 11 00, so equal bytes
          // lie two columns or two rows away.
          v = static_cast<std::uint8_t>(((x ^ y) & 1) * 0x11);  // dither
          break;
        case 2:
          v = static_cast<std::uint8_t>(x / 3 + y / 7);  // gradient
          break;
        default:
          // The generator advances only for bytes of this kind, so the order of the two loops is
          // part of what the picture contains.
          const std::uint32_t r = lcg.next();
          // About one byte in eight is random; the others stay equal for nine columns, which
          // leaves short matches between the breaks.
          v = static_cast<std::uint8_t>((r >> 29) == 0 ? r >> 16 : x / 9);  // sparse noise
      }
      out[y * rowBytes + x] = v;
    }
  }
  return out;
}

TEST(ReadImageRecord, RoundTripsEveryWriter) {
  // 0x00-0x02: widths in bytes; 0x03, 0x13, 0x23: units of 1 (grey, 8-bit) and 2 bytes.
  for (std::uint8_t format : {0x00, 0x01, 0x02, 0x82, 0x03, 0x83, 0x13, 0x93, 0x23, 0xA3}) {
    const std::size_t unit = format == 0x23 || format == 0xA3 ? 2 : 1;
    for (std::int32_t width : {80, 160, 320}) {
      for (std::int32_t height : {120, 240}) {
        const std::size_t bytes = unit * width * height;
        for (int kind = 0; kind < 2; ++kind) {
          const Bytes source =
              kind == 0 ? randomPicture(bytes, width + height) : structuredPicture(unit * width, height);
          // The writer gets a buffer of exactly this size, and the length it returns is checked
          // against it below.
          const std::size_t bound = compressBound(width, height, format);
          Bytes dest(bound);
          CompressParams p;
          p.source = source;
          p.dest = dest;
          p.width = width;
          p.height = height;
          p.format = format;
          const std::uint32_t length = VGLPalmImageCompress(p, nullptr);
          const auto what = ::testing::Message() << "format " << int{format} << ", " << width << " x "
                                                 << height << (kind == 0 ? " random" : " structured");
          ASSERT_GT(length, 0u) << what;
          ASSERT_LE(length, bound) << what;
          DecodedPicture picture;
          if ((format & 0x0F) == 3 && length == 0xFFFE) {
            // Reported as cut at 64K: the first 65,534 bytes are not a whole record, but dest
            // holds all of it, followed by the unused rest of the buffer.
            const auto cut = readImageRecord(std::span(dest).first(length), picture);
            // Either code may come up, since the cut can fall inside a token or between two.
            EXPECT_TRUE(cut == RecordError::tooLittleOutput || cut == RecordError::truncated) << what;
            // Reads into the same picture, which must now hold the whole image even if the code is
            // trailingBytes: the comparisons below use it.
            const auto whole = readImageRecord(dest, picture);
            ASSERT_TRUE(whole == RecordError::none || whole == RecordError::trailingBytes) << what;
          } else {
            ASSERT_EQ(readImageRecord(std::span(dest).first(length), picture), RecordError::none) << what;
          }
          EXPECT_EQ(picture.width, width) << what;
          EXPECT_EQ(picture.height, height) << what;
          EXPECT_EQ(picture.widthBytes, static_cast<std::int32_t>(unit) * width) << what;
          EXPECT_TRUE(picture.pixels == source) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vurovaz

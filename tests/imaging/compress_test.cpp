/*
 * Compresses small made-up pictures and compares the records with fixed bytes, lengths and
 * warnings. A Picture goes through compress, which sizes the destination with compressBound, calls
 * VGLPalmImageCompress and returns the written bytes with the reported length. The golden table
 * pins the byte layout of types 0 to 3, using the reference search unless a test plugs in another.
 * The remaining tests cover unknown methods, the 64K limit, an exchanged search and a destination
 * that is too small; two of them fill CompressParams by hand to watch the destination directly.
 */
#include "imaging/compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imaging/match_reference.h"

#include "support/generators.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::cat;
using test::counting;

class RecordingNotifier : public CompressNotifier {
 public:
  // Stores copies, text first and title second, so the calls can be read after the views passed in
  // are gone.
  void warn(std::string_view text, std::string_view title) override { calls.emplace_back(text, title); }
  std::vector<std::pair<std::string, std::string>> calls;
};

// A constructor rather than an aggregate: GCC 12 at -O3 reports the vectors of aggregate table
// rows as maybe uninitialized on the exception cleanup path (-Wmaybe-uninitialized).
struct Picture {
  // Only source is moved; inside each pair of parentheses the name means the parameter, not the
  // member.
  Picture(std::uint8_t format, std::int32_t width, std::int32_t height, Bytes source,
          std::int32_t extraValue = 0, std::uint8_t extraByte = 0)
      : format(format),
        width(width),
        height(height),
        source(std::move(source)),
        extraValue(extraValue),
        extraByte(extraByte) {}
  std::uint8_t format;
  std::int32_t width, height;
  Bytes source;  // the picture, then whatever follows it in its buffer
  std::int32_t extraValue;
  std::uint8_t extraByte;
};

// The length is kept apart from the record because the record is clamped to the destination's size
// while the length is as reported.
struct Written {
  Bytes record;  // the first `length` bytes of dest
  std::uint32_t length;
};

Written compress(const Picture& pic, CompressNotifier* notifier = nullptr,
                 const MatchSearch& search = kReferenceSearch) {
  // The 0xEE filling makes a byte that was counted but not written show up in a comparison.
  Bytes dest(compressBound(pic.width, pic.height, pic.format), 0xEE);
  CompressParams p;
  p.source = pic.source;
  p.dest = dest;
  p.width = pic.width;
  p.height = pic.height;
  p.extraValue = pic.extraValue;
  p.extraByte = pic.extraByte;
  p.format = pic.format;
  const std::uint32_t length = VGLPalmImageCompress(p, notifier, search);
  EXPECT_LE(length, dest.size());
  // If the length exceeds the buffer, the expectation above has failed already, and the clamp
  // keeps resize from adding zeros that were never written.
  dest.resize(std::min<std::size_t>(length, dest.size()));
  return {dest, length};
}

Bytes repeated(std::size_t count, Bytes unit) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

TEST(VGLPalmImageCompress, GoldenRecords) {
  // Five units and then 1 to 19 make the 24 of one row.
  const Bytes row24 = cat({{5, 5, 5, 5, 9}, counting(1, 19)});
  Bytes row24Below = row24;
  // Changes the last unit from 0x13 to 0x14, so the row above matches for only 23 units. The
  // record takes them as 18 and 5 and ends with 0x14 as a literal.
  row24Below.back() = 0x14;
  struct Case {
    const char* what;
    Picture picture;
    Bytes expected;  // pad byte included
  };
  // Type 3 records open with six bytes: format, 0x06, width / 2, height, extraValue / 2 and
  // extraByte. In the first row the 120 pixels are one literal, a repeat of 0x71 + 3 = 116 and a
  // closing match of 3. In the third row nine equal units follow the picture, and the lengths
  // still add up to 120.
  const std::vector<Case> cases = {
      {"Type3 40x3 run: repeat then a closing short match",
       {0x03, 40, 3, Bytes(120, 0x12)},
       {0x03, 0x06, 0x14, 0x03, 0x00, 0x00, 0x12, 0x10, 0x71, 0x20}},
      {"Type3 40x10 run: two repeats, 258 + 138 + 3",
       {0x03, 40, 10, Bytes(400, 0x12)},
       {0x03, 0x06, 0x14, 0x0A, 0x00, 0x00, 0x12, 0x10, 0xFF, 0x10, 0x87, 0x20}},
      {"Type3 16-bit run stops at the picture's end whatever follows it",
       {0x23, 40, 3, repeated(120 + 9, {0x12, 0x34})},
       {0x23, 0x06, 0x14, 0x03, 0x00, 0x00, 0x12, 0x34, 0x10, 0x71, 0x20, 0x00}},
      {"Type3 24x2: literal runs of 16, a capped long match from the row above, short tail",
       {0x03, 24, 2, cat({row24, row24Below})},
       cat({{0x03, 0x06, 0x0C, 0x02, 0x00, 0x00, 0x05, 0x20, 0x0F, 0x09},
            counting(1, 15),
            {0x03, 0x10, 0x11, 0x12, 0x13, 0x8F, 0x02, 0x42, 0x00, 0x14, 0x00}})},
      {"Type3 literal folded into a long match from entry 16",
       {0x03, 24, 1, cat({counting(1, 18), counting(1, 5), {0x63}})},
       cat({{0x03, 0x06, 0x0C, 0x01, 0x00, 0x00, 0x01, 0x0F},
            counting(2, 17),
            {0x00, 0x12, 0x92, 0x10, 0x63, 0x00}})},
      {"Type3 header carries extraValue / 2 and extraByte",
       {0x13, 2, 1, {5, 6}, 9, 0x5A},
       {0x13, 0x06, 0x01, 0x01, 0x04, 0x5A, 0x05, 0x00, 0x06, 0x00}},
      {"Type3 negative extraValue halves toward zero",
       {0x03, 2, 1, {5, 6}, -3, 0},
       {0x03, 0x06, 0x01, 0x01, 0xFF, 0x00, 0x05, 0x00, 0x06, 0x00}},
      {"Type1 run of four, then a literal run",
       {0x01, 8, 1, {1, 1, 1, 1, 2, 3, 4, 5}},
       {0x01, 0x04, 0x01, 0x81, 0x01, 0x03, 0x02, 0x03, 0x04, 0x05, 0xFF, 0x00}},
      {"Type1 300-byte run split at 128",
       {0x01, 302, 1, cat({Bytes(300, 7), {1, 2}})},
       {0x01, 0x97, 0x01, 0xFD, 0x07, 0xFD, 0x07, 0xA9, 0x07, 0x01, 0x01, 0x02, 0xFF, 0x00}},
      {"Type0 stored, not padded", {0x00, 4, 3, counting(0, 11)}, cat({{0x00, 0x02, 0x03}, counting(0, 11)})},
      {"Type2 short matches from the in-row entries",
       {0x02, 15, 1, {7, 7, 7, 7, 7, 1, 2, 3, 1, 2, 3, 1, 2, 3, 9}},
       {0x02, 0x07, 0x01, 0x00, 0x07, 0x30, 0x02, 0x01, 0x02, 0x03, 0x52, 0x00, 0x09, 0x00}},
      {"Type2 19-byte match cut to 18 carries the two literals after it",
       {0x82, 21, 1, cat({Bytes(20, 5), {6}})},
       {0x82, 0x0A, 0x01, 0x00, 0x05, 0xAF, 0x00, 0x05, 0x06, 0x00}},
  };
  for (const auto& c : cases) {
    const auto out = compress(c.picture);
    EXPECT_EQ(out.record, c.expected) << c.what;
    // The length includes the pad byte where there is one; the type 0 row stays at an odd 15
    // bytes.
    EXPECT_EQ(out.length, c.expected.size()) << c.what;
  }
}

TEST(VGLPalmImageCompress, UnknownMethodsWriteNothing) {
  const Bytes source(12, 3);
  for (int format = 0; format < 256; ++format) {
    // The low four bits choose the method, so 0 to 3 are skipped under each value of the upper
    // bits.
    if ((format & 0x0F) <= 3) continue;
    Bytes dest(64, 0xEE);
    CompressParams p;
    p.source = source;
    p.dest = dest;
    p.width = 4;
    p.height = 3;
    p.format = static_cast<std::uint8_t>(format);
    EXPECT_EQ(VGLPalmImageCompress(p, nullptr), 0u) << format;
    // A return of 0 is not enough: the destination must keep its filling too.
    EXPECT_EQ(dest, Bytes(64, 0xEE)) << format;
  }
}

// Distinct 16-bit units never match, so the record is all literals: 6 + 2n + ceil((n - 1) / 16).
Picture distinctUnits(std::int32_t count) {
  Picture pic{0x23, count, 1, {}};
  // The index is stored high byte first, which keeps the units distinct up to 65,536 of them.
  for (std::int32_t i = 0; i < count; ++i) {
    pic.source.push_back(static_cast<std::uint8_t>(i >> 8));
    pic.source.push_back(static_cast<std::uint8_t>(i));
  }
  return pic;
}

TEST(VGLPalmImageCompress, Over64kIsReportedAndCut) {
  RecordingNotifier notifier;
  // 6 + 63,542 + 1,986 = 65,534. One more unit adds two bytes and no new run byte, which gives the
  // 65,536 of the next call.
  const auto fits = compress(distinctUnits(31771), &notifier);
  EXPECT_EQ(fits.length, 65534u) << "exactly at the limit";
  EXPECT_TRUE(notifier.calls.empty());

  const auto over = compress(distinctUnits(31772), &notifier);
  EXPECT_EQ(over.length, 0xFFFEu) << "65,536 bytes are cut to 65,534";
  // ASSERT, because the lines below read the first call. The count of one also shows that the
  // picture that fits added none.
  ASSERT_EQ(notifier.calls.size(), 1u);
  EXPECT_EQ(notifier.calls[0].first, "over 64K");
  EXPECT_EQ(notifier.calls[0].second, "VGLPalmImageCompress/Type3");

  EXPECT_EQ(compress(distinctUnits(31772), nullptr).length, 0xFFFEu) << "no one to tell";
}

TEST(VGLPalmImageCompress, UsesThePluggedSearch) {
  // A lambda without captures converts to the finder's type, and the empty Match it returns leaves
  // the compressor with literals only.
  constexpr MatchFinder kNothing = [](const SearchPicture&, std::size_t) { return Match{}; };
  const Picture run{0x03, 40, 3, Bytes(120, 0x12)};
  const auto literalOnly = compress(run, nullptr, MatchSearch{kNothing, kNothing});
  // 119 literals after the first unit: seven runs of 16 and one of 7.
  EXPECT_EQ(literalOnly.length, 6u + 120u + 8u);
  const Picture type2{0x02, 40, 3, Bytes(120, 0x12)};
  // Three header bytes, 120 literals and four run bytes make 127, and a pad byte brings the record
  // to an even 128.
  EXPECT_EQ(compress(type2, nullptr, MatchSearch{kNothing, kNothing}).length, 3u + 120u + 4u + 1u);
}

TEST(VGLPalmImageCompress, TooSmallDestinationIsRefusedWithoutWriting) {
  const Bytes source(120, 0x12);
  const std::size_t bound = compressBound(40, 3, 0x03);
  // The buffer runs past the span handed over, so a write behind the destination's end would land
  // in bytes the test can inspect.
  Bytes buffer(bound + 4, 0xEE);
  auto call = [&] {
    CompressParams p;
    p.source = source;
    p.dest = std::span(buffer).first(bound - 1);
    p.width = 40;
    p.height = 3;
    p.format = 0x03;
    (void)VGLPalmImageCompress(p, nullptr);
  };
  // In a debug build the call must die, in a child process, with this text. With NDEBUG it simply
  // runs here and has to return.
  EXPECT_DEBUG_DEATH(call(), "caller contract");
#ifdef NDEBUG
  // Checked only with NDEBUG, since a call made in a child process could not change this buffer.
  // The comparison covers the destination and the five bytes behind it.
  EXPECT_EQ(buffer, Bytes(bound + 4, 0xEE));
#endif
}

}  // namespace
}  // namespace vurovaz

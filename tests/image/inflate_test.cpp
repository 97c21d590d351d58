// The fast inflater first and zlib alone must agree on every data block: the same status, the
// same zlib text, the same bytes, whatever the source's read sizes and the catalog's guess of
// where the block ends.
#include "image/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/catalog.h"
#include "image/picture_data.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHead = 32;  // bytes of a data block before its stream

// A zlib stream of bytes with the given window bits (15: zlib's default) and compression level.
Bytes deflated(const Bytes& bytes, int windowBits = 15, int level = Z_DEFAULT_COMPRESSION) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, uLong(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = uInt(bytes.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes block(const Bytes& stream) {
  Bytes out(kHead + stream.size(), 0xAB);
  std::copy(stream.begin(), stream.end(), out.begin() + kHead);
  return out;
}

// Pixels that compress, but not to nothing.
Bytes pattern(std::size_t bytes) {
  Bytes out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = std::uint8_t((i * 7 + i / 4096) ^ (i >> 9));
  return out;
}

// A stream of `empties` empty stored blocks, then one final stored block of data: longer than
// any read-ahead while it inflates to almost nothing.
Bytes paddedStream(std::size_t empties, const Bytes& data) {
  Bytes out = {0x78, 0x01};
  for (std::size_t i = 0; i < empties; ++i) out.insert(out.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
  const auto n = std::uint16_t(data.size());
  out.insert(out.end(),
             {0x01, std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n), std::uint8_t(~n >> 8)});
  out.insert(out.end(), data.begin(), data.end());
  const uLong check = adler32(adler32(0, nullptr, 0), data.data(), uInt(data.size()));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(check >> shift));
  return out;
}

struct StreamCase {
  const char* name;
  std::function<Bytes()> block;
};

const StreamCase kStreams[] = {
    {"Picture", [] { return block(deflated(pattern(300000))); }},
    {"PictureWithBytesBehindIt",
     [] {
       Bytes b = block(deflated(pattern(5000)));
       b.insert(b.end(), 700, 0x5A);
       return b;
     }},
    {"FillsTheBufferExactly", [] { return block(deflated(Bytes(kPictureBufferBytes, 3))); }},
    {"OneByteBeyondTheBuffer", [] { return block(deflated(Bytes(kPictureBufferBytes + 1, 3))); }},
    {"CutByTheEndOfTheData",
     [] {
       Bytes b = block(deflated(pattern(300000)));
       b.resize(b.size() / 2);
       return b;
     }},
    {"CutInItsHead", [] { return Bytes(kHead + 1, 0x78); }},
    {"HeadOnly", [] { return Bytes(kHead, 0); }},
    {"BrokenHeader",
     [] {
       return block({'n', 'o', 't', ' ', 'z'});
     }},
    {"BrokenBlockType",
     [] {
       Bytes s = deflated(pattern(1000));
       s[2] = 0xFF;
       return block(s);
     }},
    {"WrongCheckValue",
     [] {
       Bytes s = deflated(pattern(1000));
       s.back() ^= 1;
       return block(s);
     }},
    {"PresetDictionary",
     [] {
       return block({0x78, 0xBB, 0, 0, 0, 1, 0x03, 0x00});
     }},  // zlib gives no text
    {"SmallWindow", [] { return block(deflated(pattern(700000), 9)); }},
    {"StoredBlocksOnly", [] { return block(deflated(pattern(600000), 15, 0)); }},
    {"LongerThanTheReadAhead", [] { return block(paddedStream(kStreamReadBytes / 5 + 10, pattern(100))); }},
};

struct Outcome {
  PictureStatus status;
  std::string detail;
  Bytes pixels;
};

Outcome inflateWith(const Bytes& data, std::size_t chunk, std::uint32_t blockEnd, InflateRoute route,
                    PictureBuffers& buffers) {
  CatalogEntry entry;  // an empty rectangle: the stream alone decides
  entry.dataOffset = 1000;
  MemoryByteSource source(data, chunk);
  const PictureResult result = inflatePicture(source, entry, buffers, route, blockEnd);
  const Canvas& canvas = buffers.canvas();
  return {result.status, result.detail,
          Bytes(canvas.pixels.begin(), canvas.pixels.begin() + canvas.pixelBytes)};
}

class BothRoutes : public testing::TestWithParam<StreamCase> {
 protected:
  static void SetUpTestSuite() {
    fast = new PictureBuffers();
    zlib = new PictureBuffers();
  }
  static void TearDownTestSuite() {
    delete fast;
    delete zlib;
  }
  static PictureBuffers* fast;
  static PictureBuffers* zlib;
};
PictureBuffers* BothRoutes::fast = nullptr;
PictureBuffers* BothRoutes::zlib = nullptr;

TEST_P(BothRoutes, GiveTheSameResultForAnyReadsAndGuess) {
  const Bytes data = GetParam().block();
  // The catalog's guesses: none, one byte, the block exactly (1000 is the entry's offset).
  const std::uint32_t guesses[] = {0, 1001, std::uint32_t(1000 + data.size())};
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{33}, kArchiveReadBytes - 1}) {
    if (chunk == 1 && data.size() > 100000) continue;  // a byte per read is slow for zlib alone
    for (const std::uint32_t guess : guesses) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", block end " << guess);
      const Outcome viaZlib = inflateWith(data, chunk, guess, InflateRoute::zlibOnly, *zlib);
      const Outcome viaFast = inflateWith(data, chunk, guess, InflateRoute::fastFirst, *fast);
      EXPECT_EQ(viaFast.status, viaZlib.status);
      EXPECT_EQ(viaFast.detail, viaZlib.detail);
      EXPECT_TRUE(viaFast.pixels == viaZlib.pixels)
          << viaFast.pixels.size() << " vs " << viaZlib.pixels.size();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, BothRoutes, testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// The cases above reach each way they should: the zlib texts stay, the fast path succeeds.
TEST(BothRoutesReach, ZlibTextsAndTheFastInflatersOwnSuccess) {
  PictureBuffers buffers;
  const auto viaZlib = [&](const Bytes& data) {
    return inflateWith(data, 0, 0, InflateRoute::zlibOnly, buffers);
  };
  EXPECT_EQ(viaZlib(block({0x78, 0xBB, 0, 0, 0, 1, 0x03, 0x00})).detail, kNoZlibMessage);
  EXPECT_EQ(viaZlib(kStreams[3].block()).status, PictureStatus::outputFull);
  EXPECT_EQ(viaZlib(kStreams[13].block()).pixels, pattern(100));

  if (!buffers.hasFastInflater()) GTEST_SKIP() << "this build inflates with zlib alone";
  const Bytes picture = pattern(300000);
  EXPECT_EQ(FastInflater().inflate(deflated(picture), buffers.canvas().pixels), picture.size());
  EXPECT_EQ(FastInflater().inflate(deflated(picture, 9), buffers.canvas().pixels), std::nullopt)
      << "a window other than 32 KiB goes to zlib";
}

// A source that cannot go back (its file would not seek) serves the fast inflater, but a stream
// it declines is data that ends early: the zlib path must not go on from the middle of it.
TEST(BothRoutesReach, ASourceThatCannotRestartEndsTheDeclinedStream) {
  class OneWay final : public ByteSource {
   public:
    explicit OneWay(ByteSpan bytes) : memory_(bytes) {}
    std::size_t read(MutableByteSpan buffer) override { return memory_.read(buffer); }
    bool restart() override { return false; }

   private:
    MemoryByteSource memory_;
  };
  PictureBuffers buffers;
  if (!buffers.hasFastInflater()) GTEST_SKIP() << "this build inflates with zlib alone";
  CatalogEntry entry;
  entry.dataOffset = 1000;
  const Bytes picture = pattern(5000);
  const Bytes data = block(deflated(picture));
  OneWay whole(data);
  EXPECT_EQ(inflatePicture(whole, entry, buffers).status, PictureStatus::ok);
  EXPECT_EQ(
      Bytes(buffers.canvas().pixels.begin(), buffers.canvas().pixels.begin() + buffers.canvas().pixelBytes),
      picture);

  OneWay cutByTheGuess(data);  // the catalog's guess leaves the fast inflater half the stream
  const PictureResult result = inflatePicture(cutByTheGuess, entry, buffers, InflateRoute::fastFirst,
                                              1000 + std::uint32_t(data.size() / 2));
  EXPECT_EQ(result.status, PictureStatus::inflateError);
  EXPECT_EQ(result.detail, "unexpected end of file");
  EXPECT_EQ(buffers.canvas().pixelBytes, 0u);
}

TEST(DataBlockEnds, NextLargerOffsetInTheSameArchive) {
  const auto entry = [](const char* archive, std::uint32_t offset) {
    CatalogEntry e;
    std::strncpy(e.archive, archive, sizeof e.archive - 1);
    e.dataOffset = offset;
    return e;
  };
  const std::vector<CatalogEntry> entries = {entry("Back_c", 500), entry("Chr_c", 100),  entry("Back_c", 100),
                                             entry("Back_c", 500), entry("Back_c", 300), entry("Chr_c", 900)};
  EXPECT_EQ(dataBlockEnds(entries), (std::vector<std::uint32_t>{0, 900, 300, 0, 500, 0}));
  EXPECT_TRUE(dataBlockEnds({}).empty());
}

}  // namespace
}  // namespace vurovaz

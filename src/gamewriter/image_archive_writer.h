// Writer of the game's image archives (Image/<name>.pcd), for tests, fuzz seeds and the sample
// game. Pictures and names are given in memory; imageArchive() lays out the file byte for byte
// and writeImageArchiveFile() puts it into a game folder.
//
// File layout, all numbers little-endian:
//   10 bytes the reader skips (written as 0xA5)
//   N u32, the number of index records
//   N index records, back to back, each:
//     two u32 values the reader skips (ImageArchivePicture::unread)
//     left, top, right, bottom: four 32-bit values (the reader keeps the low 16 bits, signed)
//     L1 i32, the first name with every byte inverted (stored byte = ~text byte)
//     L2 i32, the second name, inverted in the same way
//     data offset u32: where the picture's data block starts, from the start of the file
//   the data blocks, in picture order, right behind the index, each:
//     32 bytes the reader skips (written as 0x5A)
//     one zlib stream (RFC 1950 wrapper) of the pixels: 4 bytes each, blue, green, red, alpha,
//     rows from top to bottom
//
// Every field can be set to a value a real archive would never hold, so damaged archives are
// written with the same calls: a count N that does not match the records, name lengths that do
// not match the names (zero, negative, beyond the file), a stored zero byte behind the first
// name, rectangles beyond 16 bits, a wrong data offset, a data block that is not a zlib stream,
// pixels that do not match the rectangle, and a file cut short anywhere.
//
//   ImageArchivePicture a{.firstName = sj("背景"), .secondName = "a", .right = 4, .bottom = 2,
//                         .pixels = testPattern(4, 2, 1)};
//   ImageArchive archive = imageArchive(std::span(&a, 1));
//   bool ok = writeImageArchiveFile(gameFolder, "Back_c", archive.bytes);
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vurovaz::gamewriter {

inline constexpr std::size_t kImageArchiveHeaderBytes = 14;  // skipped bytes and N
inline constexpr std::size_t kImageRecordFixedBytes = 36;    // an index record without its names
inline constexpr std::size_t kImageBlockSkipBytes = 32;      // bytes before a block's zlib stream

struct ImageArchivePicture {
  std::string firstName;  // CP932 text bytes as the reader should see them; stored inverted
  std::string secondName;
  // Store one zero byte behind the first name (inverted, as 0xFF) and count it in L1, as some
  // archives do.
  bool firstNameZero = false;
  std::int32_t left = 0;  // written as full 32-bit values
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  // BGRA pixels, (right - left) x (bottom - top) of them for a sound picture; written as given.
  std::vector<std::uint8_t> pixels;
  int level = 9;  // zlib compression level of the pixels' stream

  // Overrides for damaged archives. Lengths are written instead of the stored bytes' count;
  // the name bytes themselves are still written in full.
  std::optional<std::int32_t> firstLength;
  std::optional<std::int32_t> secondLength;
  std::optional<std::uint32_t> dataOffset;  // written instead of the block's real position
  // Bytes written behind the block's 32 skipped bytes instead of the zlib stream of pixels.
  std::optional<std::vector<std::uint8_t>> rawStream;
  std::uint32_t unread[2] = {0, 0};
};

struct ImageArchiveOptions {
  std::optional<std::uint32_t> count;    // N written instead of the number of pictures
  std::optional<std::size_t> fileBytes;  // cut the finished file to this many bytes
};

struct ImageArchive {
  std::vector<std::uint8_t> bytes;  // the whole file (cut if asked)
  // Real position of each picture's data block in the uncut file, whether or not the index
  // says so; the zlib stream starts kImageBlockSkipBytes behind it.
  std::vector<std::uint32_t> dataOffsets;
  std::size_t indexBytes = 0;  // header and index records: where the first data block starts
};

// The archive file of the pictures, in the order given.
[[nodiscard]] ImageArchive imageArchive(std::span<const ImageArchivePicture> pictures,
                                        const ImageArchiveOptions& options = {});

// Writes gameFolder/Image/<archive>.pcd (archive without extension, e.g. "Chr_c") through the
// safe writer, creating the Image folder. False when it cannot; error then says why.
[[nodiscard]] bool writeImageArchiveFile(const std::filesystem::path& gameFolder, std::string_view archive,
                                         ByteSpan bytes, std::string* error = nullptr);

// The pixels of the picture at index i, for a picture that holds none.
using PixelSource = std::function<std::vector<std::uint8_t>(std::size_t index)>;

// The same file as imageArchive(pictures) once each picture's pixels are filled in, written
// as above: a picture without pixels (and without a raw stream) takes pixelsOf(its index),
// which is drawn, deflated and dropped in turn, so only the deflated streams are held at once.
[[nodiscard]] bool writeImageArchiveFile(const std::filesystem::path& gameFolder, std::string_view archive,
                                         std::span<const ImageArchivePicture> pictures,
                                         const PixelSource& pixelsOf, std::string* error = nullptr);

// An asymmetric picture of width x height BGRA pixels: every channel has its own gradient, so
// flips, channel swaps and row order show. seed shifts all values, to tell pictures apart.
[[nodiscard]] std::vector<std::uint8_t> testPattern(int width, int height, std::uint8_t seed = 0);

// A picture of width x height test-pattern pixels at the stage's corner, with the given names
// (raw CP932 bytes): the usual fixture of the catalog tests.
[[nodiscard]] ImageArchivePicture namedPicture(std::string firstName, std::string secondName, int width = 1,
                                               int height = 1);

}  // namespace vurovaz::gamewriter

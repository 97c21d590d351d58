/*
 * Builds image archives: a filled header ending in the picture count, an index of variable-length
 * records, then one data block per picture. The blocks are made first, on several threads when
 * there is enough to deflate, because their sizes decide the offsets that the index stores. The
 * index is then laid out from those sizes, and the result is either joined in memory or sent piece
 * by piece to writeGameFile.
 */
#include "gamewriter/image_archive_writer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "gamewriter/archive_bytes.h"
#include "gamewriter/game_file.h"
#include "pdb/byte_sink.h"

namespace vurovaz::gamewriter {
namespace {

constexpr std::uint8_t kHeaderFill = 0xA5;
constexpr std::uint8_t kBlockFill = 0x5A;

// Names are stored with every bit flipped: 'A' (0x41) becomes 0xBE.
void appendInverted(std::vector<std::uint8_t>& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(~static_cast<std::uint8_t>(c)));
}

// True when the pixels must come from the callback: the picture has neither pixels nor a ready
// stream of its own. An empty callback makes this false, and the picture's empty pixels are then
// deflated as they are.
[[nodiscard]] bool drawnLater(const ImageArchivePicture& picture, const PixelSource& pixelsOf) {
  return pixelsOf && picture.pixels.empty() && !picture.rawStream;
}

// The filler comes first, then the stream. A raw stream goes in unchanged and takes precedence
// over both kinds of pixels. pixelsOf is called here, on whichever thread took the picture, so it
// must bear concurrent calls.
std::vector<std::uint8_t> dataBlock(const ImageArchivePicture& picture, std::size_t index,
                                    const PixelSource& pixelsOf) {
  std::vector<std::uint8_t> block(kImageBlockSkipBytes, kBlockFill);
  const std::vector<std::uint8_t> stream = picture.rawStream ? *picture.rawStream
                                           : drawnLater(picture, pixelsOf)
                                               ? deflateAll(pixelsOf(index), "image archive", picture.level)
                                               : deflateAll(picture.pixels, "image archive", picture.level);
  block.insert(block.end(), stream.begin(), stream.end());
  return block;
}

// Every picture's data block. Deflating a large game's pictures takes most of its making, so
// they are shared out among a few threads; each block depends on its own picture only.
std::vector<std::vector<std::uint8_t>> dataBlocks(std::span<const ImageArchivePicture> pictures,
                                                  const PixelSource& pixelsOf = {}) {
  constexpr std::size_t kBytesPerThread = std::size_t(16) << 20;
  std::size_t bytes = 0;
  for (const auto& picture : pictures) {
    // A picture drawn later will have the pixels its rectangle holds.
    const auto area = [](std::int32_t low, std::int32_t high) {
      // The subtraction is done in 64 bits because the distance between two 32-bit edges can
      // overflow 32. A reversed or empty range counts as 0.
      return high > low ? std::size_t(std::int64_t(high) - low) : std::size_t(0);
    };
    bytes += drawnLater(picture, pixelsOf)
                 ? area(picture.left, picture.right) * area(picture.top, picture.bottom) * 4
                 : picture.pixels.size();
  }
  // One thread per full 16 MiB of pixels, at most 4 and at most what the processor reports, where
  // a report of 0 is taken as 1. 40 MiB gives 2, the caller and one helper; below 32 MiB the
  // caller works alone.
  const std::size_t threads =
      std::min<std::size_t>({bytes / kBytesPerThread, std::max(1u, std::thread::hardware_concurrency()), 4});
  std::vector<std::vector<std::uint8_t>> blocks(pictures.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    try {
      // The shared counter gives each index to one thread, so the threads write to different
      // elements of blocks, which is already at full size, and need no lock.
      for (std::size_t i; (i = next++) < pictures.size();) blocks[i] = dataBlock(pictures[i], i, pixelsOf);
    } catch (...) {
      // An exception that leaves a thread's function would end the program, so it is kept for the
      // caller. If several threads fail, the last one stored is kept.
      const std::lock_guard lock(failureLock);
      failure = std::current_exception();
    }
  };
  {
    // The helpers join when this scope closes, so every block is finished and failure can be read
    // without the lock afterwards.
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
  return blocks;
}

// Must match the bytes appendRecord writes, since the block offsets are computed from it before
// any record exists. The length overrides play no part: they change the number stored, not the
// bytes that follow it.
std::size_t recordBytes(const ImageArchivePicture& picture) {
  return kImageRecordFixedBytes + picture.firstName.size() + (picture.firstNameZero ? 1 : 0) +
         picture.secondName.size();
}

void appendRecord(std::vector<std::uint8_t>& out, const ImageArchivePicture& picture, std::uint32_t offset) {
  appendLe32(out, picture.unread[0]);
  appendLe32(out, picture.unread[1]);
  for (const std::int32_t edge : {picture.left, picture.top, picture.right, picture.bottom}) {
    appendLe32(out, static_cast<std::uint32_t>(edge));
  }
  // The stored length counts the terminating zero when there is one, so "abc" with its zero gives
  // 4, unless firstLength replaces it.
  const std::size_t firstStored = picture.firstName.size() + (picture.firstNameZero ? 1 : 0);
  appendLe32(
      out, static_cast<std::uint32_t>(picture.firstLength.value_or(static_cast<std::int32_t>(firstStored))));
  appendInverted(out, picture.firstName);
  // The terminating zero, inverted like the rest of the name.
  if (picture.firstNameZero) out.push_back(0xFF);
  appendLe32(out, static_cast<std::uint32_t>(
                      picture.secondLength.value_or(static_cast<std::int32_t>(picture.secondName.size()))));
  appendInverted(out, picture.secondName);
  appendLe32(out, picture.dataOffset.value_or(offset));
}

// The header and the index, with each block's position, for blocks of the given sizes.
std::vector<std::uint8_t> headerAndIndex(std::span<const ImageArchivePicture> pictures,
                                         const std::vector<std::vector<std::uint8_t>>& blocks,
                                         const ImageArchiveOptions& options, ImageArchive& archive) {
  archive.indexBytes = kImageArchiveHeaderBytes;
  for (const auto& picture : pictures) archive.indexBytes += recordBytes(picture);
  // Offsets count from the start of the file and point at a block's filler, not at its stream.
  // With an index ending at 100 and blocks of 50 and 70 bytes, they are 100 and 150.
  std::size_t position = archive.indexBytes;
  for (const auto& block : blocks) {
    archive.dataOffsets.push_back(static_cast<std::uint32_t>(position));
    position += block.size();
  }
  // The count takes the last four bytes of the header, so the fill stops short of them.
  std::vector<std::uint8_t> out(kImageArchiveHeaderBytes - 4, kHeaderFill);
  out.reserve(archive.indexBytes);
  appendLe32(out, options.count.value_or(static_cast<std::uint32_t>(pictures.size())));
  for (std::size_t i = 0; i < pictures.size(); ++i) appendRecord(out, pictures[i], archive.dataOffsets[i]);
  return out;
}

}  // namespace

ImageArchive imageArchive(std::span<const ImageArchivePicture> pictures, const ImageArchiveOptions& options) {
  ImageArchive archive;
  const std::vector<std::vector<std::uint8_t>> blocks = dataBlocks(pictures);
  std::vector<std::uint8_t>& out = archive.bytes;
  // This call also sets indexBytes and dataOffsets in archive.
  out = headerAndIndex(pictures, blocks, options, archive);
  std::size_t size = out.size();
  for (const auto& block : blocks) size += block.size();
  out.reserve(size);
  for (const auto& block : blocks) out.insert(out.end(), block.begin(), block.end());
  // fileBytes can only shorten the archive; a larger value changes nothing. indexBytes and
  // dataOffsets still describe the uncut layout.
  if (options.fileBytes && *options.fileBytes < out.size()) out.resize(*options.fileBytes);
  return archive;
}

bool writeImageArchiveFile(const std::filesystem::path& gameFolder, std::string_view archive, ByteSpan bytes,
                           std::string* error) {
  return writeGameFile(
      gameFolder, "Image", std::string(archive) + ".pcd",
      [bytes](ByteSink& sink) { return sink.write(bytes); }, error);
}

bool writeImageArchiveFile(const std::filesystem::path& gameFolder, std::string_view archive,
                           std::span<const ImageArchivePicture> pictures, const PixelSource& pixelsOf,
                           std::string* error) {
  // All deflating is done before the file is begun, so an exception from pixelsOf or zlib leaves
  // the game folder untouched.
  const std::vector<std::vector<std::uint8_t>> blocks = dataBlocks(pictures, pixelsOf);
  // Only receives the offsets while the index is built; its bytes stay empty, as the blocks go to
  // the sink without being joined first.
  ImageArchive layout;
  const std::vector<std::uint8_t> index = headerAndIndex(pictures, blocks, {}, layout);
  return writeGameFile(
      gameFolder, "Image", std::string(archive) + ".pcd",
      [&](ByteSink& sink) {
        // A refused write ends the producer with false, which tells the writer that the content is
        // incomplete.
        if (!sink.write(index)) return false;
        for (const auto& block : blocks)
          if (!sink.write(block)) return false;
        return true;
      },
      error);
}

ImageArchivePicture namedPicture(std::string firstName, std::string secondName, int width, int height) {
  ImageArchivePicture picture;
  picture.firstName = std::move(firstName);
  picture.secondName = std::move(secondName);
  picture.right = width;
  picture.bottom = height;
  picture.pixels = testPattern(width, height);
  return picture;
}

// Four bytes a pixel, rows from the top, each value wrapping at 256. With seed 0, the pixel at x
// 1, y 2 is 23, 86, 141, 210. The seed shifts the colours but not the alpha.
std::vector<std::uint8_t> testPattern(int width, int height, std::uint8_t seed) {
  std::vector<std::uint8_t> pixels;
  // Also keeps a negative size from turning into a huge reserve below.
  if (width <= 0 || height <= 0) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(static_cast<std::uint8_t>(seed + 16 + x * 7));              // blue: across
      pixels.push_back(static_cast<std::uint8_t>(seed + 64 + y * 11));             // green: down
      pixels.push_back(static_cast<std::uint8_t>(seed + 128 + x * 3 + y * 5));     // red: both
      pixels.push_back(static_cast<std::uint8_t>(255 - ((x + 2 * y) * 9) % 256));  // alpha
    }
  }
  return pixels;
}

}  // namespace vurovaz::gamewriter

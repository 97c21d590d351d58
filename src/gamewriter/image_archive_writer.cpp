/*
 * Lays out an image archive in memory and, as a separate step, saves bytes into a game folder.
 * imageArchive first adds up the record sizes to learn where the index ends, then makes the data
 * blocks, whose compressed sizes give the offsets, and only then writes header, records and
 * blocks. recordBytes and appendRecord must therefore agree byte for byte. Count, length and
 * offset overrides change the written numbers but never the layout. Several threads may make the
 * blocks; they share a counter and one slot for a failure.
 */
#include "gamewriter/image_archive_writer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "gamewriter/archive_bytes.h"

namespace vurovaz::gamewriter {
namespace {

constexpr std::uint8_t kHeaderFill = 0xA5;
constexpr std::uint8_t kBlockFill = 0x5A;

// ~ widens its operand to int, so the outer cast takes the low byte back: 0x94 is stored as 0x6B.
void appendInverted(std::vector<std::uint8_t>& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(~static_cast<std::uint8_t>(c)));
}

std::vector<std::uint8_t> dataBlock(const ImageArchivePicture& picture) {
  std::vector<std::uint8_t> block(kImageBlockSkipBytes, kBlockFill);
  // A raw stream, even an empty one, replaces the pixels and their level entirely. Otherwise
  // deflateAll throws when zlib refuses, for instance at a level outside -1 to 9.
  const std::vector<std::uint8_t> stream =
      picture.rawStream ? *picture.rawStream : deflateAll(picture.pixels, "image archive", picture.level);
  block.insert(block.end(), stream.begin(), stream.end());
  return block;
}

// Every picture's data block. Deflating a large game's pictures takes most of its making, so
// they are shared out among a few threads; each block depends on its own picture only.
std::vector<std::vector<std::uint8_t>> dataBlocks(std::span<const ImageArchivePicture> pictures) {
  constexpr std::size_t kBytesPerThread = std::size_t(16) << 20;
  std::size_t bytes = 0;
  for (const auto& picture : pictures) bytes += picture.pixels.size();
  // Nine 800 x 600 pictures hold 17,280,000 bytes, a little over 16 MiB, and give 1. Both 0 and 1
  // mean that the caller works alone. hardware_concurrency may return 0 when it does not know,
  // hence the floor of 1.
  const std::size_t threads =
      std::min<std::size_t>({bytes / kBytesPerThread, std::max(1u, std::thread::hardware_concurrency()), 4});
  std::vector<std::vector<std::uint8_t>> blocks(pictures.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    try {
      // Each index is handed out once and blocks already has its full size, so the workers fill
      // separate elements without a lock. A worker that meets an exception stops; the others go
      // on.
      for (std::size_t i; (i = next++) < pictures.size();) blocks[i] = dataBlock(pictures[i]);
    } catch (...) {
      const std::lock_guard lock(failureLock);
      failure = std::current_exception();
    }
  };
  {
    // The jthreads join when this scope closes, so after it every worker has finished and failure
    // can be read without the lock.
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
  return blocks;
}

// Must give exactly the bytes appendRecord writes, or every data offset is off. Overridden lengths
// do not count here, since the names are stored in full anyway. Names of 4 and 1 bytes make a
// record of 41.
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
  // The zero byte counts as part of the name: a two-byte name with it is written with length 3.
  const std::size_t firstStored = picture.firstName.size() + (picture.firstNameZero ? 1 : 0);
  appendLe32(
      out, static_cast<std::uint32_t>(picture.firstLength.value_or(static_cast<std::int32_t>(firstStored))));
  appendInverted(out, picture.firstName);
  if (picture.firstNameZero) out.push_back(0xFF);
  appendLe32(out, static_cast<std::uint32_t>(
                      picture.secondLength.value_or(static_cast<std::int32_t>(picture.secondName.size()))));
  appendInverted(out, picture.secondName);
  appendLe32(out, picture.dataOffset.value_or(offset));
}

}  // namespace

ImageArchive imageArchive(std::span<const ImageArchivePicture> pictures, const ImageArchiveOptions& options) {
  ImageArchive archive;
  archive.indexBytes = kImageArchiveHeaderBytes;
  for (const auto& picture : pictures) archive.indexBytes += recordBytes(picture);

  // The blocks come before the index because each offset depends on the compressed sizes in front
  // of it. With a single record of 41 bytes the first block starts at 14 + 41 = 55.
  const std::vector<std::vector<std::uint8_t>> blocks = dataBlocks(pictures);
  std::size_t position = archive.indexBytes;
  for (const auto& block : blocks) {
    archive.dataOffsets.push_back(static_cast<std::uint32_t>(position));
    position += block.size();
  }

  std::vector<std::uint8_t>& out = archive.bytes;
  out.reserve(position);
  out.assign(kImageArchiveHeaderBytes - 4, kHeaderFill);
  appendLe32(out, options.count.value_or(static_cast<std::uint32_t>(pictures.size())));
  for (std::size_t i = 0; i < pictures.size(); ++i) appendRecord(out, pictures[i], archive.dataOffsets[i]);
  for (const auto& block : blocks) out.insert(out.end(), block.begin(), block.end());
  // Only shortens: a size at or beyond the end leaves the file as it is, without padding.
  if (options.fileBytes && *options.fileBytes < out.size()) out.resize(*options.fileBytes);
  return archive;
}

bool writeImageArchiveFile(const std::filesystem::path& gameFolder, std::string_view archive,
                           ByteSpan bytes) {
  std::error_code error;
  const auto folder = gameFolder / "Image";
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  // An existing archive of this name is emptied first. If the file cannot be opened, the write
  // does nothing and the failed stream turns into false.
  std::ofstream file(folder / (std::string(archive) + ".pcd"), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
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

std::vector<std::uint8_t> testPattern(int width, int height, std::uint8_t seed) {
  std::vector<std::uint8_t> pixels;
  // Has to come before the reserve: a negative side cast to size_t would ask for an enormous
  // buffer.
  if (width <= 0 || height <= 0) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The casts wrap modulo 256: with seed 0, blue at x = 35 is 16 + 245 = 261, stored as 5.
      // Alpha depends on the position only, not on the seed.
      pixels.push_back(static_cast<std::uint8_t>(seed + 16 + x * 7));              // blue: across
      pixels.push_back(static_cast<std::uint8_t>(seed + 64 + y * 11));             // green: down
      pixels.push_back(static_cast<std::uint8_t>(seed + 128 + x * 3 + y * 5));     // red: both
      pixels.push_back(static_cast<std::uint8_t>(255 - ((x + 2 * y) * 9) % 256));  // alpha
    }
  }
  return pixels;
}

}  // namespace vurovaz::gamewriter

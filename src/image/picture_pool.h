// Converts a catalog's pictures on worker threads ahead of the job's thread, which takes them
// in catalog order. The workers never reach the panel: what a picture's conversion would show
// (its failure, the compressor's warnings) travels with its outcome, and the taker shows it, so
// the panel sees what a conversion on the job's thread alone would show.
//
// Each worker owns its picture buffers; finished records wait in a fixed ring of slots, four per
// worker, so a worker is at most that far ahead of the taker. Each side wakes the other only
// when it waits: a worker for a free slot, the taker for the very picture delivered.
//
// Running short of memory or threads is not fatal: the pool takes as many workers as it can have
// buffers and threads for, down to none (the taker converts), and an exception in a worker
// (std::bad_alloc) travels with its picture's outcome and is rethrown by take on the taker's
// thread, at the picture where it happened.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "image/picture_data.h"
#include "jobapi/settings.h"
#include "pdb/input_file.h"

namespace vurovaz {

struct ImageCatalog;

enum class PictureStep : std::uint8_t {
  converted,
  cannotOpen,  // the archive file did not open or read; path names it, systemError says why
  notRegular,  // the archive is not a regular file (a FIFO, a folder); path names it
  failed,      // the inflater failed; failure says how
};

// One picture's conversion as the taker sees it.
struct PictureOutcome {
  PictureStep step = PictureStep::converted;
  std::string path;       // the picture's archive file
  int systemError = 0;    // cannotOpen: the errno of the failed call
  PictureResult failure;  // failed: status and zlib's text
  ByteSpan record;        // converted: the image record, valid until the next take
  std::vector<std::pair<std::string, std::string>> warnings;  // (text, title) the compressor showed
  std::exception_ptr exception;                               // what the worker threw, if it threw
};

// The archive file of one worker's pictures, read from a picture's data block on. It stays open
// from one picture to the next of the same archive, as consecutive pictures mostly are: opening
// it anew for each costs more system calls than reading a small picture. A position beyond the
// end of the file reads as no data, like a block that the end of the file cuts short.
class OpenArchive final : public ByteSource {
 public:
  // Opens path, or keeps it when it is the one open, and moves to dataOffset.
  [[nodiscard]] ReadResult open(const std::string& path, std::uint32_t dataOffset);
  // The same for a game file named as the catalog names it: its letter case is looked up on
  // disk only when it is not the archive already open, not again for every picture.
  [[nodiscard]] ReadResult openGameFile(std::string_view gameFolder, const std::string& named,
                                        std::uint32_t dataOffset);
  // The path on disk that the last openGameFile opened or tried.
  [[nodiscard]] const std::string& triedPath() const noexcept { return tried_; }
  [[nodiscard]] std::size_t read(MutableByteSpan buffer) override { return file_.read(buffer); }
  [[nodiscard]] bool restart() override { return file_.seek(dataOffset_).ok(); }

 private:
  InputFile file_;
  std::string path_;   // of the open file; empty when none is
  std::string named_;  // the open file as openGameFile was given it; empty when none is
  std::string tried_;
  std::uint32_t dataOffset_ = 0;
};

// Converts catalog entry `entry` into buffers and outcome: opens its archive in archive,
// inflates, encodes. blockEnd: where the catalog lets its data block end, as dataBlockEnds gives
// it.
void convertPicture(const JobSettings& settings, const CatalogEntry& entry, std::uint32_t blockEnd,
                    PictureBuffers& buffers, OpenArchive& archive, PictureOutcome& outcome);

// The number of workers for a setting (0: one per processor), at most one per picture.
[[nodiscard]] unsigned pictureWorkers(unsigned setting, std::size_t pictures);

class PicturePool {
 public:
  // Converts the first `count` entries of catalog on `workers` threads; with fewer than two, or
  // when no thread can be started, take converts on the calling thread. When the buffers for
  // `workers` cannot be had, half as many are tried, down to one; throws std::bad_alloc only
  // when not even the taker's own buffers can be had.
  PicturePool(const JobSettings& settings, const ImageCatalog& catalog, std::size_t count, unsigned workers);
  // Stops the workers (what they have not delivered is dropped) and joins them.
  ~PicturePool();
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // The outcome of picture index, taken in order 0, 1, 2, ...; waits until it is converted.
  // The outcome and its record stay valid until the next take. Rethrows what converting the
  // picture threw.
  [[nodiscard]] const PictureOutcome& take(std::size_t index);
  // The worker threads running (0: take converts).
  [[nodiscard]] std::size_t threads() const noexcept { return threads_.size(); }
  // The workers whose buffers could be had; threads() may be fewer when threads ran short.
  [[nodiscard]] unsigned workersWithBuffers() const noexcept {
    return static_cast<unsigned>(buffers_.size());
  }

 private:
  static constexpr std::size_t kNoPicture = SIZE_MAX;

  struct Slot {
    PictureOutcome outcome;
    std::vector<std::uint8_t> record;  // the outcome's record
    std::size_t picture = 0;           // which picture the slot holds once ready
    bool ready = false;
  };

  void allocate(unsigned workers);
  void startThreads();
  void work(PictureBuffers& buffers);

  const JobSettings& settings_;
  const ImageCatalog& catalog_;
  const std::size_t count_;
  const std::vector<std::uint32_t> blockEnds_;            // of the first count_ entries
  std::vector<Slot> slots_;                               // picture i goes into slot i % size
  std::vector<std::unique_ptr<PictureBuffers>> buffers_;  // one per worker, or the caller's own

  std::mutex mutex_;
  std::condition_variable delivered_;  // a slot became ready
  std::condition_variable released_;   // the taker moved on, or the pool stops
  std::size_t next_ = 0;               // the next picture a worker starts
  std::size_t taken_ = 0;              // pictures before this one need no slot any more
  std::size_t awaited_ = kNoPicture;   // the picture the taker waits for
  unsigned idleWorkers_ = 0;           // workers waiting for a free slot
  bool stopping_ = false;

  std::size_t nextTake_ = 0;  // the taker's thread only
  OpenArchive takerArchive_;  // the taker's thread only, when it converts

  std::vector<std::thread> threads_;  // last: started once everything above exists
};

}  // namespace vurovaz

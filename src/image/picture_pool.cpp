#include "image/picture_pool.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <iterator>
#include <system_error>

#include "base/interrupt_mask.h"
#include "base/paths.h"
#include "image/catalog.h"
#include "imaging/compress.h"
#include "pdb/game_files.h"
#include "pdb/input_file.h"

namespace vurovaz {

namespace {

// Pictures differ several times over in cost: with a deeper ring the others keep working past a
// slow one instead of waiting for the taker to get by it.
constexpr std::size_t kSlotsPerWorker = 4;

// Keeps the compressor's warnings for the taker to show.
class WarningList final : public CompressNotifier {
 public:
  explicit WarningList(std::vector<std::pair<std::string, std::string>>& warnings) noexcept
      : warnings_(warnings) {}
  void warn(std::string_view text, std::string_view title) override { warnings_.emplace_back(text, title); }

 private:
  std::vector<std::pair<std::string, std::string>>& warnings_;
};

}  // namespace

ReadResult OpenArchive::open(const std::string& path, std::uint32_t dataOffset) {
  dataOffset_ = dataOffset;
  // path_ is set only after a successful open, so a failed one is tried again for the next picture
  // of that archive.
  if (path_.empty() || path != path_) {
    path_.clear();
    if (const ReadResult opened = file_.open(path); !opened.ok()) return opened;
    path_ = path;
  }
  return file_.seek(dataOffset);
}

ReadResult OpenArchive::openGameFile(std::string_view gameFolder, const std::string& named,
                                     std::uint32_t dataOffset) {
  if (path_.empty() || named != named_) tried_ = gameFileOnDisk(gameFolder, named);
  const ReadResult opened = open(tried_, dataOffset);
  named_ = path_.empty() ? std::string() : named;
  return opened;
}

void convertPicture(const JobSettings& settings, const CatalogEntry& entry, std::uint32_t blockEnd,
                    PictureBuffers& buffers, OpenArchive& archive, PictureOutcome& outcome) {
  outcome.step = PictureStep::converted;
  outcome.failure = {};
  outcome.record = {};
  outcome.warnings.clear();
  outcome.systemError = 0;
  outcome.exception = nullptr;
  const ReadResult opened = archive.openGameFile(
      settings.gameFolder,
      imageArchivePath(settings.gameFolder,
                       std::string(entry.archive, std::find(entry.archive, std::end(entry.archive), '\0'))),
      entry.dataOffset);
  outcome.path = archive.triedPath();
  if (!opened.ok()) {
    outcome.step =
        opened.status == ReadStatus::notRegular ? PictureStep::notRegular : PictureStep::cannotOpen;
    outcome.systemError = opened.error;
    return;
  }
  PictureResult result = inflatePicture(archive, entry, buffers, inflateRoute(settings), blockEnd);
  if (result.status != PictureStatus::ok) {
    outcome.step = PictureStep::failed;
    outcome.failure = std::move(result);
    return;
  }
  WarningList warnings(outcome.warnings);
  const std::uint32_t length = encodePicture(entry, settings.modeCode, buffers, &warnings);
  outcome.record = buffers.recordBuffer().first(length);
}

unsigned pictureWorkers(unsigned setting, std::size_t pictures) {
  unsigned workers = setting != 0 ? setting : std::thread::hardware_concurrency();
  workers = std::clamp(workers, 1u, kMaxWorkers);
  // Four workers for three pictures become three; no pictures still leave one.
  return static_cast<unsigned>(std::min<std::size_t>(workers, std::max<std::size_t>(pictures, 1)));
}

PicturePool::PicturePool(const JobSettings& settings, const ImageCatalog& catalog, std::size_t count,
                         unsigned workers)
    : settings_(settings),
      catalog_(catalog),
      count_(count),
      blockEnds_(dataBlockEnds(std::span(catalog.entries).first(count))) {
  for (unsigned tried = std::max(workers, 1u);; tried /= 2) {
    try {
      allocate(tried);
      break;
    } catch (const std::bad_alloc&) {
      slots_.clear();
      buffers_.clear();
      if (tried == 1) throw;
    }
  }
  if (buffers_.size() >= 2) startThreads();
  if (threads_.empty()) {
    slots_.resize(1);
    buffers_.resize(1);
    buffers_.front()->clear();
  }
}

void PicturePool::allocate(unsigned workers) {
  slots_.resize(workers >= 2 ? std::size_t{workers} * kSlotsPerWorker : 1);
  buffers_.reserve(workers);
  for (unsigned w = 0; w < workers; ++w)
    buffers_.push_back(std::make_unique<PictureBuffers>(PictureBuffers::Uncleared{}));
}

// Fewer threads than asked for (the system refused one, or the memory for its stack): those
// that started do the work. No exception may leave here while a thread runs, or the threads
// would be destroyed unjoined.
void PicturePool::startThreads() {
  try {
    threads_.reserve(buffers_.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  const InterruptsBlocked workersTakeNoCtrlC;
  for (auto& buffers : buffers_) {
    try {
      // Each PictureBuffers stays put behind its unique_ptr, so this reference survives the resize
      // below, which cuts only buffers no thread was given.
      threads_.emplace_back(&PicturePool::work, this, std::ref(*buffers));
    } catch (const std::exception&) {
      break;
    }
  }
  // The buffers of workers that never started are given back; the ring keeps its size.
  buffers_.resize(std::max<std::size_t>(threads_.size(), 1));
}

PicturePool::~PicturePool() {
  {
    // Set under the lock, the flag cannot slip in between a worker's check and its sleep, where
    // the wake-up would be lost.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

const PictureOutcome& PicturePool::take(std::size_t index) {
  assert(index == nextTake_ && index < count_ && "pictures are taken once each, in order");
  ++nextTake_;
  if (threads_.empty()) {
    Slot& slot = slots_.front();
    convertPicture(settings_, catalog_.entries[index], blockEnds_[index], *buffers_.front(), takerArchive_,
                   slot.outcome);
    return slot.outcome;
  }
  std::unique_lock lock(mutex_);
  taken_ = index;  // the slot of the picture before is free again, for one more picture
  if (idleWorkers_ > 0) released_.notify_one();
  Slot& slot = slots_[index % slots_.size()];
  if (!(slot.ready && slot.picture == index)) {
    awaited_ = index;
    delivered_.wait(lock, [&] { return slot.ready && slot.picture == index; });
    awaited_ = kNoPicture;
  }
  if (slot.outcome.exception) std::rethrow_exception(slot.outcome.exception);
  return slot.outcome;
}

void PicturePool::work(PictureBuffers& buffers) {
  buffers.clear();  // here, not before the threads start: the workers clear theirs side by side
  PictureOutcome outcome;
  OpenArchive archive;
  for (;;) {
    std::size_t picture = 0;
    {
      std::unique_lock lock(mutex_);
      const auto mayStart = [&] { return stopping_ || next_ >= count_ || next_ < taken_ + slots_.size(); };
      if (!mayStart()) {
        ++idleWorkers_;
        released_.wait(lock, mayStart);
        --idleWorkers_;
      }
      if (stopping_ || next_ >= count_) return;
      picture = next_++;
    }
    try {
      convertPicture(settings_, catalog_.entries[picture], blockEnds_[picture], buffers, archive, outcome);
    } catch (...) {
      outcome.exception = std::current_exception();
      outcome.record = {};
    }
    // The slot's last picture was taken and left behind, so the slot is this worker's alone.
    // Its record buffer grows to the largest record it has held and is reused from then on.
    Slot& slot = slots_[picture % slots_.size()];
    try {
      slot.record.assign(outcome.record.begin(), outcome.record.end());
    } catch (...) {
      outcome.exception = std::current_exception();
      slot.record.clear();
    }
    std::swap(slot.outcome, outcome);
    slot.outcome.record = slot.record;
    outcome.exception = nullptr;
    bool awaited = false;
    {
      const std::lock_guard lock(mutex_);
      slot.picture = picture;
      slot.ready = true;
      awaited = awaited_ == picture;
    }
    if (awaited) delivered_.notify_one();
  }
}

}  // namespace vurovaz

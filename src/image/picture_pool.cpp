#include "image/picture_pool.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

#include "base/paths.h"
#include "image/catalog.h"
#include "imaging/compress.h"

namespace vurovaz {

namespace {

constexpr std::size_t kSlotsPerWorker = 2;

// An archive file read from a picture's data block on. A position beyond the end of the file
// reads as no data, like a block that the end of the file cuts short.
class ArchiveFile final : public ByteSource {
 public:
  [[nodiscard]] bool open(const std::string& path, std::uint32_t dataOffset) {
    file_.open(path, std::ios::binary);
    if (!file_.is_open()) return false;
    file_.seekg(std::streamoff(dataOffset), std::ios::beg);
    return true;
  }
  [[nodiscard]] std::size_t read(MutableByteSpan buffer) override {
    if (!file_) return 0;
    file_.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
    return std::size_t(file_.gcount());
  }

 private:
  std::ifstream file_;
};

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

void convertPicture(const JobSettings& settings, const CatalogEntry& entry, std::uint32_t blockEnd,
                    PictureBuffers& buffers, PictureOutcome& outcome) {
  outcome.step = PictureStep::converted;
  outcome.failure = {};
  outcome.systemError = 0;
  outcome.record = {};
  outcome.warnings.clear();
  const std::string archive(entry.archive, std::find(entry.archive, std::end(entry.archive), '\0'));
  outcome.path = imageArchivePath(settings.gameFolder, archive);
  PictureResult result;
  {
    ArchiveFile file;  // open only while its stream is inflated
    errno = 0;
    if (!file.open(outcome.path, entry.dataOffset)) {
      outcome.step = PictureStep::cannotOpen;
      outcome.systemError = errno;
      return;
    }
    result = inflatePicture(file, entry, buffers, inflateRoute(settings), blockEnd);
  }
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
  return static_cast<unsigned>(std::min<std::size_t>(workers, std::max<std::size_t>(pictures, 1)));
}

PicturePool::PicturePool(const JobSettings& settings, const ImageCatalog& catalog, std::size_t count,
                         unsigned workers)
    : settings_(settings),
      catalog_(catalog),
      count_(count),
      blockEnds_(dataBlockEnds(std::span(catalog.entries).first(count))) {
  if (workers >= 2) {
    slots_.resize(std::size_t{workers} * kSlotsPerWorker);
    for (Slot& slot : slots_) slot.record.resize(kRecordBufferBytes);
    for (unsigned w = 0; w < workers; ++w) buffers_.push_back(std::make_unique<PictureBuffers>());
    try {
      for (unsigned w = 0; w < workers; ++w)
        threads_.emplace_back(&PicturePool::work, this, std::ref(*buffers_[w]));
    } catch (const std::system_error&) {
      // Fewer threads than asked for: those that started do the work.
    }
    buffers_.resize(std::max<std::size_t>(threads_.size(), 1));
  }
  if (threads_.empty()) {
    slots_.resize(1);
    if (buffers_.empty()) buffers_.push_back(std::make_unique<PictureBuffers>());
  }
}

PicturePool::~PicturePool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

const PictureOutcome& PicturePool::take(std::size_t index) {
  if (threads_.empty()) {
    Slot& slot = slots_.front();
    convertPicture(settings_, catalog_.entries[index], blockEnds_[index], *buffers_.front(), slot.outcome);
    return slot.outcome;
  }
  std::unique_lock lock(mutex_);
  taken_ = index;  // the slot of the picture before is free again
  released_.notify_all();
  Slot& slot = slots_[index % slots_.size()];
  delivered_.wait(lock, [&] { return slot.ready && slot.picture == index; });
  return slot.outcome;
}

void PicturePool::work(PictureBuffers& buffers) {
  PictureOutcome outcome;
  for (;;) {
    std::size_t picture = 0;
    {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return stopping_ || next_ >= count_ || next_ < taken_ + slots_.size(); });
      if (stopping_ || next_ >= count_) return;
      picture = next_++;
    }
    convertPicture(settings_, catalog_.entries[picture], blockEnds_[picture], buffers, outcome);
    // The slot's last picture was taken and left behind, so the slot is this worker's alone.
    Slot& slot = slots_[picture % slots_.size()];
    const std::size_t length = outcome.record.size();
    std::copy(outcome.record.begin(), outcome.record.end(), slot.record.begin());
    std::swap(slot.outcome, outcome);
    slot.outcome.record = ByteSpan(slot.record).first(length);
    {
      const std::lock_guard lock(mutex_);
      slot.picture = picture;
      slot.ready = true;
    }
    delivered_.notify_all();
  }
}

}  // namespace vurovaz

/*
 * Puts a complete new file in a target's place, or leaves the target alone and says why.
 * replaceFile inspects the target, takes the folder's lock or uses one the caller holds, and
 * clears leftovers; writeAndRename then fills a temporary file and renames it. The rename is the
 * only step that touches the target, so whatever can refuse the write comes before it. The
 * temporary file lives in the target's folder, because a rename cannot cross file systems.
 */
#include "pdb/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>

#include "base/paths.h"
#include "pdb/atomic_file_system.h"

namespace vurovaz {
namespace {

using namespace atomic_file_system;

// Both makes and recognises the names: randomLetters draws from this set and isTemporaryNameOf
// accepts nothing else, so a change leaves earlier leftovers unrecognised.
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 12;
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kCreateAttempts = 100;

// 12 letters from the system's random source (71 bits): no other writer can guess the name in
// advance, so none can plant anything there; the exclusive creation catches the rest.
[[nodiscard]] std::string randomLetters() {
  std::string letters(kRandomLetters, 'x');
  try {
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, kNameLetters.size() - 1);
    for (char& c : letters) c = kNameLetters[pick(source)];
  } catch (const std::exception&) {
    // No random source: a name from the clock still collides only by chance, and a collision
    // only costs another attempt.
    auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Starts over from the first letter, whatever the failed source had filled in. The shift drops
    // the generator's low bits, the lowest of which repeat with short periods.
    for (char& c : letters) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      c = kNameLetters[(seed >> 33) % kNameLetters.size()];
    }
  }
  return letters;
}

// The index after the last separator, or 0 for a bare name: "out/a.pdb" gives 4, which leaves
// "out/" as the folder and "a.pdb" as the name.
[[nodiscard]] std::size_t fileNameStart(const std::string& path) {
#ifdef _WIN32
  const std::size_t separator = path.find_last_of("\\/");
#else
  const std::size_t separator = path.rfind(kPathSeparator);
#endif
  return separator == std::string::npos ? 0 : separator + 1;
}

[[nodiscard]] FileWriteResult failure(WriteStatus status, int error = 0) { return {status, error}; }

// The temporary file as produce sees it; the first failed write's errno is kept.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(TemporaryFile& file) noexcept : file_(file) {}
  [[nodiscard]] bool write(ByteSpan bytes) override {
    if (error_ == 0) error_ = file_.write(bytes);
    return error_ == 0;
  }
  [[nodiscard]] int error() const noexcept { return error_; }

 private:
  TemporaryFile& file_;
  int error_ = 0;
};

// Writes produce's bytes into a new temporary file beside path and renames it over path. The
// caller holds the folder's lock when there is one.
[[nodiscard]] FileWriteResult writeAndRename(const std::string& path, std::uint32_t keptMode,
                                             const std::function<bool(ByteSink&)>& produce,
                                             const ReplaceOptions& options) {
  TemporaryFile file;  // removed on every return before the rename
  int error = EEXIST;
  // Only a taken name earns another try; another error ends the loop at once. EEXIST after the
  // last attempt is reported like the others.
  for (int attempt = 0; attempt < kCreateAttempts && error == EEXIST; ++attempt)
    error = file.create(path + "." + randomLetters() + std::string(kTemporarySuffix));
  if (error != 0) return failure(WriteStatus::cannotCreate, error);
  // Done before the first byte goes in, so the new contents never stand under the default bits.
  // Zero skips it, as for a target that is missing.
  if (keptMode != 0 && (error = file.keepMode(keptMode)) != 0)
    return failure(WriteStatus::cannotCreate, error);

  FileSink sink(file);

  const bool produced = produce(sink);
  // The sink's error counts even when produce ignored a false write and returned true. The sync
  // and close come before the rename, so the target's name never points at unsynced bytes. When
  // produce gives up with no failed write or sync, error stays 0.
  error = sink.error() != 0 ? sink.error() : file.syncAndClose();
  if (!produced || error != 0) return failure(WriteStatus::writeFailed, error);
  if (options.stillWanted && !options.stillWanted()) return failure(WriteStatus::abandoned);
  if (options.guard != nullptr && !options.guard->arm(file.path())) return failure(WriteStatus::abandoned);
  error = file.renameOver(path);
  // A cancel that took the file removed it before the rename (which then failed) or after it.
  const bool taken = options.guard != nullptr && options.guard->disarm();
  // A rename that succeeded counts as written even though the cancel came; one that failed after
  // the cancel took the file is abandoned.
  if (taken) return error == 0 ? FileWriteResult{} : failure(WriteStatus::abandoned);
  if (error != 0) return failure(WriteStatus::cannotReplace, error);
  return {};
}

}  // namespace

bool isTemporaryNameOf(std::string_view fileName, std::string_view target) noexcept {
  // For the target "qlrscn.pdb" that is 10 + 1 + 12 + 4 = 27. The length is compared first, so the
  // index of the dot below lies within fileName.
  const std::size_t length = target.size() + 1 + kRandomLetters + kTemporarySuffix.size();
  if (fileName.size() != length || !fileName.starts_with(target) || fileName[target.size()] != '.' ||
      !fileName.ends_with(kTemporarySuffix))
    return false;
  const std::string_view letters = fileName.substr(target.size() + 1, kRandomLetters);
  return letters.find_first_not_of(kNameLetters) == std::string_view::npos;
}

std::string describeWriteFailure(const FileWriteResult& result) {
  std::string text;
  switch (result.status) {
    case WriteStatus::written:
      return "written";
    case WriteStatus::tooLarge:
      return "too large for a database (more than 65535 records or 4 GiB)";
    case WriteStatus::notRegular:
      return "is not a regular file";
    case WriteStatus::busy:
      return "another conversion is writing here";
    case WriteStatus::abandoned:
      return "cancelled before the file was replaced";
    case WriteStatus::isInput:
      return "is a file this command reads";
    case WriteStatus::cannotCreate:
      text = "cannot create a temporary file";
      break;
    case WriteStatus::writeFailed:
      text = "cannot write the file";
      break;
    case WriteStatus::cannotReplace:
      text = "cannot replace the file";
      break;
  }
  if (result.error != 0) {
    text += ": ";
    text += std::strerror(result.error);
  }
  return text;
}

FolderLock::FolderLock(const std::string& folder) : folder_(std::make_unique<OutputFolder>(folder)) {}

FolderLock::~FolderLock() = default;

FolderLock::Result FolderLock::lock(const std::function<void()>& onFirstWait,
                                    const std::function<bool()>& keepWaiting) {
  constexpr auto kTry = std::chrono::milliseconds(50);
  // The first try does not wait, so onFirstWait is called without delay; later ones wait up to 50
  // ms each, which is how often keepWaiting is asked. An empty keepWaiting means no limit.
  for (bool first = true;; first = false) {
    if (!first && keepWaiting && !keepWaiting()) return Result::gaveUp;
    switch (folder_->lock(first ? std::chrono::milliseconds(0) : kTry)) {
      case LockState::locked:
        held_ = true;
        return Result::locked;
      case LockState::unavailable:
        return Result::unavailable;
      case LockState::busy:
        if (first && onFirstWait) onFirstWait();
        break;
    }
  }
}

FileWriteResult replaceFile(const std::string& path, const std::function<bool(ByteSink&)>& produce,
                            const ReplaceOptions& options) {
  const std::size_t nameStart = fileNameStart(path);
  const std::string fileName = path.substr(nameStart);
  const Target target = inspectTarget(path);
  if (target.kind == TargetKind::other) return failure(WriteStatus::notRegular);
  const auto isTarget = [&](const FileIdentity& input) { return input == target.identity; };
  // A missing target carries just the default identity, so the comparison is made for a regular
  // one alone.
  if (target.kind == TargetKind::regular &&
      std::any_of(options.inputs.begin(), options.inputs.end(), isTarget))
    return failure(WriteStatus::isInput);

  // Lives until the return, so a lock taken here covers the rename and the folder's sync. Where no
  // lock is available the write goes on without one.
  std::optional<OutputFolder> own;
  OutputFolder* folder = nullptr;
  if (options.heldLock != nullptr && options.heldLock->held()) {
    folder = &options.heldLock->folder();
  } else {
    folder = &own.emplace(nameStart == 0 ? std::string(".") : path.substr(0, nameStart));
    if (folder->lock(options.lockWait) == LockState::busy) return failure(WriteStatus::busy);
  }
  // Comes before the new temporary file exists, since that name would match too.
  folder->removeStaleTemporaries(fileName);

  const FileWriteResult result =
      writeAndRename(path, target.kind == TargetKind::regular ? target.mode : 0, produce, options);
  if (result.ok()) folder->sync();
  return result;
}

FileWriteResult writeFile(const std::string& path, ByteSpan bytes, const ReplaceOptions& options) {
  // The lambda copies the span, not its bytes; that suffices because produce runs before
  // replaceFile returns.
  return replaceFile(
      path, [bytes](ByteSink& sink) { return sink.write(bytes); }, options);
}

}  // namespace vurovaz

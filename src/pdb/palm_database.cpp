/*
 * Builds a record database in memory and writes it out as one file. Appending puts a record's
 * bytes on a single shared heap and its heap position in the list; only serialize, which knows the
 * final record count, turns positions into file offsets. writeTo hands serialize to replaceFile
 * and empties the object after success, so a failed write can be tried again. Capacities are
 * counted in bytes beside the vectors, and growth is decided by those counts.
 */
#include "pdb/palm_database.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pdb/atomic_file.h"
#include "pdb/pdb_format.h"

namespace vurovaz {
namespace {

constexpr std::uint32_t kListGrowthBytes = 128 * pdb::kEntryBytes;  // 1024 bytes
constexpr std::uint32_t kHeapGrowthBytes = 0x100000;                // 1 MiB
// Every record offset (heap position + list + header) must fit the file's 32-bit field.
constexpr std::uint64_t kMaxHeapBytes = 0xFFFFFFFFu - pdb::dataStart(pdb::kMaxRecords);

// 5 becomes 6, and 6 stays 6.
[[nodiscard]] constexpr std::uint64_t roundUpEven(std::uint64_t n) noexcept { return n + (n & 1); }

// strncpy-like: bytes up to and including the first zero, at most the field's width, the rest zero.
template <std::size_t N>
void copyField(char (&field)[N], std::string_view text) noexcept {
  std::memset(field, 0, N);
  const std::size_t zero = text.find('\0');
  // Without a zero, find gives npos, the largest value, and min passes over it. Text as long as
  // the field fills it and leaves no closing zero: four letters in a 4-byte field take all of it.
  const std::size_t length = std::min({N, text.size(), zero});
  std::memcpy(field, text.data(), length);
}

}  // namespace

// Every interface id gets this same object, and the reference count is left unchanged.
int RefCountedObject::query(const void* interfaceId, void** object) {
  (void)interfaceId;
  *object = this;
  return 0;
}

int RefCountedObject::addRef() { return ++referenceCount; }

int RefCountedObject::release() {
  assert(referenceCount > 0);
  if (--referenceCount == 0) {
    delete this;
    // A literal 0, because referenceCount is gone once the object has deleted itself.
    return 0;
  }
  return referenceCount;
}

int createDatabase(PalmDatabase*& database) {
  // Reference counted: the object ends in RefCountedObject::release, never in a delete here.
  database = new PalmDatabase();
  return 0;
}

// The status can be dropped: createDatabase returns nothing but 0, and a failed allocation leaves
// it as an exception.
PalmDatabasePtr makeDatabase() {
  PalmDatabase* database = nullptr;
  (void)createDatabase(database);
  return PalmDatabasePtr(database);
}

int PalmDatabase::release() {
  // This must come before the base call, which may delete the object. It runs on each release,
  // whatever the count.
  freeBuffers();
  return RefCountedObject::release();
}

void PalmDatabase::freeBuffers() noexcept {
  // Swapping with an empty vector gives the memory back, which clear would not do. The capacities
  // must drop to 0 with it, or growList and growHeap would count on room that is gone.
  std::vector<RecordEntry>().swap(records_);
  std::vector<std::uint8_t>().swap(heap_);
  listCapacity_ = 0;
  heapCapacity_ = 0;
}

int PalmDatabase::setHeader(std::string_view name, std::string_view type, std::string_view creator) {
  copyField(name_, name);
  copyField(type_, type);
  copyField(creator_, creator);
  return 0;
}

// Returns 0, or 1 when the size is refused; then both buffers are empty, even if only the heap's
// allocation failed. 1000 records count as 8000 bytes of list.
int PalmDatabase::reserve(int records, std::uint32_t heapBytes) {
  assert(records >= 0 && "a record count cannot be negative");
  assert(records_.empty() && heap_.empty() && "reserve comes before the first append");
  const std::uint64_t listBytes = static_cast<std::uint64_t>(records) * pdb::kEntryBytes;
  if (listBytes > 0xFFFFFFFFu) return 1;
  try {
    records_.reserve(static_cast<std::size_t>(records));
    heap_.reserve(heapBytes);
  } catch (const std::bad_alloc&) {
    freeBuffers();
    return 1;
  } catch (const std::length_error&) {
    freeBuffers();
    return 1;
  }
  listCapacity_ = static_cast<std::uint32_t>(listBytes);
  heapCapacity_ = heapBytes;
  return 0;
}

bool PalmDatabase::growList() {
  const std::uint64_t used = static_cast<std::uint64_t>(records_.size()) * pdb::kEntryBytes;
  // Asks for room for one more entry. The first append raises the capacity from 0 to 1024 bytes,
  // enough for 128 entries; the 129th raises it to 2048.
  if (listCapacity_ >= used + pdb::kEntryBytes) return true;
  const std::uint64_t capacity = static_cast<std::uint64_t>(listCapacity_) + kListGrowthBytes;
  if (capacity > 0xFFFFFFFFu) return false;
  try {
    records_.reserve(static_cast<std::size_t>(capacity / pdb::kEntryBytes));
  } catch (const std::bad_alloc&) {
    return false;
  }
  listCapacity_ = static_cast<std::uint32_t>(capacity);
  return true;
}

// Grows in whole steps of 1 MiB: from 0, a need of 1500000 bytes gives 2097152. The last step is
// cut to kMaxHeapBytes, which still covers needed because larger needs were refused first.
bool PalmDatabase::growHeap(std::uint64_t needed) {
  if (needed > kMaxHeapBytes) return false;
  if (heapCapacity_ >= needed) return true;
  std::uint64_t capacity = heapCapacity_;
  while (capacity < needed) capacity += kHeapGrowthBytes;
  capacity = std::min(capacity, kMaxHeapBytes);
  try {
    heap_.reserve(static_cast<std::size_t>(capacity));
  } catch (const std::bad_alloc&) {
    return false;
  }
  heapCapacity_ = static_cast<std::uint32_t>(capacity);
  return true;
}

int PalmDatabase::appendRecord(ByteSpan data) {
  static constexpr std::array<std::uint8_t, 2> kEmptyRecord = {0, 0};
  // An empty record is stored as two zero bytes, so no two records share a position.
  if (data.empty()) data = kEmptyRecord;
  // Both buffers are made large enough before anything changes, so a refusal appends nothing.
  if (!growList() || !growHeap(roundUpEven(heap_.size() + static_cast<std::uint64_t>(data.size())))) return 1;

  RecordEntry entry{};
  // Taken before the bytes go in, so it is where this record starts. The cast loses nothing, as
  // growHeap keeps the heap below 32 bits.
  entry.position = static_cast<std::uint32_t>(heap_.size());
  storeBe32(entry.uniqueIdBe, nextUniqueId);
  records_.push_back(entry);
  ++nextUniqueId;

  heap_.insert(heap_.end(), data.begin(), data.end());
  // Padding keeps each record at an even position: after a 3-byte record at 0 the next one starts
  // at 4.
  if (data.size() % 2 != 0) heap_.push_back(0);
  return 0;
}

std::size_t PalmDatabase::recordCount() const noexcept { return records_.size(); }

bool PalmDatabase::serialize(ByteSink& sink) const {
  const std::size_t count = records_.size();
  // A larger count would be cut by the 16-bit field in the header.
  if (count > pdb::kMaxRecords) return false;

  std::array<std::uint8_t, pdb::kHeaderBytes> header{};
  std::memcpy(header.data() + pdb::kNameOffset, name_, pdb::kNameBytes);
  std::memcpy(header.data() + pdb::kCreationDateOffset, pdb::kWrittenDate, sizeof pdb::kWrittenDate);
  std::memcpy(header.data() + pdb::kModificationDateOffset, pdb::kWrittenDate, sizeof pdb::kWrittenDate);
  std::memcpy(header.data() + pdb::kTypeOffset, type_, pdb::kCodeBytes);
  std::memcpy(header.data() + pdb::kCreatorOffset, creator_, pdb::kCodeBytes);
  storeBe16(header.data() + pdb::kRecordCountOffset, static_cast<std::uint16_t>(count));

  // The list with each heap position turned into its file offset, then the two-byte gap.
  const auto firstData = static_cast<std::uint32_t>(pdb::dataStart(count));
  std::vector<std::uint8_t> list(count * pdb::kEntryBytes + pdb::kGapBytes, 0);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* out = list.data() + i * pdb::kEntryBytes;
    // The sum fits 32 bits, because kMaxHeapBytes leaves room for the header and the longest list.
    storeBe32(out, records_[i].position + firstData);
    std::memcpy(out + pdb::kEntryUniqueIdOffset, records_[i].uniqueIdBe, 4);
  }
  // The order is the file's layout, and the first failed write stops the rest.
  return sink.write(header) && sink.write(list) && sink.write(heap_);
}

FileWriteResult PalmDatabase::writeTo(const std::string& path, const ReplaceOptions& options) {
  // Checked here as well as in serialize, whose false would come back as writeFailed after a
  // temporary file had been made.
  if (records_.size() > pdb::kMaxRecords) return {WriteStatus::tooLarge};
  const FileWriteResult result = replaceFile(
      path, [this](ByteSink& sink) { return serialize(sink); }, options);
  if (!result.ok()) return result;
  // Reached only once the file is in place. The name, type and creator stay set, while ids start
  // again at 0 for the next records.
  freeBuffers();
  nextUniqueId = 0;
  return result;
}

}  // namespace vurovaz

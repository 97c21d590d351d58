// One Palm OS record database assembled in memory and written as a PDB file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "pdb/atomic_file.h"
#include "pdb/byte_sink.h"

namespace vurovaz {

// Small reference-counted base: query, addRef, release in this slot order.
class RefCountedObject {
 public:
  RefCountedObject() = default;
  RefCountedObject(const RefCountedObject&) = delete;
  RefCountedObject& operator=(const RefCountedObject&) = delete;

  // Ignores the id, stores the object itself, returns 0.
  virtual int query(const void* interfaceId, void** object);
  // Returns the new count.
  virtual int addRef();
  // At 0 destroys the object and returns 0, else returns the new count.
  virtual int release();

 protected:
  virtual ~RefCountedObject() = default;
  std::int32_t referenceCount = 1;
};

class PalmDatabase final : public RefCountedObject {
 public:
  // Frees the record list and the data heap, then releases like the base.
  int release() override;

  // Bounded copies into the 32-, 4- and 4-byte fields, zero-filled.
  int setHeader(std::string_view name, std::string_view type, std::string_view creator);
  // Pre-sizes the record list (records x 8 bytes) and the data heap; once, before appending.
  // Returns 0, or 1 when the memory cannot be had (the database stays empty).
  int reserve(int records, std::uint32_t heapBytes);
  // Appends one record with the current nextUniqueId, which then goes up by one. A record of
  // length 0 is stored as two zero bytes; odd lengths get one zero pad byte. Returns 0, or 1
  // (nothing appended) when memory is exhausted or the heap would pass 32-bit offsets.
  int appendRecord(ByteSpan data);
  // Writes the PDB file through replaceFile (the database is empty after a success). Never leaves
  // a truncated file or destroys an existing one.
  [[nodiscard]] FileWriteResult writeTo(const std::string& path, const ReplaceOptions& options = {});
  // The same bytes into a sink; false when the sink failed or the database cannot be
  // represented (more than 65535 records). Does not empty the database.
  [[nodiscard]] bool serialize(ByteSink& sink) const;

  [[nodiscard]] std::size_t recordCount() const noexcept;
  // Bytes in use and allocated, as the growth steps see them.
  [[nodiscard]] std::uint32_t recordListCapacity() const noexcept { return listCapacity_; }
  [[nodiscard]] std::uint32_t heapBytes() const noexcept { return static_cast<std::uint32_t>(heap_.size()); }
  [[nodiscard]] std::uint32_t heapCapacity() const noexcept { return heapCapacity_; }

  // The value the next appended record receives; callers set it between appends.
  std::uint32_t nextUniqueId = 0;

 private:
  friend int createDatabase(PalmDatabase*& database);
  PalmDatabase() = default;
  ~PalmDatabase() override = default;

  struct RecordEntry {
    std::uint32_t position;      // byte position in the heap until written
    std::uint8_t uniqueIdBe[4];  // nextUniqueId at append time, big-endian
  };

  void freeBuffers() noexcept;
  [[nodiscard]] bool growList();
  [[nodiscard]] bool growHeap(std::uint64_t needed);

  char name_[32] = {};
  char type_[4] = {};
  char creator_[4] = {};
  std::vector<RecordEntry> records_;
  std::uint32_t listCapacity_ = 0;  // bytes; grows by 128 entries
  std::vector<std::uint8_t> heap_;
  std::uint32_t heapCapacity_ = 0;  // bytes; grows by 1 MiB
};

// A new database with count 1, empty header fields and nextUniqueId 0. Returns 0.
int createDatabase(PalmDatabase*& database);

// Owns one reference and releases it on every path.
struct PalmDatabaseRelease {
  void operator()(PalmDatabase* database) const noexcept { database->release(); }
};
using PalmDatabasePtr = std::unique_ptr<PalmDatabase, PalmDatabaseRelease>;
[[nodiscard]] PalmDatabasePtr makeDatabase();

}  // namespace vurovaz

// The two databases a run writes, from set-up to write-out: their fixed headers, records
// appended under consecutive unique ids, and the file written with its outcome reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "jobapi/diagnostic.h"
#include "pdb/palm_database.h"

namespace vurovaz {

class JobContext;

struct OutputDatabaseKind {
  std::string_view name;  // the database header's name field
  std::string_view type;
  std::string_view fileName;
  Database database;
  DiagCode written;     // path, count
  DiagCode notWritten;  // path, systemError, detail
  int reservedRecords;  // pre-sized record list and heap; 0: none
  std::uint32_t reservedHeapBytes;
};

inline constexpr std::string_view kDatabaseCreator = "pQLR";
inline constexpr OutputDatabaseKind kImageDatabase = {
    "PalmQuillmer2 image file", "aIMG", kImageFileName, Database::images, DiagCode::imagesWritten,
    DiagCode::imagesNotWritten, 1024,   0x800000};
inline constexpr OutputDatabaseKind kScenarioDatabase = {"PalmQuillmer2 scenario file",
                                                         "aSCN",
                                                         kScenarioFileName,
                                                         Database::scenario,
                                                         DiagCode::scenarioWritten,
                                                         DiagCode::scenarioNotWritten,
                                                         0,
                                                         0};

class OutputDatabase {
 public:
  // An empty database with the kind's header, numbering records from the first unique id.
  explicit OutputDatabase(const OutputDatabaseKind& kind);

  // Appends record under the next unique id. On failure reports kind.notWritten and returns
  // false: the database is not written, since a record left out would renumber every later
  // one and scripts refer to pictures by their numbers.
  [[nodiscard]] bool append(JobContext& context, ByteSpan record);
  // The unique id the next record takes.
  void numberNextRecord(std::uint32_t uniqueId) noexcept { database_->nextUniqueId = uniqueId; }
  [[nodiscard]] std::size_t recordCount() const noexcept { return database_->recordCount(); }

  // Unless the run is cancelled: progress to progressAt, the writing status, then the file in the
  // output folder, reported as kind.written with count or as kind.notWritten (nothing is
  // reported when a cancel abandoned the writing).
  void writeOut(JobContext& context, int progressAt, std::size_t count);

 private:
  const OutputDatabaseKind& kind_;
  PalmDatabasePtr database_;
};

}  // namespace vurovaz

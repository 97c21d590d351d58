// The scenario archive system/text_data.wbc: 32 header bytes, then one zlib stream that inflates
// to the ScenarioData. Its layout, little-endian:
//   0 .. indexOffset-1   the scripts' source bytes, each running to the next script's offset
//   indexOffset ..       n index rows: id (i32), offset (u32 from the start of the data)
//   size-5 .. size-2     indexOffset (u32)
//   size-1               one byte, not read
// with n = (size - indexOffset - 1) / 8. The rows may come in any order; the ScriptTable holds
// them ordered by offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "image/inflate.h"
#include "jobapi/diagnostic.h"

namespace vurovaz {

class JobContext;

inline constexpr std::size_t kScenarioFileReadBytes = 1048576;  // bytes of the file read at most
inline constexpr std::size_t kScenarioHeaderBytes = 32;         // bytes before the zlib stream
inline constexpr std::size_t kScenarioDataBytes = 3145728;      // bytes the stream may inflate to
inline constexpr std::size_t kIndexOffsetFromEnd = 5;           // bytes: indexOffset sits at size - 5
inline constexpr std::size_t kIndexRowBytes = 8;
inline constexpr std::size_t kScriptTableCapacity = 1024;  // entries, the end entry included
inline constexpr std::size_t kMaxScripts = kScriptTableCapacity - 1;

struct ScriptEntry {
  std::int32_t id = -1;
  std::uint32_t offset = 0;  // start of the script in the ScenarioData
  std::int32_t length = 0;   // source bytes, up to the next entry's offset or the index
};

// Rows ordered by offset, then the end entry (id -1). Row r (from 1) is entries[r - 1].
struct ScriptTable {
  std::vector<ScriptEntry> entries;

  [[nodiscard]] std::size_t rowCount() const noexcept { return entries.empty() ? 0 : entries.size() - 1; }
};

struct ScenarioArchive {
  std::vector<std::uint8_t> data;  // the ScenarioData: exactly the inflated bytes
  std::uint32_t indexOffset = 0;
  ScriptTable table;
};

enum class ArchiveError : std::uint8_t {
  none = 0,
  cannotOpen,            // the file cannot be opened or read; systemError says why
  notRegular,            // the file is a FIFO, a folder or a device
  fileTooShort,          // fewer bytes than the header
  inflateInit,           // zlib could not start
  inputUsedUp,           // the stream does not end within the bytes read
  inflateFailed,         // zlib reports broken data
  outputFull,            // the stream inflates to more than kScenarioDataBytes
  inflateEnd,            // zlib reports an error when ending the stream
  dataTooShort,          // the inflated data cannot hold the index offset
  indexOffsetBeyondEnd,  // indexOffset > size - 5
  tooManyScripts,        // more than kMaxScripts rows
  offsetBeyondIndex,     // a row's offset lies past indexOffset
};

struct ArchiveResult {
  ArchiveError error = ArchiveError::none;
  std::string zlibText;  // zlib's message for the stream, kNoZlibMessage when it gives none
  int systemError = 0;   // cannotOpen: errno of the failed call

  [[nodiscard]] bool ok() const noexcept { return error == ArchiveError::none; }
};

// What a failure reports; path is the archive's file.
[[nodiscard]] Diagnostic archiveDiagnostic(const ArchiveResult& result, std::string path);

// Inflates the archive file's bytes (already cut to the first kScenarioFileReadBytes) and builds
// the table. On failure archive holds nothing of use.
[[nodiscard]] ArchiveResult parseScenarioArchive(ByteSpan file, ScenarioArchive& archive,
                                                 InflateRoute route = InflateRoute::fastFirst);
// Builds the table from inflated data: reads, checks and sorts the index rows.
[[nodiscard]] ArchiveResult buildScriptTable(ByteSpan data, std::uint32_t& indexOffset, ScriptTable& table);

// Shows "extract...", reads the archive of the game folder and parses it. On failure shows
// the message and returns false.
[[nodiscard]] bool loadScenarioArchive(JobContext& context, ScenarioArchive& archive);

// Row (from 1) of the first entry with this id, stopping at the first negative id; 0 if none.
[[nodiscard]] int findScript(const ScriptTable& table, std::int32_t id) noexcept;

}  // namespace vurovaz

#include "scenario/scenario_archive.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "base/paths.h"
#include "jobapi/job_context.h"
#include "pdb/input_file.h"

namespace vurovaz {
namespace {

std::string zlibText(const z_stream& stream) { return stream.msg != nullptr ? stream.msg : "???"; }

ArchiveResult failure(ArchiveError error, std::string zlibText = {}) { return {error, std::move(zlibText)}; }

struct InflateEnd {
  void operator()(z_stream* stream) const noexcept { inflateEnd(stream); }
};

// One zlib stream from input into output; output is resized to the inflated bytes.
ArchiveResult inflateStream(ByteSpan input, std::vector<std::uint8_t>& output) {
  output.assign(kScenarioDataBytes, 0);
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(input.data());  // zlib's input pointer is not const
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(output.size());
  // zlib's lack of memory is the program's: it ends the conversion as a shortage, not as damage.
  const int initialised = inflateInit(&stream);
  if (initialised == Z_MEM_ERROR) throw std::bad_alloc();
  if (initialised != Z_OK) return failure(ArchiveError::inflateInit, zlibText(stream));
  std::unique_ptr<z_stream, InflateEnd> ending(&stream);

  for (;;) {
    if (stream.avail_in == 0) return failure(ArchiveError::inputUsedUp);
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) break;
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result != Z_OK) return failure(ArchiveError::inflateFailed, zlibText(stream));
    if (stream.avail_out == 0) return failure(ArchiveError::outputFull);
  }
  output.resize(output.size() - stream.avail_out);
  ending.release();
  if (inflateEnd(&stream) != Z_OK) return failure(ArchiveError::inflateEnd, zlibText(stream));
  return {};
}

// The exchange sort the table's order is defined by; rows with equal offsets keep the order
// this leaves them in, which is not always the file order.
void sortByOffset(std::vector<ScriptEntry>& rows) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[i].offset > rows[j].offset) std::swap(rows[i], rows[j]);
    }
  }
}

}  // namespace

ArchiveResult buildScriptTable(ByteSpan data, std::uint32_t& indexOffset, ScriptTable& table) {
  table.entries.clear();
  if (data.size() < kIndexOffsetFromEnd) return failure(ArchiveError::dataTooShort);
  const std::size_t offsetField = data.size() - kIndexOffsetFromEnd;
  indexOffset = loadLe32(data.data() + offsetField);
  if (indexOffset > offsetField) return failure(ArchiveError::indexOffsetBeyondEnd);
  const std::size_t n = (data.size() - indexOffset - 1) / kIndexRowBytes;
  if (n > kMaxScripts) return failure(ArchiveError::tooManyScripts);

  std::vector<ScriptEntry> rows(n);
  LeCursor cursor(data, indexOffset);
  for (auto& row : rows) {
    row.id = cursor.i32();
    row.offset = cursor.u32();
    if (row.offset > indexOffset) return failure(ArchiveError::offsetBeyondIndex);
  }
  sortByOffset(rows);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t end = k + 1 < n ? rows[k + 1].offset : indexOffset;
    rows[k].length = static_cast<std::int32_t>(end - rows[k].offset);
  }
  rows.push_back(ScriptEntry{});
  table.entries = std::move(rows);
  return {};
}

ArchiveResult parseScenarioArchive(ByteSpan file, ScenarioArchive& archive) {
  archive = ScenarioArchive{};
  if (file.size() < kScenarioHeaderBytes) return failure(ArchiveError::fileTooShort);
  const auto stream = file.subspan(kScenarioHeaderBytes,
                                   std::min(file.size(), kScenarioFileReadBytes) - kScenarioHeaderBytes);
  if (auto result = inflateStream(stream, archive.data); !result.ok()) {
    archive = ScenarioArchive{};
    return result;
  }
  if (auto result = buildScriptTable(archive.data, archive.indexOffset, archive.table); !result.ok()) {
    archive = ScenarioArchive{};
    return result;
  }
  return {};
}

Diagnostic archiveDiagnostic(const ArchiveResult& result, std::string path) {
  Diagnostic diagnostic{
      .path = std::move(path), .systemError = result.systemError, .detail = result.zlibText};
  switch (result.error) {
    case ArchiveError::none:
    case ArchiveError::cannotOpen:
      diagnostic.code = DiagCode::scenarioUnreadable;
      break;
    case ArchiveError::notRegular:
      diagnostic.code = DiagCode::scenarioNotRegular;
      break;
    case ArchiveError::inflateInit:
      diagnostic.code = DiagCode::scenarioInflateInit;
      break;
    case ArchiveError::inputUsedUp:
      diagnostic.code = DiagCode::scenarioInputUsedUp;
      break;
    case ArchiveError::inflateFailed:
      diagnostic.code = DiagCode::scenarioInflate;
      break;
    case ArchiveError::outputFull:
      diagnostic.code = DiagCode::scenarioOutputFull;
      break;
    case ArchiveError::inflateEnd:
      diagnostic.code = DiagCode::scenarioInflateEnd;
      break;
    // The layout checks the game's own tool never made, each named by the condition it found.
    case ArchiveError::fileTooShort:
      diagnostic.code = DiagCode::scenarioLayout;
      diagnostic.detail = "file size < 32";
      break;
    case ArchiveError::dataTooShort:
      diagnostic.code = DiagCode::scenarioLayout;
      diagnostic.detail = "size < 5";
      break;
    case ArchiveError::indexOffsetBeyondEnd:
      diagnostic.code = DiagCode::scenarioLayout;
      diagnostic.detail = "indexOffset > size - 5";
      break;
    case ArchiveError::tooManyScripts:
      diagnostic.code = DiagCode::scenarioLayout;
      diagnostic.detail = "n > 1023";
      break;
    case ArchiveError::offsetBeyondIndex:
      diagnostic.code = DiagCode::scenarioLayout;
      diagnostic.detail = "offset > indexOffset";
      break;
  }
  return diagnostic;
}

bool loadScenarioArchive(JobContext& context, ScenarioArchive& archive) {
  context.showStatus({.stage = Stage::extracting});
  ArchiveResult result;
  std::string path = scenarioArchivePath(context.settings().gameFolder);
  std::vector<std::uint8_t> bytes;
  if (const ReadResult read = readFileStart(path, kScenarioFileReadBytes, bytes); !read.ok()) {
    result =
        failure(read.status == ReadStatus::notRegular ? ArchiveError::notRegular : ArchiveError::cannotOpen);
    result.systemError = read.error;
  } else {
    result = parseScenarioArchive(bytes, archive);
  }
  if (result.ok()) return true;
  context.report(archiveDiagnostic(result, std::move(path)));
  return false;
}

int findScript(const ScriptTable& table, std::int32_t id) noexcept {
  for (std::size_t i = 0; i < table.entries.size() && table.entries[i].id >= 0; ++i) {
    if (table.entries[i].id == id) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace vurovaz

/*
 * Turns the scenario archive file into inflated data and a table of its scripts, and finds scripts
 * in that table by id. loadScenarioArchive reads the start of the file and passes it to
 * parseScenarioArchive, which must inflate the stream before buildScriptTable can read the index
 * from the end of the result. The first step to fail ends the load, and its ArchiveResult becomes
 * the reported diagnostic. findScript then numbers scripts by their place in the sorted table.
 */
#include "scenario/scenario_archive.h"

#include <algorithm>
#include <utility>

#include "base/paths.h"
#include "image/inflate.h"
#include "jobapi/job_context.h"
#include "pdb/game_files.h"
#include "pdb/input_file.h"

namespace vurovaz {
namespace {

ArchiveResult failure(ArchiveError error, std::string zlibText = {}) { return {error, std::move(zlibText)}; }

// One zlib stream from input into output, which is resized to the inflated bytes.
ArchiveResult inflateStream(ByteSpan input, std::vector<std::uint8_t>& output, InflateRoute route) {
  // Full size from the start, and cut only on success, so zlib still gets the whole area when the
  // fast route yields nothing.
  output.assign(kScenarioDataBytes, 0);
  if (route == InflateRoute::fastFirst) {
    if (const auto inflated = FastInflater().inflate(input, output)) {
      output.resize(*inflated);
      return {};
    }
  }
  ZlibInflater zlib(output);
  if (!zlib.initialised()) return failure(ArchiveError::inflateInit, zlib.message());
  zlib.setInput(input);
  for (;;) {
    // Checked before each step, so an empty or truncated stream stops here.
    if (zlib.inputLeft() == 0) return failure(ArchiveError::inputUsedUp);
    const ZlibStep step = zlib.step();
    // The end is tested before the space left, so a stream that ends just as it fills the output
    // still succeeds.
    if (step == ZlibStep::streamEnd) break;
    if (step != ZlibStep::progress) return failure(ArchiveError::inflateFailed, zlib.message());
    if (zlib.outputLeft() == 0) return failure(ArchiveError::outputFull);
  }
  output.resize(zlib.written());
  if (!zlib.end()) return failure(ArchiveError::inflateEnd, zlib.message());
  return {};
}

// The exchange sort the table's order is defined by; rows with equal offsets keep the order
// this leaves them in, which is not always the file order.
void sortByOffset(std::vector<ScriptEntry>& rows) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      // Offsets 5, 5, 3 for rows A, B, C become C, B, A: the swap carries A past B. Another sort
      // could order ties differently and so change row numbers and lengths.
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
  // The division drops the four bytes of the offset field: size 41 with indexOffset 20 gives 20 /
  // 8 = 2 rows. The check above keeps the subtraction from wrapping.
  const std::size_t n = (data.size() - indexOffset - 1) / kIndexRowBytes;
  if (n > kMaxScripts) return failure(ArchiveError::tooManyScripts);

  std::vector<ScriptEntry> rows(n);
  LeCursor cursor(data, indexOffset);
  for (auto& row : rows) {
    row.id = cursor.i32();
    row.offset = cursor.u32();
    // Keeps every length below from going negative; an offset equal to indexOffset gives an empty
    // script.
    if (row.offset > indexOffset) return failure(ArchiveError::offsetBeyondIndex);
  }
  sortByOffset(rows);
  // Needs the sorted order. Of several rows with the same offset, only the last gets the bytes;
  // the others get length 0.
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t end = k + 1 < n ? rows[k + 1].offset : indexOffset;
    rows[k].length = static_cast<std::int32_t>(end - rows[k].offset);
  }
  // Added after sorting and measuring, so the end entry takes part in neither. An index without
  // rows still gets it.
  rows.push_back(ScriptEntry{});
  table.entries = std::move(rows);
  return {};
}

ArchiveResult parseScenarioArchive(ByteSpan file, ScenarioArchive& archive, InflateRoute route) {
  archive = ScenarioArchive{};
  if (file.size() < kScenarioHeaderBytes) return failure(ArchiveError::fileTooShort);
  // The size check above keeps this length from wrapping; a file of exactly 32 bytes gives an
  // empty stream.
  const auto stream = file.subspan(kScenarioHeaderBytes,
                                   std::min(file.size(), kScenarioFileReadBytes) - kScenarioHeaderBytes);
  if (auto result = inflateStream(stream, archive.data, route); !result.ok()) {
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
      // The layout cases replace the zlib text in detail with the failed condition; its numbers
      // repeat the header's constants and must change with them.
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
  const std::string& gameFolder = context.settings().gameFolder;
  std::string path = gameFileOnDisk(gameFolder, scenarioArchivePath(gameFolder));
  std::vector<std::uint8_t> bytes;
  if (const ReadResult read = readFileStart(path, kScenarioFileReadBytes, bytes); !read.ok()) {
    // A failed read leaves archive as it was, while a failed parse empties it.
    result =
        failure(read.status == ReadStatus::notRegular ? ArchiveError::notRegular : ArchiveError::cannotOpen);
    result.systemError = read.error;
  } else {
    result = parseScenarioArchive(bytes, archive, inflateRoute(context.settings()));
  }
  if (result.ok()) return true;
  context.report(archiveDiagnostic(result, std::move(path)));
  return false;
}

int findScript(const ScriptTable& table, std::int32_t id) noexcept {
  // Among duplicate ids the first in table order wins. A row with a negative id hides the rows
  // after it, and a negative id is never found.
  for (std::size_t i = 0; i < table.entries.size() && table.entries[i].id >= 0; ++i) {
    if (table.entries[i].id == id) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace vurovaz

#include "scenario/scenario_archive.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "base/paths.h"
#include "job/job_context.h"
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

std::string archiveErrorMessage(const ArchiveResult& result) {
  // "アーカイブファイルが壊れています" heads the layout checks the game's own tool never made.
  static constexpr char kBroken[] =
      "\x83\x41\x81\x5b\x83\x4a\x83\x43\x83\x75\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x89\xf3\x82\xea\x82"
      "\xc4"
      "\x82\xa2\x82\xdc\x82\xb7\n";
  switch (result.error) {
    case ArchiveError::none:
      return {};
    case ArchiveError::cannotOpen:
      return "\x83\x41\x81\x5b\x83\x4a\x83\x43\x83\x75\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x93\xc7\x82"
             "\xdd"
             "\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";  // アーカイブファイルが読み込めませんでした
    case ArchiveError::inflateInit:
      return "inflateInit error\n" + result.zlibText;
    case ArchiveError::inputUsedUp:
      return "inflate error\navail_in == 0";
    case ArchiveError::inflateFailed:
      return "inflate error\n" + result.zlibText;
    case ArchiveError::outputFull:
      return "inflate error\navail_out == 0";
    case ArchiveError::inflateEnd:
      return "inflateEnd error\n" + result.zlibText;
    case ArchiveError::fileTooShort:
      return std::string(kBroken) + "file size < 32";
    case ArchiveError::dataTooShort:
      return std::string(kBroken) + "size < 5";
    case ArchiveError::indexOffsetBeyondEnd:
      return std::string(kBroken) + "indexOffset > size - 5";
    case ArchiveError::tooManyScripts:
      return std::string(kBroken) + "n > 1023";
    case ArchiveError::offsetBeyondIndex:
      return std::string(kBroken) + "offset > indexOffset";
  }
  return {};
}

bool loadScenarioArchive(JobContext& context, ScenarioArchive& archive) {
  context.setStatusText("extract...");
  ArchiveResult result;
  std::vector<std::uint8_t> bytes;
  if (const ReadResult read =
          readFileStart(scenarioArchivePath(context.settings().gameFolder), kScenarioFileReadBytes, bytes);
      !read.ok()) {
    result = failure(ArchiveError::cannotOpen);
  } else {
    result = parseScenarioArchive(bytes, archive);
  }
  if (result.ok()) return true;
  context.showMessage(archiveErrorMessage(result));
  return false;
}

int findScript(const ScriptTable& table, std::int32_t id) noexcept {
  for (std::size_t i = 0; i < table.entries.size() && table.entries[i].id >= 0; ++i) {
    if (table.entries[i].id == id) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace vurovaz

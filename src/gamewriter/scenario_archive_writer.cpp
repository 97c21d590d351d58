/*
 * Builds a scenario archive in stages, each feeding the next. ScriptSource appends encoded values
 * to a byte buffer and returns itself for chaining; layoutScripts joins the scripts and notes
 * where each starts; scenarioData adds the index and trailer; scenarioArchive deflates the result
 * behind a zeroed header. A caller can change the layout between stages or pass damage to the last
 * one. Only writeScenarioArchiveFile touches the disk.
 */
#include "gamewriter/scenario_archive_writer.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <system_error>

#include "gamewriter/archive_bytes.h"
#include "gamewriter/game_file.h"
#include "pdb/byte_sink.h"

namespace vurovaz::gamewriter {
namespace {}  // namespace

ScriptSource& ScriptSource::byte(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

ScriptSource& ScriptSource::u32(std::uint32_t value) {
  appendLe32(bytes_, value);
  return *this;
}

// Stored as the 16-bit field, low byte first, then the text and a closing zero, so "ab" takes five
// bytes.
ScriptSource& ScriptSource::text(std::string_view cp932, std::uint16_t field) {
  std::uint8_t fieldBytes[2];
  storeLe16(fieldBytes, field);
  bytes_.insert(bytes_.end(), fieldBytes, fieldBytes + 2);
  bytes_.insert(bytes_.end(), cp932.begin(), cp932.end());
  bytes_.push_back(0);
  return *this;
}

ScriptSource& ScriptSource::list(std::initializer_list<std::string_view> strings) {
  assert(strings.size() <= 255);
  return listWithCount(static_cast<std::uint8_t>(strings.size()), strings);
}

ScriptSource& ScriptSource::list(std::span<const std::string> strings) {
  assert(strings.size() <= 255);
  byte(static_cast<std::uint8_t>(strings.size()));
  for (const auto& s : strings) text(s);
  return *this;
}

// The count is written as given and not compared with the strings, so the two may differ.
ScriptSource& ScriptSource::listWithCount(std::uint8_t count,
                                          std::initializer_list<std::string_view> strings) {
  byte(count);
  for (const auto s : strings) text(s);
  return *this;
}

ScriptSource& ScriptSource::raw(ByteSpan bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ScenarioDataLayout layoutScripts(std::span<const ScenarioScript> scripts) {
  ScenarioDataLayout layout;
  for (const auto& script : scripts) {
    // The offset must be taken before the append: scripts of 10 and 5 bytes get offsets 0 and 10.
    layout.rows.push_back({script.id, static_cast<std::uint32_t>(layout.scriptBytes.size())});
    layout.scriptBytes.insert(layout.scriptBytes.end(), script.source.begin(), script.source.end());
  }
  return layout;
}

std::vector<std::uint8_t> scenarioData(const ScenarioDataLayout& layout) {
  std::vector<std::uint8_t> data = layout.scriptBytes;
  for (const auto& row : layout.rows) {
    appendLe32(data, static_cast<std::uint32_t>(row.id));
    appendLe32(data, row.offset);
  }
  data.insert(data.end(), layout.padding.begin(), layout.padding.end());
  // Without an override the index starts right after the scripts. With 15 script bytes, two 8-byte
  // rows and no padding, this stores 15 at position 31, and the data ends at 36 bytes.
  appendLe32(data, layout.indexOffset.value_or(static_cast<std::uint32_t>(layout.scriptBytes.size())));
  data.push_back(layout.finalByte);
  return data;
}

std::vector<std::uint8_t> scenarioArchive(ByteSpan data, const ArchiveDamage& damage) {
  std::vector<std::uint8_t> stream = deflateAll(data, "scenario archive");
  if (damage.streamBytes && *damage.streamBytes < stream.size()) stream.resize(*damage.streamBytes);
  // Checked against the stream as already cut, so a position beyond the cut changes nothing.
  if (damage.flipStreamByte && *damage.flipStreamByte < stream.size()) {
    stream[*damage.flipStreamByte] = static_cast<std::uint8_t>(~stream[*damage.flipStreamByte]);
  }
  std::vector<std::uint8_t> file(kScenarioHeaderBytes + stream.size(), 0);
  std::copy(stream.begin(), stream.end(), file.begin() + kScenarioHeaderBytes);
  // This length counts the header too, unlike streamBytes.
  if (damage.fileBytes && *damage.fileBytes < file.size()) file.resize(*damage.fileBytes);
  return file;
}

std::vector<std::uint8_t> scenarioArchive(const ScenarioDataLayout& layout, const ArchiveDamage& damage) {
  return scenarioArchive(scenarioData(layout), damage);
}

std::vector<std::uint8_t> scenarioArchive(std::span<const ScenarioScript> scripts) {
  return scenarioArchive(layoutScripts(scripts));
}

bool writeScenarioArchiveFile(const std::filesystem::path& gameFolder, ByteSpan archive, std::string* error) {
  return writeGameFile(
      gameFolder, "system", "text_data.wbc", [archive](ByteSink& sink) { return sink.write(archive); },
      error);
}

}  // namespace vurovaz::gamewriter

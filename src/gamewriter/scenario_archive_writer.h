// Writer of the game's scenario archive (system/text_data.wbc), for tests, fuzz seeds and the
// sample game. Scripts are assembled in the game's own source byte code with ScriptSource; the
// inflated archive content is laid out with ScenarioDataLayout; scenarioArchive() wraps it in the
// 32 header bytes and one zlib stream.
//
// Inflated content, all numbers little-endian:
//   scriptBytes | index rows (id i32, offset u32), in the order given | padding | indexOffset u32 |
//   final byte
// The reader takes n = (size - indexOffset - 1) / 8 rows, and the 4 bytes of indexOffset count
// in that: padding of up to 3 bytes is ignored, 4 more bytes make one more row (whose offset is
// then the indexOffset field itself).
//
// Every field can be set to a value a real archive would never hold, so damaged archives are
// written with the same calls: a raw index offset, rows beyond the scripts, a stream cut short,
// a flipped stream byte, a file shorter than its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vurovaz::gamewriter {

inline constexpr std::size_t kScenarioHeaderBytes = 32;  // bytes before the zlib stream

// One script's source bytes, built instruction by instruction:
//   ScriptSource s;
//   s.op(2).byte(1).text(sj("祐美「あ」"));     // opcode 2: byte a, text t
//   s.op(37).list({"1", sj("廊下"), "10", "30", sj("日")});
//   s.op(34).u32(1200);                         // script jump by id
// Texts are CP932 bytes. Every text and list string is written as its 2-byte field (zero unless
// given), its bytes and one zero byte. All calls append and return *this. The opcodes and what
// each reads are listed in scenario/script_format.h.
class ScriptSource {
 public:
  ScriptSource& op(std::uint8_t opcode) { return byte(opcode); }
  ScriptSource& byte(std::uint8_t value);
  ScriptSource& u32(std::uint32_t value);
  ScriptSource& text(std::string_view cp932, std::uint16_t field = 0);
  // The count byte (the number of strings, at most 255), then each string as a text.
  ScriptSource& list(std::initializer_list<std::string_view> strings);
  ScriptSource& list(std::span<const std::string> strings);
  // A count byte that need not match the strings that follow, for damaged lists.
  ScriptSource& listWithCount(std::uint8_t count, std::initializer_list<std::string_view> strings);
  // Bytes as they stand, for anything the helpers above cannot say (a text without its zero byte).
  ScriptSource& raw(ByteSpan bytes);

  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct ScenarioScript {
  std::int32_t id = 0;
  std::vector<std::uint8_t> source;  // e.g. ScriptSource::bytes()
};

struct ScenarioIndexRow {
  std::int32_t id = 0;
  std::uint32_t offset = 0;  // from the start of the inflated content
};

struct ScenarioDataLayout {
  std::vector<std::uint8_t> scriptBytes;
  std::vector<ScenarioIndexRow> rows;        // written in this order
  std::vector<std::uint8_t> padding;         // between the rows and the index offset
  std::optional<std::uint32_t> indexOffset;  // written as given; unset: scriptBytes.size()
  std::uint8_t finalByte = 0;
};

// The scripts back to back in the order given, one index row per script in the same order.
[[nodiscard]] ScenarioDataLayout layoutScripts(std::span<const ScenarioScript> scripts);
// The inflated content of the layout, byte for byte.
[[nodiscard]] std::vector<std::uint8_t> scenarioData(const ScenarioDataLayout& layout);

struct ArchiveDamage {
  std::optional<std::size_t> streamBytes = std::nullopt;     // keep only the first N bytes of the zlib stream
  std::optional<std::size_t> flipStreamByte = std::nullopt;  // invert every bit of the stream's byte at N
  std::optional<std::size_t> fileBytes = std::nullopt;       // cut the finished file to N bytes (may be < 32)
};

// 32 header bytes, then data as one zlib stream (best compression), damaged as asked.
[[nodiscard]] std::vector<std::uint8_t> scenarioArchive(ByteSpan data, const ArchiveDamage& damage = {});
[[nodiscard]] std::vector<std::uint8_t> scenarioArchive(const ScenarioDataLayout& layout,
                                                        const ArchiveDamage& damage = {});
[[nodiscard]] std::vector<std::uint8_t> scenarioArchive(std::span<const ScenarioScript> scripts);

// Writes gameFolder/system/text_data.wbc through the safe writer, creating the system folder.
// False when it cannot; error then says why.
[[nodiscard]] bool writeScenarioArchiveFile(const std::filesystem::path& gameFolder, ByteSpan archive,
                                            std::string* error = nullptr);

}  // namespace vurovaz::gamewriter

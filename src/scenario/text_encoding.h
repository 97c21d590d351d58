// The handheld's text encoding: sixteen frequent strings (the three dots, speaker prefixes, two
// names), the kana, common punctuation and the full-width letters and digits take one code
// byte each; every other character stays two CP932 bytes. No code byte is a CP932 lead byte,
// so a coded text still walks as CP932 characters. The handheld expands the codes through the
// decode-table record, the last record of the scenario database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vurovaz {

// One row maps either a string (the first 16 rows, matched as bytes anywhere in a text) or one
// two-byte character (matched at character boundaries) to its code byte.
struct TextCodeRow {
  std::string_view key;     // string rows: the key bytes; character rows: empty
  std::uint16_t character;  // character rows: lead byte * 256 + trail byte; string rows: 0
  std::uint8_t code;

  [[nodiscard]] constexpr bool isString() const noexcept { return !key.empty(); }
};

inline constexpr std::size_t kTextCodeRowCount = 146;
inline constexpr std::size_t kMaxTextBytes = 4095;  // bytes before the zero byte; longer texts are cut

// The rows in the order they are applied: "・・・" first, each speaker prefix before its name.
[[nodiscard]] std::span<const TextCodeRow, kTextCodeRowCount> textCodeTable() noexcept;

// Appends the encoded text and one zero byte. The text ends at its first zero byte or at the end
// of the span, whichever comes first, and is cut at kMaxTextBytes.
void encodeText(std::vector<std::uint8_t>& output, ByteSpan text);

// DecodeTable record: 256 big-endian entries indexed by code byte (a character's CP932 value,
// the record offset of a string key, or 0), then the string keys, each with a zero byte.
inline constexpr std::size_t kDecodeTableEntriesBytes = 512;
inline constexpr std::size_t kDecodeTableBytes = 614;
// Writes the record into area, which holds at least kDecodeTableBytes. Returns its length.
std::size_t buildDecodeTable(MutableByteSpan area) noexcept;

}  // namespace vurovaz

/*
 * Shortens CP932 game text to one-byte codes and builds the table that maps those codes back.
 * encodeText copies a text into a work buffer, normalises a leading speaker mark, replaces whole
 * strings such as names, then replaces single two-byte characters, and appends the result with a
 * closing zero. The passes shrink the text in place and depend on that order. Both directions draw
 * on kTextCodeTable: the encoder uses its string rows directly and its character rows through
 * kCharacterCodes, and buildDecodeTable looks up each code in it.
 */
#include "scenario/text_encoding.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "base/sjis.h"
#include "scenario/script_format.h"

namespace vurovaz {
namespace {

// A row carries either a key or a character; the other field stays 0 or empty.
constexpr TextCodeRow stringRow(std::string_view key, std::uint8_t code) { return {key, 0, code}; }
constexpr TextCodeRow characterRow(std::uint16_t character, std::uint8_t code) {
  return {{}, character, code};
}

// The order of the string rows matters, because encodeText applies them one after another. A key
// that begins with another key must come first: 祐美「 stands before 祐美, otherwise 祐美 would be
// replaced first and the text would take the two codes 0x15 0xA2 instead of the single 0x14. The
// order of the character rows has no such effect, since each matches one distinct character.
constexpr std::array<TextCodeRow, kTextCodeRowCount> kTextCodeTable = {
    stringRow("\x81\x45\x81\x45\x81\x45", 0x10),          // ・・・
    stringRow("\x97\x54\x8e\xf7\x81\x75", 0x11),          // 裕樹「
    stringRow("\x8f\xbb\x81\x75", 0x12),                  // 晶「
    stringRow("\x82\xa0\x82\xe8\x82\xb7\x81\x75", 0x13),  // ありす「
    stringRow("\x97\x53\x94\xfc\x81\x75", 0x14),          // 祐美「
    stringRow("\x97\x53\x94\xfc", 0x15),                  // 祐美
    stringRow("\x8d\xe7\x96\xe9\x81\x75", 0x16),          // 咲夜「
    stringRow("\x97\x54\x8e\xf7", 0x17),                  // 裕樹
    stringRow("\x97\x49\x81\x75", 0x18),                  // 悠「
    stringRow("\x97\xe7\x81\x75", 0x19),                  // 礼「
    stringRow("\x8d\xb9\x96\xeb\x81\x75", 0x1A),          // 沙耶「
    stringRow("\x8c\x92\x8e\xa1\x81\x75", 0x1B),          // 健治「
    stringRow("\x97\x95\x81\x75", 0x1C),                  // 藍「
    stringRow("\x8d\x5f\x93\xf1\x81\x75", 0x1D),          // 浩二「
    stringRow("\x97\xf6\x90\x85\x81\x75", 0x1E),          // 恋水「
    stringRow("\x97\xf6\x95\xb6\x81\x75", 0x1F),          // 恋文「
    characterRow(0x8140, 0xA0),                           // 　
    characterRow(0x8142, 0xA1),                           // 。
    characterRow(0x8175, 0xA2),                           // 「
    characterRow(0x8176, 0xA3),                           // 」
    characterRow(0x8141, 0xA4),                           // 、
    characterRow(0x8145, 0xA5),                           // ・
    characterRow(0x82F0, 0xA6),                           // を
    characterRow(0x829F, 0xA7),                           // ぁ
    characterRow(0x82A1, 0xA8),                           // ぃ
    characterRow(0x82A3, 0xA9),                           // ぅ
    characterRow(0x82A5, 0xAA),                           // ぇ
    characterRow(0x82A7, 0xAB),                           // ぉ
    characterRow(0x82E1, 0xAC),                           // ゃ
    characterRow(0x82E3, 0xAD),                           // ゅ
    characterRow(0x82E5, 0xAE),                           // ょ
    characterRow(0x82C1, 0xAF),                           // っ
    characterRow(0x815B, 0xB0),                           // ー
    characterRow(0x82A0, 0xB1),                           // あ
    characterRow(0x82A2, 0xB2),                           // い
    characterRow(0x82A4, 0xB3),                           // う
    characterRow(0x82A6, 0xB4),                           // え
    characterRow(0x82A8, 0xB5),                           // お
    characterRow(0x82A9, 0xB6),                           // か
    characterRow(0x82AB, 0xB7),                           // き
    characterRow(0x82AD, 0xB8),                           // く
    characterRow(0x82AF, 0xB9),                           // け
    characterRow(0x82B1, 0xBA),                           // こ
    characterRow(0x82B3, 0xBB),                           // さ
    characterRow(0x82B5, 0xBC),                           // し
    characterRow(0x82B7, 0xBD),                           // す
    characterRow(0x82B9, 0xBE),                           // せ
    characterRow(0x82BB, 0xBF),                           // そ
    characterRow(0x82BD, 0xC0),                           // た
    characterRow(0x82BF, 0xC1),                           // ち
    characterRow(0x82C2, 0xC2),                           // つ
    characterRow(0x82C4, 0xC3),                           // て
    characterRow(0x82C6, 0xC4),                           // と
    characterRow(0x82C8, 0xC5),                           // な
    characterRow(0x82C9, 0xC6),                           // に
    characterRow(0x82CA, 0xC7),                           // ぬ
    characterRow(0x82CB, 0xC8),                           // ね
    characterRow(0x82CC, 0xC9),                           // の
    characterRow(0x82CD, 0xCA),                           // は
    characterRow(0x82D0, 0xCB),                           // ひ
    characterRow(0x82D3, 0xCC),                           // ふ
    characterRow(0x82D6, 0xCD),                           // へ
    characterRow(0x82D9, 0xCE),                           // ほ
    characterRow(0x82DC, 0xCF),                           // ま
    characterRow(0x82DD, 0xD0),                           // み
    characterRow(0x82DE, 0xD1),                           // む
    characterRow(0x82DF, 0xD2),                           // め
    characterRow(0x82E0, 0xD3),                           // も
    characterRow(0x82E2, 0xD4),                           // や
    characterRow(0x82E4, 0xD5),                           // ゆ
    characterRow(0x82E6, 0xD6),                           // よ
    characterRow(0x82E7, 0xD7),                           // ら
    characterRow(0x82E8, 0xD8),                           // り
    characterRow(0x82E9, 0xD9),                           // る
    characterRow(0x82EA, 0xDA),                           // れ
    characterRow(0x82EB, 0xDB),                           // ろ
    characterRow(0x82ED, 0xDC),                           // わ
    characterRow(0x82F1, 0xDD),                           // ん
    characterRow(0x824F, 0x30),                           // ０
    characterRow(0x8250, 0x31),                           // １
    characterRow(0x8251, 0x32),                           // ２
    characterRow(0x8252, 0x33),                           // ３
    characterRow(0x8253, 0x34),                           // ４
    characterRow(0x8254, 0x35),                           // ５
    characterRow(0x8255, 0x36),                           // ６
    characterRow(0x8256, 0x37),                           // ７
    characterRow(0x8257, 0x38),                           // ８
    characterRow(0x8258, 0x39),                           // ９
    characterRow(0x8260, 0x41),                           // Ａ
    characterRow(0x8261, 0x42),                           // Ｂ
    characterRow(0x8262, 0x43),                           // Ｃ
    characterRow(0x8263, 0x44),                           // Ｄ
    characterRow(0x8264, 0x45),                           // Ｅ
    characterRow(0x8265, 0x46),                           // Ｆ
    characterRow(0x8266, 0x47),                           // Ｇ
    characterRow(0x8267, 0x48),                           // Ｈ
    characterRow(0x8268, 0x49),                           // Ｉ
    characterRow(0x8269, 0x4A),                           // Ｊ
    characterRow(0x826A, 0x4B),                           // Ｋ
    characterRow(0x826B, 0x4C),                           // Ｌ
    characterRow(0x826C, 0x4D),                           // Ｍ
    characterRow(0x826D, 0x4E),                           // Ｎ
    characterRow(0x826E, 0x4F),                           // Ｏ
    characterRow(0x826F, 0x50),                           // Ｐ
    characterRow(0x8270, 0x51),                           // Ｑ
    characterRow(0x8271, 0x52),                           // Ｒ
    characterRow(0x8272, 0x53),                           // Ｓ
    characterRow(0x8273, 0x54),                           // Ｔ
    characterRow(0x8274, 0x55),                           // Ｕ
    characterRow(0x8275, 0x56),                           // Ｖ
    characterRow(0x8276, 0x57),                           // Ｗ
    characterRow(0x8277, 0x58),                           // Ｘ
    characterRow(0x8278, 0x59),                           // Ｙ
    characterRow(0x8279, 0x5A),                           // Ｚ
    characterRow(0x8281, 0x61),                           // ａ
    characterRow(0x8282, 0x62),                           // ｂ
    characterRow(0x8283, 0x63),                           // ｃ
    characterRow(0x8284, 0x64),                           // ｄ
    characterRow(0x8285, 0x65),                           // ｅ
    characterRow(0x8286, 0x66),                           // ｆ
    characterRow(0x8287, 0x67),                           // ｇ
    characterRow(0x8288, 0x68),                           // ｈ
    characterRow(0x8289, 0x69),                           // ｉ
    characterRow(0x828A, 0x6A),                           // ｊ
    characterRow(0x828B, 0x6B),                           // ｋ
    characterRow(0x828C, 0x6C),                           // ｌ
    characterRow(0x828D, 0x6D),                           // ｍ
    characterRow(0x828E, 0x6E),                           // ｎ
    characterRow(0x828F, 0x6F),                           // ｏ
    characterRow(0x8290, 0x70),                           // ｐ
    characterRow(0x8291, 0x71),                           // ｑ
    characterRow(0x8292, 0x72),                           // ｒ
    characterRow(0x8293, 0x73),                           // ｓ
    characterRow(0x8294, 0x74),                           // ｔ
    characterRow(0x8295, 0x75),                           // ｕ
    characterRow(0x8296, 0x76),                           // ｖ
    characterRow(0x8297, 0x77),                           // ｗ
    characterRow(0x8298, 0x78),                           // ｘ
    characterRow(0x8299, 0x79),                           // ｙ
    characterRow(0x829A, 0x7A),                           // ｚ
    characterRow(0x8149, 0x21),                           // ！
    characterRow(0x8148, 0x3F),                           // ？
    characterRow(0x8169, 0x28),                           // （
    characterRow(0x816A, 0x29),                           // ）
    characterRow(0x8177, 0x5B),                           // 『
    characterRow(0x8178, 0x5D),                           // 』
};

constexpr std::uint8_t kDot[2] = {0x81, 0x45};                   // ・
constexpr std::uint8_t kDotQuote[4] = {0x81, 0x45, 0x81, 0x75};  // ・「
constexpr std::size_t kSpeakerSearchStart = 4;  // bytes: the mark is searched from here, in steps of 2

// Codes of the character rows by trail byte, for the two lead bytes that have any. The code
// bytes are not lead bytes, so replacing one character never moves another's boundary, and one
// walk gives what a walk per row would.
struct CharacterCodes {
  // Indexed by trail byte; 0 means that the character has no code and is kept as two bytes.
  std::array<std::uint8_t, 256> lead81{};
  std::array<std::uint8_t, 256> lead82{};
};

constexpr CharacterCodes kCharacterCodes = [] {
  CharacterCodes codes;
  for (const auto& row : kTextCodeTable) {
    if (row.isString()) continue;
    // Every lead byte other than 0x81 lands in lead82, which is right only because the
    // static_assert below admits no lead bytes but 0x81 and 0x82.
    auto& byTrail = (row.character >> 8) == 0x81 ? codes.lead81 : codes.lead82;
    byTrail[row.character & 0xFF] = row.code;
  }
  return codes;
}();

// Stops the build when a new row breaks what the encoder relies on. A code that is a lead byte
// would make replaceCharacters swallow the byte after it, and a code of 0 would read as no code in
// CharacterCodes and as the end of an encoded text.
static_assert([] {
  for (const auto& row : kTextCodeTable) {
    if (isSjisLeadByte(row.code) || row.code == 0) return false;
    if (!row.isString() && (row.character >> 8) != 0x81 && (row.character >> 8) != 0x82) return false;
  }
  return true;
}());

// "・" + anything + "・「" at an even offset from 4 becomes "・・・「". Returns the new length.
std::size_t applySpeakerMark(std::span<std::uint8_t> text) {
  // A text whose second character is already ・ is left alone. The second test may skip 2 bytes
  // because the first has found them there.
  if (!startsWith(text, kDot) || startsWith(text.subspan(2), kDot)) return text.size();
  // Steps of 2 keep to character boundaries as long as the text before the mark is made of
  // two-byte characters. The first match wins, and the bound keeps four bytes available for the
  // comparison.
  for (std::size_t p = kSpeakerSearchStart; p + sizeof kDotQuote <= text.size(); p += 2) {
    if (!startsWith(text.subspan(p), kDotQuote)) continue;
    // Moves ・「 and all that follows down to offset 4, over the characters between the marks. At p
    // == 4 it is already in place, and std::copy does not allow its target to start inside the
    // source range.
    if (p > 4) std::copy(text.begin() + p, text.end(), text.begin() + 4);
    text[2] = kDot[0];
    text[3] = kDot[1];
    // The p - 4 bytes between the marks are gone. For ・ＡＢ・「あ, 12 bytes long, the mark is found at
    // p = 6, and ・・・「あ remains with 4 + 12 - 6 = 10 bytes.
    return 4 + text.size() - p;
  }
  return text.size();
}

// Replaces every occurrence of key, scanning bytes, in place. Returns the new length.
std::size_t replaceString(std::span<std::uint8_t> text, std::string_view key, std::uint8_t code) {
  const ByteSpan keyBytes = asBytes(key);
  std::size_t out = 0;
  // Writing in place works because out never passes in: a match consumes the whole key, at least 4
  // bytes in this table, and writes one. The scan resumes after the match, so four ・ in a row
  // become 0x10 and one ・ left for the character pass.
  for (std::size_t in = 0; in < text.size();) {
    if (startsWith(text.subspan(in), keyBytes)) {
      text[out++] = code;
      in += key.size();
    } else {
      text[out++] = text[in++];
    }
  }
  return out;
}

// Replaces every coded two-byte character, in place. A lead byte at the very end stays as it is.
std::size_t replaceCharacters(std::span<std::uint8_t> text) {
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size();) {
    const std::uint8_t lead = text[in];
    // Single bytes, among them the codes 0x10 to 0x1F written by the string passes, are copied
    // unchanged. The length test keeps the read of the trail byte inside the text.
    if (!isSjisLeadByte(lead) || in + 1 == text.size()) {
      text[out++] = text[in++];
      continue;
    }
    const std::uint8_t trail = text[in + 1];
    const std::uint8_t code = lead == 0x81   ? kCharacterCodes.lead81[trail]
                              : lead == 0x82 ? kCharacterCodes.lead82[trail]
                                             : 0;
    // A pair without a code is copied and skipped as a whole, so its trail byte is never taken for
    // the lead byte of another character. A coded pair shrinks to one byte: 0x82 0xA0 becomes
    // 0xB1.
    if (code != 0) {
      text[out++] = code;
    } else {
      text[out++] = lead;
      text[out++] = trail;
    }
    in += 2;
  }
  return out;
}

}  // namespace

std::span<const TextCodeRow, kTextCodeRowCount> textCodeTable() noexcept { return kTextCodeTable; }

// Appends to output without clearing it, so a caller can write an opcode and its operands in
// front. As an example, 裕樹「あ」 takes 10 bytes and comes out as 0x11 0xB1 0xA3 and the closing zero.
// An empty text adds just the zero.
void encodeText(std::vector<std::uint8_t>& output, ByteSpan text) {
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
  // Without a zero byte the whole span counts as text. The limit keeps the copy inside work; if it
  // cuts a two-byte character in half, replaceCharacters passes the lone lead byte through.
  const std::size_t length =
      std::min<std::size_t>(static_cast<std::size_t>(end - text.begin()), kMaxTextBytes);
  std::array<std::uint8_t, kMaxTextBytes + 1> work;
  std::copy_n(text.begin(), length, work.begin());

  // Runs first because the ・・・ it produces is itself a key: ・Ａ・「 turns into ・・・「 and then into
  // 0x10 0xA2.
  std::size_t size = applySpeakerMark(std::span(work).first(length));
  // Strings go before characters, since a key such as 裕樹「 would no longer be found once 「 had
  // become 0xA2. The codes written here lie below every byte used in the keys, so they cannot
  // become part of a later match.
  for (const auto& row : kTextCodeTable) {
    if (row.isString()) size = replaceString(std::span(work).first(size), row.key, row.code);
  }
  size = replaceCharacters(std::span(work).first(size));

  output.insert(output.end(), work.begin(), work.begin() + static_cast<std::ptrdiff_t>(size));
  output.push_back(0);
}

// Lays out one big-endian 16-bit entry per code, followed by the strings. An entry holds the
// two-byte character itself, or for a string row the offset of its zero-terminated key from the
// start of area. The return value is the number of bytes used.
std::size_t buildDecodeTable(MutableByteSpan area) noexcept {
  assert(area.size() >= kDecodeTableBytes);
  // The area may still hold earlier content, as convertScenario passes the buffer of the last
  // script; codes without a row must read as 0.
  std::fill_n(area.begin(), kDecodeTableEntriesBytes, std::uint8_t{0});
  std::size_t end = kDecodeTableEntriesBytes;
  for (unsigned code = 0; code < 256; ++code) {
    const auto row = std::find_if(kTextCodeTable.begin(), kTextCodeTable.end(),
                                  [code](const TextCodeRow& r) { return r.code == code; });
    if (row == kTextCodeTable.end()) continue;
    if (!row->isString()) {
      storeBe16(area.data() + 2 * code, row->character);
      continue;
    }
    // Strings are packed in code order, not row order. The key of 0x10 sits at
    // kDecodeTableEntriesBytes, that of 0x11 follows 7 bytes later (6 and its zero), and that of
    // 0x12 another 7 bytes on.
    storeBe16(area.data() + 2 * code, static_cast<std::uint16_t>(end));
    std::copy(row->key.begin(), row->key.end(), area.begin() + static_cast<std::ptrdiff_t>(end));
    end += row->key.size();
    area[end++] = 0;
  }
  // The size is fixed by the table: the 16 keys with their zeros take 102 bytes after the entries.
  // Adding, removing or lengthening a string row means changing kDecodeTableBytes too.
  assert(end == kDecodeTableBytes);
  return end;
}

}  // namespace vurovaz

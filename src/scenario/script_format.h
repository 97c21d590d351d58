// The game's script byte code and the handheld's, opcode by opcode. The handheld keeps the
// game's opcode numbers; what changes is which instructions survive and how their operands are
// written. Source numbers are little-endian, written numbers big-endian.
//
// Source operand forms:
//   byte   1 byte
//   u32    4 bytes
//   text   a 2-byte field (skipped), then a zero-terminated CP932 string
//   list   a count byte n, then n strings, each a 2-byte field (skipped) and a zero-terminated string
// Written operand forms:
//   byte   low 8 bits
//   word   low 16 bits, high byte first
//   packed 1..3 bytes: leading bytes 0x40 + 6 bits, last byte 6 bits with bits 6 and 7 clear
//   coded text  see text_encoding.h, ends with a zero byte
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vurovaz::script {

inline constexpr std::size_t kStringFieldBytes = 2;  // skipped before every text and list string
inline constexpr std::size_t kStringAreaBytes =
    1024;                                          // bytes: a text or a whole list once read, zeros included
inline constexpr std::size_t kListNameBytes = 64;  // bytes: the list area's start read as a PictureName
inline constexpr std::size_t kOutputAreaBytes = 262144;  // bytes: one script's handheld byte code at most

// Opcodes whose operands need more than the form table below.
inline constexpr std::uint8_t kOpByteText = 2;    // byte a, text t -> a, coded t
inline constexpr std::uint8_t kOpTwoBytes = 4;    // byte a, byte b -> byte a * 64 + b
inline constexpr std::uint8_t kOpPicture = 5;     // byte a, list -> word (a mod 4) << 14 | picture
inline constexpr std::uint8_t kOpPictureSet = 7;  // byte k, list -> k, then by k
inline constexpr std::uint8_t kOpListValue = 11;  // list -> byte val(s1)
inline constexpr std::uint8_t kOpCommand = 37;    // list -> byte k = val(s1), then by k

// Sub-forms of kOpPictureSet by its byte k.
inline constexpr std::uint8_t kPictureSetEyeCatch = 1;  // word P1, word P2
inline constexpr std::uint8_t kPictureSetLayerA = 5;    // bytes val(s1..s4), word P
inline constexpr std::uint8_t kPictureSetLayerB = 6;    // the same
// k = 0, 2, 3, 4: byte val(s1); any other k: nothing.

// Sub-forms of kOpCommand by k = val(s1), chosen by the whole value.
inline constexpr int kCommandPlaceTime = 1;  // place number, byte, byte, weekday number
inline constexpr int kCommandNumber = 3;     // packed val(s2), then word val(s3) word val(s4), or word 0
inline constexpr int kCommandMove = 6;       // spot number, word P, packed val(s4)
// k = 2, 4, 11, 12: byte val(s2); any other k: nothing.

// Picture words: the low 13 bits hold the 1-based catalog number, bit 13 marks a name found only
// in a fallback form, and opcode 5 carries a further value in the top two bits.
inline constexpr std::uint16_t kPictureFallbackMark = 8192;
inline constexpr std::uint16_t kPictureNumberMask = 0x1FFF;
inline constexpr unsigned kPictureLayerShift = 14;

// What an opcode reads from the game's byte code and writes for the handheld.
enum class OpcodeForm : std::uint8_t {
  dropped,      // no operands, nothing written (0, 15, 38..255)
  droppedByte,  // byte, nothing written (8)
  droppedList,  // list, nothing written (13, 14)
  bare,         // no operands, the opcode written
  byteText,     // 2
  twoBytes,     // 4
  picture,      // 5
  pictureSet,   // 7
  byte,         // 9: byte a -> a
  text,         // 10: text t -> coded t
  listValue,    // 11
  packed,       // u32 v -> packed v (16, 18, 20..23)
  scriptRow,    // u32 id -> word row of the script (34, 35)
  command,      // 37
};

// Indexed by opcode; every opcode not set here is dropped.
inline constexpr std::array<OpcodeForm, 256> kOpcodeForms = [] {
  std::array<OpcodeForm, 256> forms{};
  for (const int op : {1, 3, 6, 12, 17, 19, 36}) forms[op] = OpcodeForm::bare;
  for (int op = 24; op <= 33; ++op) forms[op] = OpcodeForm::bare;
  for (const int op : {16, 18, 20, 21, 22, 23}) forms[op] = OpcodeForm::packed;
  forms[34] = forms[35] = OpcodeForm::scriptRow;
  forms[13] = forms[14] = OpcodeForm::droppedList;
  forms[8] = OpcodeForm::droppedByte;
  forms[9] = OpcodeForm::byte;
  forms[10] = OpcodeForm::text;
  forms[kOpByteText] = OpcodeForm::byteText;
  forms[kOpTwoBytes] = OpcodeForm::twoBytes;
  forms[kOpPicture] = OpcodeForm::picture;
  forms[kOpPictureSet] = OpcodeForm::pictureSet;
  forms[kOpListValue] = OpcodeForm::listValue;
  forms[kOpCommand] = OpcodeForm::command;
  return forms;
}();

}  // namespace vurovaz::script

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
//   packed 1..3 bytes of 6-bit digits, see kPackedLead below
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

// Sub-forms of kOpPictureSet by its byte k; any k not in the table writes nothing after k.
inline constexpr std::uint8_t kPictureSetEyeCatch = 1;
inline constexpr std::uint8_t kPictureSetLayerA = 5;
inline constexpr std::uint8_t kPictureSetLayerB = 6;
enum class PictureSetForm : std::uint8_t {
  none,
  value,     // byte val(s1)
  eyeCatch,  // word P1, word P2
  layers,    // bytes val(s1..s4), word P
};
struct PictureSetSubForm {
  std::uint8_t k;
  PictureSetForm form;
};
inline constexpr PictureSetSubForm kPictureSetForms[] = {
    {0, PictureSetForm::value},
    {kPictureSetEyeCatch, PictureSetForm::eyeCatch},
    {2, PictureSetForm::value},
    {3, PictureSetForm::value},
    {4, PictureSetForm::value},
    {kPictureSetLayerA, PictureSetForm::layers},
    {kPictureSetLayerB, PictureSetForm::layers},
};
[[nodiscard]] constexpr PictureSetForm pictureSetForm(std::uint32_t k) noexcept {
  for (const auto& entry : kPictureSetForms)
    if (entry.k == k) return entry.form;
  return PictureSetForm::none;
}

// Sub-forms of kOpCommand by k = val(s1), chosen by the whole value (the handheld is given its
// low byte); any k not in the table writes nothing after k.
inline constexpr int kCommandPlaceTime = 1;
inline constexpr int kCommandNumber = 3;
inline constexpr int kCommandMove = 6;
enum class CommandForm : std::uint8_t {
  none,
  value,      // byte val(s2)
  placeTime,  // place number, byte val(s3), byte val(s4), weekday number
  number,     // packed val(s2), then word val(s3) word val(s4), or word 0 for an empty s3
  move,       // spot number, word P, packed val(s4)
};
struct CommandSubForm {
  int k;
  CommandForm form;
};
inline constexpr CommandSubForm kCommandForms[] = {
    {kCommandPlaceTime, CommandForm::placeTime},
    {2, CommandForm::value},
    {kCommandNumber, CommandForm::number},
    {4, CommandForm::value},
    {kCommandMove, CommandForm::move},
    {11, CommandForm::value},
    {12, CommandForm::value},
};
[[nodiscard]] constexpr CommandForm commandForm(std::int64_t k) noexcept {
  for (const auto& entry : kCommandForms)
    if (entry.k == k) return entry.form;
  return CommandForm::none;
}

// Packed numbers: 6-bit digits, most significant first, in one to three bytes. Every byte but
// the last is kPackedLead + digit; the last is the digit alone (bits 6 and 7 clear). Values
// above kPackedMax keep their low 18 bits.
inline constexpr unsigned kPackedDigitBits = 6;
inline constexpr std::uint8_t kPackedDigitMask = 0x3F;
inline constexpr std::uint8_t kPackedLead = 0x40;       // leading bytes are 0x40..0x7F
inline constexpr std::uint8_t kPackedByteLimit = 0x80;  // no byte of a packed number reaches it
inline constexpr std::size_t kPackedMaxBytes = 3;
inline constexpr std::uint32_t kPackedOneByteMax = 63;
inline constexpr std::uint32_t kPackedTwoBytesMax = 4095;
inline constexpr std::uint32_t kPackedMax = 262143;
static_assert(kPackedOneByteMax == (1u << kPackedDigitBits) - 1);
static_assert(kPackedTwoBytesMax == (1u << 2 * kPackedDigitBits) - 1);
static_assert(kPackedMax == (1u << kPackedMaxBytes * kPackedDigitBits) - 1);
static_assert((kPackedLead | kPackedDigitMask) < kPackedByteLimit);

// A move picture named by a string whose first byte is at or above this (a two-byte character)
// takes the suffix "1".
inline constexpr std::uint8_t kMoveNameSuffixFrom = 0x80;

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

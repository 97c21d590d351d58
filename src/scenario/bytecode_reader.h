// Reads back the handheld byte code of scenario records (script_format.h), to list and check what
// the translator wrote. Records are untrusted: a truncated operand, an unknown opcode or a text
// without its zero byte ends the listing with an error instead of a read past the record.
//
// Some encodings are ambiguous. Opcode 37 chooses its operands by the whole value of its k,
// but writes only its low byte, so k = 257 writes 01 with no operands, which reads like row 1;
// and after k = 3 a first word of 0 may be the empty s3 alone or the value 0 with a second word.
// The reader tries every reading of such an instruction and keeps the first that lets the rest of
// the record be read to its end, so it never loses its place on a record the translator wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vurovaz {

enum class OperandKind : std::uint8_t {
  value,      // a byte, word or packed number
  selector,   // the k byte of opcodes 7 and 37, which chooses the operands after it
  text,       // coded text, without its zero byte
  picture,    // picture word: catalog number in the low 13 bits, the fallback mark above
  layer,      // the top two bits of opcode 5's word
  scriptRow,  // ScriptTable row, from 1; 0 for an id that was not found
  place,      // number in the place, weekday or spot list
  weekday,
  spot,
};

// How an operand is written in the record.
enum class OperandCoding : std::uint8_t {
  byte,
  word,     // high byte first; a layer operand before it supplies its top two bits
  wordTop,  // the top two bits of the next word (opcode 5's layer)
  packed,   // width bytes
  text,     // the coded bytes, then a zero byte
};

struct Operand {
  OperandKind kind = OperandKind::value;
  OperandCoding coding = OperandCoding::byte;
  std::uint8_t width = 1;  // bytes in the record, for packed numbers
  std::uint32_t value = 0;
  ByteSpan text;          // kind text: a view into the record
  std::string_view name;  // what the operand means, for listings
};

struct Instruction {
  std::size_t offset = 0;  // of the opcode byte in the record
  std::size_t length = 0;  // bytes, the opcode included
  std::uint8_t opcode = 0;
  std::string_view mnemonic;
  std::vector<Operand> operands;
};

enum class BytecodeError : std::uint8_t {
  none = 0,
  truncatedOperand,  // the record ends inside an instruction
  unknownOpcode,     // an opcode the handheld does not run
  unterminatedText,  // a coded text runs to the end of the record or past the longest text
  badPackedNumber,   // a packed number with a byte >= 0x80 or a third leading byte
};

[[nodiscard]] std::string_view bytecodeErrorText(BytecodeError error) noexcept;

struct BytecodeListing {
  std::vector<Instruction> instructions;  // the whole instructions before any error
  BytecodeError error = BytecodeError::none;
  std::size_t errorOffset = 0;  // of the instruction that could not be read
  // The search for a reading to the end tried more readings than allowed; the listing is then
  // the preferred reading of every instruction, which may go wrong at an ambiguous one.
  bool gaveUp = false;
};

struct BytecodeReadLimits {
  // Instruction readings tried in all. Readings from a place that cannot reach the end are not
  // tried twice, so a record needs at most three per byte; the default covers the largest record.
  std::size_t maxReadings = std::size_t{1} << 20;
};

// Zero bytes that only pad the record (one after an odd length, two for an empty script) end it.
[[nodiscard]] BytecodeListing readBytecode(ByteSpan record, BytecodeReadLimits limits = {});

// Appends the bytes of instruction as the translator writes them.
void appendInstruction(std::vector<std::uint8_t>& out, const Instruction& instruction);
// The bytes of all instructions, with a zero byte after an odd length, as the translator ends them.
[[nodiscard]] std::vector<std::uint8_t> encodeListing(const BytecodeListing& listing);

// Coded text expanded into CP932 through a decode-table record; codes beyond a short or damaged
// record, and codes without an entry, stand for themselves.
[[nodiscard]] std::string expandText(ByteSpan coded, ByteSpan decodeTable);

// What a listing knows about the pictures: the number of records of the image database, and the
// catalog names (CP932, parts joined by "/") by picture number - 1, when known.
struct PictureInfo {
  std::size_t count = 0;  // 0: unknown
  std::vector<std::string> names;
};

// The mnemonic and the named operands as one line of CP932 text, texts expanded through
// decodeTable; texts and names from the game pass through visibleText.
[[nodiscard]] std::string describeInstruction(const Instruction& instruction, ByteSpan decodeTable,
                                              const PictureInfo& pictures = {});

struct ScenarioDumpOptions {
  bool raw = false;  // each instruction's bytes in hexadecimal before its description
  PictureInfo pictures;
  std::vector<std::int32_t> scriptIds{};  // the game's script id of each record by index, when known
};

struct ScenarioDump {
  bool readable = false;  // the file is a well-formed PDB
  std::size_t damagedRecords = 0;
  std::size_t unsureRecords = 0;  // records whose search gave up
  std::string text;  // CP932: one header line per record and one line per instruction, or the error
};

// Lists every record of a scenario database; the record with the decode table's unique id
// expands the texts of all others.
[[nodiscard]] ScenarioDump dumpScenarioDatabase(ByteSpan file, const ScenarioDumpOptions& options = {});

}  // namespace vurovaz

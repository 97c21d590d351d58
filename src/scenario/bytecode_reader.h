// Reads back the handheld byte code of scenario records (script_format.h), to list what the
// translator wrote. Records are untrusted: a truncated operand, an unknown opcode or a text
// without its zero byte ends the listing with an error instead of a read past the record.
#pragma once

#include <cstddef>
#include <cstdint>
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

struct Operand {
  OperandKind kind = OperandKind::value;
  std::uint32_t value = 0;
  ByteSpan text;  // kind text: a view into the record
};

struct Instruction {
  std::size_t offset = 0;  // of the opcode byte in the record
  std::uint8_t opcode = 0;
  std::vector<Operand> operands;
};

enum class BytecodeError : std::uint8_t {
  none = 0,
  truncatedOperand,  // the record ends inside an instruction
  unknownOpcode,     // an opcode the handheld does not run
  unterminatedText,  // a coded text runs to the end of the record
  badPackedNumber,   // a packed number with a byte >= 0x80 or a third leading byte
};

[[nodiscard]] std::string_view bytecodeErrorText(BytecodeError error) noexcept;

struct BytecodeListing {
  std::vector<Instruction> instructions;  // the whole instructions before any error
  BytecodeError error = BytecodeError::none;
  std::size_t errorOffset = 0;  // of the instruction that could not be read
};

// Zero bytes that only pad the record (one after an odd length, two for an empty script) end it.
[[nodiscard]] BytecodeListing readBytecode(ByteSpan record);

// Coded text expanded into CP932 through a decode-table record; codes beyond a short or damaged
// record, and codes without an entry, stand for themselves.
[[nodiscard]] std::string expandText(ByteSpan coded, ByteSpan decodeTable);

// The operands as one line of CP932 text, texts expanded through decodeTable.
[[nodiscard]] std::string describeOperands(const Instruction& instruction, ByteSpan decodeTable);

struct ScenarioDump {
  bool readable = false;  // the file is a well-formed PDB
  std::size_t damagedRecords = 0;
  std::string text;  // CP932: one header line per record and one line per instruction, or the error
};

// Lists every record of a scenario database; the record with the decode table's unique id
// expands the texts of all others.
[[nodiscard]] ScenarioDump dumpScenarioDatabase(ByteSpan file);

}  // namespace vurovaz

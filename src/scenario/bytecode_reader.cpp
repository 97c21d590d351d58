#include "scenario/bytecode_reader.h"

#include <algorithm>
#include <cstdio>

#include "base/sjis.h"
#include "pdb/pdb_format.h"
#include "pdb/pdb_reader.h"
#include "scenario/name_lists.h"
#include "scenario/script_format.h"

namespace vurovaz {
namespace {

using script::OpcodeForm;

// Reads operands; the first failure sticks and every later read returns 0.
class RecordReader {
 public:
  explicit RecordReader(ByteSpan record, std::size_t position) : record_(record), position_(position) {}

  [[nodiscard]] BytecodeError error() const { return error_; }
  [[nodiscard]] std::size_t position() const { return position_; }

  std::uint32_t byte() {
    if (!has(1)) return 0;
    return record_[position_++];
  }
  std::uint32_t word() {
    if (!has(2)) return 0;
    const std::uint16_t v = loadBe16(record_.data() + position_);
    position_ += 2;
    return v;
  }
  // Up to two leading bytes 0x40..0x7F, then one byte below 0x40.
  std::uint32_t packed() {
    std::uint32_t v = 0;
    for (int leading = 0;; ++leading) {
      if (!has(1)) return 0;
      const std::uint8_t b = record_[position_++];
      if (b >= 0x80 || (b >= 0x40 && leading == 2)) return fail(BytecodeError::badPackedNumber);
      v = (v << 6) | (b & 0x3F);
      if (b < 0x40) return v;
    }
  }
  ByteSpan text() {
    if (error_ != BytecodeError::none) return {};
    const auto rest = record_.subspan(position_);
    const auto zero = std::find(rest.begin(), rest.end(), 0);
    if (zero == rest.end()) {
      fail(BytecodeError::unterminatedText);
      return {};
    }
    const auto length = static_cast<std::size_t>(zero - rest.begin());
    position_ += length + 1;
    return rest.first(length);
  }
  std::uint32_t fail(BytecodeError error) {
    if (error_ == BytecodeError::none) error_ = error;
    return 0;
  }

 private:
  bool has(std::size_t count) {
    if (error_ == BytecodeError::none && count <= record_.size() - position_) return true;
    fail(BytecodeError::truncatedOperand);
    return false;
  }

  ByteSpan record_;
  std::size_t position_;
  BytecodeError error_ = BytecodeError::none;
};

void pictureSetOperands(RecordReader& in, std::vector<Operand>& out) {
  const std::uint32_t k = in.byte();
  out.push_back({OperandKind::selector, k, {}});
  if (k == 0 || k == 2 || k == 3 || k == 4) {
    out.push_back({OperandKind::value, in.byte(), {}});
  } else if (k == script::kPictureSetEyeCatch) {
    out.push_back({OperandKind::picture, in.word(), {}});
    out.push_back({OperandKind::picture, in.word(), {}});
  } else if (k == script::kPictureSetLayerA || k == script::kPictureSetLayerB) {
    for (int i = 0; i < 4; ++i) out.push_back({OperandKind::value, in.byte(), {}});
    out.push_back({OperandKind::picture, in.word(), {}});
  }
}

// The handheld sees only the low byte of k. After k = 3 a word of 0 stands for an empty s3, so a
// nonzero first word is followed by a second one.
void commandOperands(RecordReader& in, std::vector<Operand>& out) {
  const std::uint32_t k = in.byte();
  out.push_back({OperandKind::selector, k, {}});
  switch (k) {
    case script::kCommandPlaceTime:
      out.push_back({OperandKind::place, in.byte(), {}});
      out.push_back({OperandKind::value, in.byte(), {}});
      out.push_back({OperandKind::value, in.byte(), {}});
      out.push_back({OperandKind::weekday, in.byte(), {}});
      break;
    case 2:
    case 4:
    case 11:
    case 12:
      out.push_back({OperandKind::value, in.byte(), {}});
      break;
    case script::kCommandNumber: {
      out.push_back({OperandKind::value, in.packed(), {}});
      const std::uint32_t first = in.word();
      out.push_back({OperandKind::value, first, {}});
      if (first != 0) out.push_back({OperandKind::value, in.word(), {}});
      break;
    }
    case script::kCommandMove:
      out.push_back({OperandKind::spot, in.byte(), {}});
      out.push_back({OperandKind::picture, in.word(), {}});
      out.push_back({OperandKind::value, in.packed(), {}});
      break;
    default:
      break;
  }
}

void readOperands(std::uint8_t opcode, RecordReader& in, std::vector<Operand>& out) {
  switch (script::kOpcodeForms[opcode]) {
    case OpcodeForm::bare:
      break;
    case OpcodeForm::byteText:
      out.push_back({OperandKind::value, in.byte(), {}});
      out.push_back({OperandKind::text, 0, in.text()});
      break;
    case OpcodeForm::twoBytes:
    case OpcodeForm::byte:
    case OpcodeForm::listValue:
      out.push_back({OperandKind::value, in.byte(), {}});
      break;
    case OpcodeForm::picture: {
      const std::uint32_t v = in.word();
      out.push_back({OperandKind::layer, v >> script::kPictureLayerShift, {}});
      out.push_back({OperandKind::picture, v & ((1u << script::kPictureLayerShift) - 1), {}});
      break;
    }
    case OpcodeForm::pictureSet:
      pictureSetOperands(in, out);
      break;
    case OpcodeForm::text:
      out.push_back({OperandKind::text, 0, in.text()});
      break;
    case OpcodeForm::packed:
      out.push_back({OperandKind::value, in.packed(), {}});
      break;
    case OpcodeForm::scriptRow:
      out.push_back({OperandKind::scriptRow, in.word(), {}});
      break;
    case OpcodeForm::command:
      commandOperands(in, out);
      break;
    case OpcodeForm::dropped:
    case OpcodeForm::droppedByte:
    case OpcodeForm::droppedList:
      in.fail(BytecodeError::unknownOpcode);
      break;
  }
}

bool isPadding(ByteSpan record, std::size_t position) {
  const bool lastByte = position + 1 == record.size() && record[position] == 0;
  const bool emptyScript = position == 0 && record.size() == 2 && record[0] == 0 && record[1] == 0;
  return lastByte || emptyScript;
}

}  // namespace

std::string_view bytecodeErrorText(BytecodeError error) noexcept {
  switch (error) {
    case BytecodeError::none:
      return "no error";
    case BytecodeError::truncatedOperand:
      return "the record ends inside an instruction";
    case BytecodeError::unknownOpcode:
      return "unknown opcode";
    case BytecodeError::unterminatedText:
      return "a text without its zero byte";
    case BytecodeError::badPackedNumber:
      return "a malformed packed number";
  }
  return "unknown error";
}

BytecodeListing readBytecode(ByteSpan record) {
  BytecodeListing listing;
  std::size_t position = 0;
  while (position < record.size() && !isPadding(record, position)) {
    Instruction instruction{position, record[position], {}};
    RecordReader in(record, position + 1);
    readOperands(instruction.opcode, in, instruction.operands);
    if (in.error() != BytecodeError::none) {
      listing.error = in.error();
      listing.errorOffset = position;
      break;
    }
    position = in.position();
    listing.instructions.push_back(std::move(instruction));
  }
  return listing;
}

std::string expandText(ByteSpan coded, ByteSpan decodeTable) {
  std::string out;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    const std::uint8_t b = coded[i];
    if (isSjisLeadByte(b) && i + 1 < coded.size()) {
      out += static_cast<char>(b);
      out += static_cast<char>(coded[++i]);
      continue;
    }
    const std::size_t at = 2 * std::size_t{b};
    const std::uint16_t entry = at + 2 <= decodeTable.size() ? loadBe16(decodeTable.data() + at) : 0;
    if (entry == 0) {
      out += static_cast<char>(b);
    } else if (entry >= 0x8140) {  // a character; string keys lie below the smallest one
      out += static_cast<char>(entry >> 8);
      out += static_cast<char>(entry & 0xFF);
    } else if (entry < decodeTable.size()) {
      const auto key = decodeTable.subspan(entry);
      out.append(key.begin(), std::find(key.begin(), key.end(), 0));
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

namespace {

std::string numberText(const char* format, std::uint32_t v) {
  char text[48];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(v));
  return text;
}

std::string listed(const char* label, std::span<const std::string_view> names, std::uint32_t v) {
  return numberText(label, v) + " " +
         (v < names.size() ? std::string(names[v]) : std::string("(not listed)"));
}

std::string describeOperand(const Operand& operand, ByteSpan decodeTable) {
  switch (operand.kind) {
    case OperandKind::value:
      return numberText("%u", operand.value);
    case OperandKind::selector:
      return numberText("k=%u", operand.value);
    case OperandKind::text: {
      // Appended rather than "\"" + text: GCC 12 at -O3 reports a false overlap (-Wrestrict)
      // inside operator+(const char*, string&&).
      std::string quoted = "\"";
      quoted += expandText(operand.text, decodeTable);
      quoted += '"';
      return quoted;
    }
    case OperandKind::layer:
      return numberText("layer %u", operand.value);
    case OperandKind::picture: {
      std::string text = numberText("picture %u", operand.value & script::kPictureNumberMask);
      if (operand.value & script::kPictureFallbackMark) text += " (fallback)";
      return text;
    }
    case OperandKind::scriptRow:
      return numberText("row %u", operand.value);
    case OperandKind::place:
      return listed("place %u", kPlaceNames, operand.value);
    case OperandKind::weekday:
      return listed("weekday %u", kWeekdayNames, operand.value);
    case OperandKind::spot:
      return listed("spot %u", kSpotNames, operand.value);
  }
  return {};
}

}  // namespace

std::string describeOperands(const Instruction& instruction, ByteSpan decodeTable) {
  std::string line;
  for (const auto& operand : instruction.operands) {
    if (!line.empty()) line += "  ";
    line += describeOperand(operand, decodeTable);
  }
  return line;
}

ScenarioDump dumpScenarioDatabase(ByteSpan file) {
  ScenarioDump dump;
  PdbFileView view;
  if (const PdbError error = readPdb(file, view); error != PdbError::none) {
    dump.text = "not a well-formed PDB file: " + std::string(pdbErrorText(error)) + "\n";
    return dump;
  }
  dump.readable = true;
  const auto table = std::find_if(view.records.begin(), view.records.end(), [](const PdbRecordView& r) {
    return r.uniqueId == pdb::kDecodeTableUniqueId;
  });
  const ByteSpan decodeTable = table != view.records.end() ? table->bytes : ByteSpan{};
  if (table == view.records.end()) dump.text += "no decode table record: texts show their code bytes\n";

  char line[96];
  for (std::size_t i = 0; i < view.records.size(); ++i) {
    const PdbRecordView& record = view.records[i];
    std::snprintf(line, sizeof line, "record %zu  unique id 0x%06X  %zu bytes%s\n", i,
                  static_cast<unsigned>(record.uniqueId), record.bytes.size(),
                  record.uniqueId == pdb::kDecodeTableUniqueId ? "  decode table" : "");
    dump.text += line;
    if (record.uniqueId == pdb::kDecodeTableUniqueId) continue;
    const BytecodeListing listing = readBytecode(record.bytes);
    for (const auto& instruction : listing.instructions) {
      std::snprintf(line, sizeof line, "  %04zX  %02X", instruction.offset, instruction.opcode);
      dump.text += line;
      const std::string operands = describeOperands(instruction, decodeTable);
      dump.text += operands.empty() ? "\n" : "  " + operands + "\n";
    }
    if (listing.error != BytecodeError::none) {
      ++dump.damagedRecords;
      std::snprintf(line, sizeof line, "  %04zX  damaged: ", listing.errorOffset);
      dump.text += line + std::string(bytecodeErrorText(listing.error)) + "\n";
    }
  }
  return dump;
}

}  // namespace vurovaz

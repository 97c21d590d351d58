/*
 * Reads the bytecode of scenario records into instructions, writes instructions back to bytes and
 * prints a whole database as text. Some instructions can be read in more than one way, so
 * readBytecode searches for a chain of readings that ends exactly at the record's end. Each
 * attempt goes through readInstruction, where an OperandReader collects operands and remembers the
 * first error. If no chain is found, preferredListing gives the readable start and the place of
 * the error. Operands keep their coding and width, from which appendInstruction rebuilds the
 * bytes, while dumpScenarioDatabase feeds the same listing to describeInstruction.
 */
#include "scenario/bytecode_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/sjis.h"
#include "base/visible_text.h"
#include "pdb/pdb_format.h"
#include "pdb/pdb_reader.h"
#include "scenario/name_lists.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"

namespace vurovaz {
namespace {

using script::CommandForm;
using script::kPackedDigitBits;
using script::kPackedDigitMask;
using script::kPackedLead;
using script::OpcodeForm;
using script::PictureSetForm;

// Which reading of an ambiguous instruction to take; see the header.
struct Variant {
  bool bareCommand = false;  // opcode 37 whose whole k was another value with the same low byte
  bool secondWord = false;   // opcode 37, k = 3: a first word of 0 followed by a second word
};
// In order of preference: the common reading first.
constexpr std::array<Variant, 3> kVariants = {{{false, false}, {false, true}, {true, false}}};

// The k of opcode 37 whose rows have operands.
bool commandHasOperands(std::uint32_t k) { return script::commandForm(k) != CommandForm::none; }

// Reads one instruction's operands; the first failure sticks and every later read gives 0.
class OperandReader {
 public:
  // The position is the byte after the opcode. Operands go straight into the caller's list, even
  // from a reading that fails later, so the list counts only when error() is none.
  OperandReader(ByteSpan record, std::size_t position, std::vector<Operand>& out)
      : record_(record), cursor_(record, position), out_(out) {}

  // An error set by fail() wins over running out of bytes, which the cursor records by itself.
  [[nodiscard]] BytecodeError error() const {
    return error_ != BytecodeError::none ? error_
           : cursor_.ok()                ? BytecodeError::none
                                         : BytecodeError::truncatedOperand;
  }
  [[nodiscard]] std::size_t position() const { return cursor_.position(); }

  // The value is returned as well as stored, because selectors decide which operands follow.
  std::uint32_t byte(OperandKind kind, std::string_view name) {
    return add(kind, OperandCoding::byte, 1, cursor_.u8(), name);
  }
  std::uint32_t word(OperandKind kind, std::string_view name) {
    // An empty span means that fewer than two bytes were left. The word then counts as 0 and the
    // cursor's state reports the truncation.
    const ByteSpan bytes = cursor_.bytes(2);
    return add(kind, OperandCoding::word, 2, bytes.empty() ? 0 : loadBe16(bytes.data()), name);
  }
  // opcode 5's word: the layer in the top two bits, the picture below.
  void layeredPicture() {
    const ByteSpan bytes = cursor_.bytes(2);
    const std::uint32_t v = bytes.empty() ? 0 : loadBe16(bytes.data());
    // One word becomes two operands. The layer has width 0 so that the widths still add up to the
    // two bytes read, and it must come first, since appendInstruction holds it until the picture
    // arrives.
    add(OperandKind::layer, OperandCoding::wordTop, 0, v >> script::kPictureLayerShift, "layer");
    add(OperandKind::picture, OperandCoding::word, 2, v & ((1u << script::kPictureLayerShift) - 1),
        "picture");
  }
  // Leading bytes kPackedLead + digit, then the last digit alone; at most kPackedMaxBytes.
  std::uint32_t packed(std::string_view name) {
    std::uint32_t v = 0;
    for (std::size_t bytes = 1;; ++bytes) {
      const std::uint8_t b = cursor_.u8();
      if (!cursor_.ok()) return 0;
      // Two ways to be malformed: a byte above the coded range, or one that announces another
      // digit when the maximum length is already reached. The second test also bounds the loop.
      if (b >= script::kPackedByteLimit || (b >= kPackedLead && bytes == script::kPackedMaxBytes)) {
        fail(BytecodeError::badPackedNumber);
        return 0;
      }
      // The most significant digit comes first, so what has been read moves up to make room for
      // the next.
      v = (v << kPackedDigitBits) | (b & kPackedDigitMask);
      // A byte below kPackedLead is the last digit. Its count is kept as the width, because
      // leading zero digits would otherwise be lost when the number is written again.
      if (b < kPackedLead) return add(OperandKind::value, OperandCoding::packed, int(bytes), v, name);
    }
  }
  void text() {
    // After an earlier failure the position says nothing about where a text would start, so no
    // zero byte is looked for.
    if (error() != BytecodeError::none) return;
    const auto rest = record_.subspan(cursor_.position());
    // One byte more than the longest text, so that a text of exactly kMaxTextBytes still finds its
    // closing zero.
    const auto within = rest.first(std::min(rest.size(), kMaxTextBytes + 1));
    const auto zero = std::find(within.begin(), within.end(), 0);
    // Covers both a record that ends before the zero and a text beyond the limit.
    if (zero == within.end()) {
      fail(BytecodeError::unterminatedText);
      return;
    }
    // The operand views the record's bytes and owns nothing, so the record must outlive the
    // listing. The closing zero is left out of the view.
    const ByteSpan coded = cursor_.bytes(static_cast<std::size_t>(zero - within.begin()));
    // Steps over the zero, which puts position() at the next instruction.
    cursor_.skip(1);
    out_.push_back({OperandKind::text, OperandCoding::text, 0, 0, coded, "text"});
  }
  void fail(BytecodeError error) {
    // Later failures are consequences of the first, so they do not replace it.
    if (error_ == BytecodeError::none) error_ = error;
  }

 private:
  std::uint32_t add(OperandKind kind, OperandCoding coding, int width, std::uint32_t v,
                    std::string_view name) {
    out_.push_back({kind, coding, static_cast<std::uint8_t>(width), v, {}, name});
    return v;
  }

  ByteSpan record_;
  LeCursor cursor_;  // only its bounds checks and position; words are read high byte first
  BytecodeError error_ = BytecodeError::none;
  std::vector<Operand>& out_;
};

void pictureSetOperands(OperandReader& in, Instruction& instruction) {
  // The selector byte is stored as an operand first and then chooses the rest. Forms that have a
  // name of their own replace the general mnemonic set by readOperands.
  switch (script::pictureSetForm(in.byte(OperandKind::selector, "k"))) {
    case PictureSetForm::value:
      in.byte(OperandKind::value, "value");
      break;
    case PictureSetForm::eyeCatch:
      instruction.mnemonic = "eyecatch";
      in.word(OperandKind::picture, "first");
      in.word(OperandKind::picture, "second");
      break;
    case PictureSetForm::layers:
      instruction.mnemonic = "layerpic";
      for (const std::string_view name : {"v1", "v2", "v3", "v4"}) in.byte(OperandKind::value, name);
      in.word(OperandKind::picture, "picture");
      break;
    case PictureSetForm::none:
      break;
  }
}

// Gives false when the variant does not apply to this instruction.
bool commandOperands(OperandReader& in, Instruction& instruction, Variant variant) {
  const std::uint32_t k = in.byte(OperandKind::selector, "k");
  // Where k has no operands anyway, this would repeat the common reading, so it applies only to a
  // k that would normally have some.
  if (variant.bareCommand) return commandHasOperands(k);
  switch (script::commandForm(k)) {
    case CommandForm::placeTime:
      instruction.mnemonic = "placetime";
      in.byte(OperandKind::place, "place");
      in.byte(OperandKind::value, "hour");
      in.byte(OperandKind::value, "minute");
      in.byte(OperandKind::weekday, "weekday");
      break;
    case CommandForm::value:
      in.byte(OperandKind::value, "value");
      break;
    case CommandForm::number: {
      instruction.mnemonic = "number";
      in.packed("value");
      const std::uint32_t first = in.word(OperandKind::value, "first");
      // In the common reading a second word follows only a first that is not 0. The variant takes
      // it after a 0 too: for the words 0 and 7, the common reading stops after the 0 and leaves
      // the 7 to the next instruction, while the variant makes 7 the second.
      if (first != 0 || variant.secondWord) in.word(OperandKind::value, "second");
      // With a first word other than 0 both readings are the same, so the variant steps aside.
      return first == 0 || !variant.secondWord;
    }
    case CommandForm::move:
      instruction.mnemonic = "move";
      in.byte(OperandKind::spot, "spot");
      in.word(OperandKind::picture, "picture");
      in.packed("value");
      break;
    case CommandForm::none:
      break;
  }
  // The remaining forms have no second word to dispute, and so just the common reading applies.
  return !variant.secondWord;
}

// Gives false when the variant does not apply to this instruction.
bool readOperands(OperandReader& in, Instruction& instruction, Variant variant) {
  const OpcodeForm form = script::kOpcodeForms[instruction.opcode];
  // Only the command form is ambiguous. Refusing the variants elsewhere saves reading every other
  // instruction three times with the same result.
  if ((variant.bareCommand || variant.secondWord) && form != OpcodeForm::command) return false;
  switch (form) {
    case OpcodeForm::bare:
      instruction.mnemonic = "plain";
      break;
    case OpcodeForm::byteText:
      instruction.mnemonic = "msg";
      in.byte(OperandKind::value, "a");
      in.text();
      break;
    case OpcodeForm::twoBytes:
      instruction.mnemonic = "pair";
      // A single byte is read although the form is called twoBytes; the operand's name says how
      // two values share it.
      in.byte(OperandKind::value, "a*64+b");
      break;
    case OpcodeForm::byte:
      instruction.mnemonic = "byte";
      in.byte(OperandKind::value, "value");
      break;
    case OpcodeForm::listValue:
      instruction.mnemonic = "listval";
      in.byte(OperandKind::value, "value");
      break;
    case OpcodeForm::picture:
      instruction.mnemonic = "pic";
      in.layeredPicture();
      break;
    case OpcodeForm::pictureSet:
      instruction.mnemonic = "picset";
      pictureSetOperands(in, instruction);
      break;
    case OpcodeForm::text:
      instruction.mnemonic = "text";
      in.text();
      break;
    case OpcodeForm::packed:
      instruction.mnemonic = "num";
      in.packed("value");
      break;
    case OpcodeForm::scriptRow:
      instruction.mnemonic = "script";
      in.word(OperandKind::scriptRow, "row");
      break;
    case OpcodeForm::command:
      instruction.mnemonic = "cmd";
      return commandOperands(in, instruction, variant);
    case OpcodeForm::dropped:
    case OpcodeForm::droppedByte:
    case OpcodeForm::droppedList:
      // Reported as an error and not as a variant that does not apply, so that preferredListing
      // has a reason to show for this place.
      in.fail(BytecodeError::unknownOpcode);
      break;
  }
  return true;
}

struct Reading {
  Instruction instruction;
  BytecodeError error = BytecodeError::none;
  // False when this variant adds nothing to the common reading at this place; such a reading is
  // skipped whatever its error.
  bool applies = true;
};

Reading readInstruction(ByteSpan record, std::size_t position, Variant variant) {
  Reading reading;
  reading.instruction.offset = position;
  // Needs a position inside the record, which the callers ensure by asking atEnd first.
  reading.instruction.opcode = record[position];
  OperandReader in(record, position + 1, reading.instruction.operands);
  reading.applies = readOperands(in, reading.instruction, variant);
  reading.error = in.error();
  // Counts the opcode, so it is at least 1 and a reading always moves forward. It is the real
  // length only when there is no error.
  reading.instruction.length = in.position() - position;
  return reading;
}

bool atEnd(ByteSpan record, std::size_t position) {
  const bool past = position >= record.size();
  // A single 0 in the last place is taken as padding and never as an instruction; it is the byte
  // encodeListing adds to reach an even length.
  const bool padByte = position + 1 == record.size() && record[position] == 0;
  // Two zero bytes are an empty script only when they are the whole record; elsewhere the first is
  // read as an opcode.
  const bool emptyScript = position == 0 && record.size() == 2 && record[0] == 0 && record[1] == 0;
  return past || padByte || emptyScript;
}

// Every instruction in its first reading that reads, up to the end or the first that none does.
BytecodeListing preferredListing(ByteSpan record) {
  BytecodeListing listing;
  std::size_t position = 0;
  while (!atEnd(record, position)) {
    Reading chosen;
    for (std::size_t v = 0; v < kVariants.size(); ++v) {
      Reading reading = readInstruction(record, position, kVariants[v]);
      if (!reading.applies) continue;
      // The common reading is kept even when it fails, so that its error is the one reported. A
      // later variant replaces it only if it reads without an error.
      if (v == 0 || reading.error == BytecodeError::none) chosen = std::move(reading);
      if (chosen.error == BytecodeError::none) break;
    }
    if (chosen.error != BytecodeError::none) {
      // The instructions before this place stay in the listing, and nothing after it is read,
      // because the start of the next instruction is unknown.
      listing.error = chosen.error;
      listing.errorOffset = position;
      return listing;
    }
    position += chosen.instruction.length;
    listing.instructions.push_back(std::move(chosen.instruction));
  }
  return listing;
}

// One number into a printf format that takes a std::size_t.
std::string formatted(const char* format, std::size_t v) {
  // snprintf cuts a longer text at 47 characters instead of overrunning the buffer. Taking v as
  // std::size_t also converts narrower arguments to the type that %zu expects.
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

std::string_view bytecodeErrorText(BytecodeError error) noexcept {
  // Without a default case a compiler can warn when a new error has no text; the line after the
  // switch answers for values outside the enumeration.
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

// A depth-first search over the readings. A place from which no reading reaches the end is
// marked and never tried again, so the search stays linear in the record's size.
BytecodeListing readBytecode(ByteSpan record, BytecodeReadLimits limits) {
  // A step taken and the first variant not yet tried at its place, which is where the search
  // resumes if everything after the step fails.
  struct Step {
    Instruction instruction;
    std::size_t nextVariant;
  };
  std::vector<Step> path;
  // One entry more than there are bytes, because an instruction may end exactly at the record's
  // end.
  std::vector<bool> dead(record.size() + 1, false);
  std::size_t position = 0;
  std::size_t firstVariant = 0;
  std::size_t tried = 0;
  bool gaveUp = false;
  while (!atEnd(record, position)) {
    bool advanced = false;
    for (std::size_t v = firstVariant; v < kVariants.size() && !advanced; ++v) {
      // Every attempt counts, including variants that do not apply. With a limit of 5 the sixth
      // attempt ends the search before it reads anything.
      if (++tried > limits.maxReadings) {
        gaveUp = true;
        break;
      }
      Reading reading = readInstruction(record, position, kVariants[v]);
      if (!reading.applies || reading.error != BytecodeError::none) continue;
      const std::size_t next = position + reading.instruction.length;
      // An earlier branch has shown that nothing from there reaches the end, so a reading that
      // leads there is as useless as a broken one.
      if (dead[next]) continue;
      // The offset inside the instruction is what takes the search back to this place.
      path.push_back({std::move(reading.instruction), v + 1});
      position = next;
      advanced = true;
    }
    if (gaveUp) break;
    // The saved variant is meant for the one place just returned to; any new place starts with the
    // common reading.
    firstVariant = 0;
    if (advanced) continue;
    // Every variant here has been refused, has failed or leads to a dead place, including those
    // tried before an earlier return.
    dead[position] = true;
    if (path.empty()) break;
    // Goes back to the previous instruction and its next variant. If opcode 37 with k = 3 ended
    // after a first word of 0 and the bytes after it cannot be read, this is how the reading with
    // a second word gets its turn.
    position = path.back().instruction.offset;
    firstVariant = path.back().nextVariant;
    path.pop_back();
  }
  // The loop also ends when the first place itself is dead, so reaching the end has to be tested
  // again.
  if (!gaveUp && atEnd(record, position)) {
    BytecodeListing listing;
    for (Step& step : path) listing.instructions.push_back(std::move(step.instruction));
    return listing;
  }
  // If the search ran out without giving up, this listing must end in an error, since a clean one
  // would have been a path to the end. After giving up it may look clean and still be the wrong
  // reading, hence the mark.
  BytecodeListing listing = preferredListing(record);
  listing.gaveUp = gaveUp;
  return listing;
}

void appendInstruction(std::vector<std::uint8_t>& out, const Instruction& instruction) {
  out.push_back(instruction.opcode);
  // Holds the layer bits until the word they belong to is written; every other word is written
  // with 0 here.
  std::uint32_t top = 0;
  for (const Operand& operand : instruction.operands) {
    switch (operand.coding) {
      case OperandCoding::byte:
        out.push_back(static_cast<std::uint8_t>(operand.value));
        break;
      case OperandCoding::wordTop:
        top = operand.value << script::kPictureLayerShift;
        break;
      case OperandCoding::word: {
        const std::uint32_t v = top | operand.value;
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
        top = 0;
        break;
      }
      case OperandCoding::packed:
        // The width decides how many digits are written, not the value: width 3 writes digits 2
        // and 1 with the lead mark and then digit 0 alone, even if the upper ones are 0.
        for (int digit = operand.width - 1; digit > 0; --digit)
          out.push_back(static_cast<std::uint8_t>(
              kPackedLead | ((operand.value >> (kPackedDigitBits * unsigned(digit))) & kPackedDigitMask)));
        out.push_back(static_cast<std::uint8_t>(operand.value & kPackedDigitMask));
        break;
      case OperandCoding::text:
        out.insert(out.end(), operand.text.begin(), operand.text.end());
        // The reader leaves the closing zero out of the operand, so it is put back here.
        out.push_back(0);
        break;
    }
  }
}

std::vector<std::uint8_t> encodeListing(const BytecodeListing& listing) {
  std::vector<std::uint8_t> out;
  for (const Instruction& instruction : listing.instructions) appendInstruction(out, instruction);
  // Records have an even length. atEnd recognises the added zero, so it does not come back as an
  // instruction.
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

std::string expandText(ByteSpan coded, ByteSpan decodeTable) {
  std::string out;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    const std::uint8_t b = coded[i];
    // A two-byte character is copied whole, so its second byte is never looked up as a code. A
    // lead byte with nothing after it goes through the table like any other byte.
    if (isSjisLeadByte(b) && i + 1 < coded.size()) {
      out += static_cast<char>(b);
      out += static_cast<char>(coded[++i]);
      continue;
    }
    const std::size_t at = 2 * std::size_t{b};
    // The table starts with one big-endian word per byte value. A missing or short table gives 0
    // here, and 0 means that the byte stands for itself.
    const std::uint16_t entry = at + 2 <= decodeTable.size() ? loadBe16(decodeTable.data() + at) : 0;
    if (entry == 0) {
      out += static_cast<char>(b);
    } else if (entry >= 0x8140) {  // a character; string keys lie below the smallest one
      // The entry is the character's own two bytes, high byte first: 0x82A0 is written as 82 A0.
      out += static_cast<char>(entry >> 8);
      out += static_cast<char>(entry & 0xFF);
    } else if (entry < decodeTable.size()) {
      // Smaller entries are offsets from the start of the table to a string. The string ends at
      // its zero byte, or at the table's end if there is none.
      const auto key = decodeTable.subspan(entry);
      out.append(key.begin(), std::find(key.begin(), key.end(), 0));
    } else {
      // An offset beyond the table cannot be followed, so the code byte itself is shown.
      out += static_cast<char>(b);
    }
  }
  return out;
}

namespace {

std::string listed(std::span<const std::string_view> names, std::uint32_t v) {
  // A value without a name is still printed as a number, so that the dump hides nothing and the
  // lookup stays inside the list.
  return formatted("%zu ", v) + (v < names.size() ? std::string(names[v]) : std::string("(not listed)"));
}

// Picture numbers are the 1-based numbers of the catalog; record indexes of the image database
// count from 0.
std::string pictureText(std::uint32_t word, const PictureInfo& pictures) {
  const std::uint32_t number = word & script::kPictureNumberMask;
  // Has to come before the subtraction below, which would wrap for 0.
  if (number == 0) return "none";
  std::string text = formatted("%zu", number) + formatted(" (record %zu)", number - 1);
  // A count of 0 means that the size is not known, and then no number is called too large. A
  // number beyond a known count gets the note in place of a name.
  if (pictures.count != 0 && number > pictures.count) {
    text += formatted(" (beyond the image database's %zu pictures)", pictures.count);
  } else if (number <= pictures.names.size()) {
    text += ' ';
    text += visibleText(pictures.names[number - 1], TextEncoding::cp932);
  }
  // The mark is a separate bit of the word; it was masked off above so that it does not change the
  // number.
  if (word & script::kPictureFallbackMark) text += " (fallback name)";
  return text;
}

std::string describeOperand(const Operand& operand, ByteSpan decodeTable, const PictureInfo& pictures) {
  const std::string label = std::string(operand.name) + "=";
  switch (operand.kind) {
    case OperandKind::value:
    case OperandKind::selector:
    case OperandKind::layer:
      return label + formatted("%zu", operand.value);
    case OperandKind::text: {
      // Appended rather than "\"" + text: GCC 12 at -O3 reports a false overlap (-Wrestrict)
      // inside operator+(const char*, string&&).
      std::string quoted = "\"";
      // The codes are expanded first, because visibleText expects cp932 characters and the table's
      // codes are not yet that.
      quoted += visibleText(expandText(operand.text, decodeTable), TextEncoding::cp932);
      quoted += '"';
      return quoted;
    }
    case OperandKind::picture:
      return label + pictureText(operand.value, pictures);
    case OperandKind::scriptRow:
      // Rows count from 1 as pictures do, so row 1 is record 0 and 0 means no row.
      return label + (operand.value == 0
                          ? std::string("none (an id not in the script table)")
                          : formatted("%zu", operand.value) + formatted(" (record %zu)", operand.value - 1));
    case OperandKind::place:
      return label + listed(kPlaceNames, operand.value);
    case OperandKind::weekday:
      return label + listed(kWeekdayNames, operand.value);
    case OperandKind::spot:
      return label + listed(kSpotNames, operand.value);
  }
  return {};
}

}  // namespace

std::string describeInstruction(const Instruction& instruction, ByteSpan decodeTable,
                                const PictureInfo& pictures) {
  std::string line(instruction.mnemonic);
  for (const auto& operand : instruction.operands) {
    line += ' ';
    line += describeOperand(operand, decodeTable, pictures);
  }
  const bool command = script::kOpcodeForms[instruction.opcode] == OpcodeForm::command;
  // A lone selector whose k normally has operands can come only from the bareCommand reading. For
  // example, a k of 259 is 0x103 and leaves the low byte 3.
  if (command && instruction.operands.size() == 1 && commandHasOperands(instruction.operands[0].value))
    line += " (no operands: k was a larger number with this low byte)";
  return line;
}

ScenarioDump dumpScenarioDatabase(ByteSpan file, const ScenarioDumpOptions& options) {
  ScenarioDump dump;
  PdbFileView view;
  if (const PdbError error = readPdb(file, view); error != PdbError::none) {
    dump.text = "not a well-formed PDB file: " + std::string(pdbErrorText(error)) + "\n";
    return dump;
  }
  // Set as soon as the container parses; damage inside single records is counted separately and
  // does not change it.
  dump.readable = true;
  // The table is found by its unique id and not by its place among the records.
  const auto table = std::find_if(view.records.begin(), view.records.end(), [](const PdbRecordView& r) {
    return r.uniqueId == pdb::kDecodeTableUniqueId;
  });
  const ByteSpan decodeTable = table != view.records.end() ? table->bytes : ByteSpan{};
  if (table == view.records.end()) dump.text += "no decode table record: texts show their code bytes\n";

  for (std::size_t i = 0; i < view.records.size(); ++i) {
    const PdbRecordView& record = view.records[i];
    const bool isTable = record.uniqueId == pdb::kDecodeTableUniqueId;
    dump.text += formatted("record %zu", i) + (isTable ? "" : formatted(" = script row %zu", i + 1)) +
                 (!isTable && i < options.scriptIds.size()
                      ? formatted(" = script %04zu", std::size_t(options.scriptIds[i]))
                      : std::string()) +
                 formatted("  unique id 0x%06zX", record.uniqueId) +
                 formatted("  %zu bytes", record.bytes.size()) + (isTable ? "  decode table\n" : "\n");
    // The decode table is data for expandText and not a script, so it gets a heading but is not
    // read as bytecode.
    if (isTable) continue;
    const BytecodeListing listing = readBytecode(record.bytes);
    for (const auto& instruction : listing.instructions) {
      dump.text += formatted("  %04zX  ", instruction.offset);
      if (options.raw) {
        // Offset and length cover the opcode and all operands, so the raw bytes of successive
        // lines join up without gaps.
        for (const std::uint8_t b : record.bytes.subspan(instruction.offset, instruction.length))
          dump.text += formatted("%02zX ", b);
        dump.text += " ";
      } else {
        dump.text += formatted("%02zX ", instruction.opcode);
      }
      dump.text += describeInstruction(instruction, decodeTable, options.pictures) + "\n";
    }
    // Independent of the error below: a record whose search was given up and whose fallback
    // listing also fails is counted in both totals.
    if (listing.gaveUp) {
      ++dump.unsureRecords;
      dump.text += "  the reader gave up looking for a reading to the end; the listing may be wrong\n";
    }
    if (listing.error != BytecodeError::none) {
      ++dump.damagedRecords;
      dump.text += formatted("  %04zX  damaged: ", listing.errorOffset) +
                   std::string(bytecodeErrorText(listing.error)) + "\n";
    }
  }
  return dump;
}

}  // namespace vurovaz

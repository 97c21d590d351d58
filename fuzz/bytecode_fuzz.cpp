// dump-scenario's byte-code reader over arbitrary bytes: the input read as one scenario record
// (listed with the real decode table and with the input itself as a damaged one) and as a whole
// scenario database.
#include <algorithm>
#include <array>
#include <vector>

#include "fuzz_support.h"
#include "scenario/bytecode_reader.h"
#include "scenario/text_encoding.h"

namespace {

using namespace vurovaz;

// The table starts zeroed, so bytes that buildDecodeTable leaves unwritten are zero and not stack
// garbage.
std::array<std::uint8_t, kDecodeTableBytes> decodeTable() {
  std::array<std::uint8_t, kDecodeTableBytes> table{};
  (void)buildDecodeTable(table);
  return table;
}

// An empty view passes wherever it points, so an operand without text needs no pointer into the
// record.
bool within(ByteSpan inner, ByteSpan outer) {
  return inner.empty() ||
         (inner.data() >= outer.data() && inner.data() + inner.size() <= outer.data() + outer.size());
}

void listRecord(ByteSpan record, ByteSpan table) {
  const BytecodeListing listing = readBytecode(record);
  std::size_t next = 0;
  for (const Instruction& instruction : listing.instructions) {
    // The bound is tested before the opcode byte is read; && keeps a wrong offset from indexing
    // past the record.
    fuzz::check(instruction.offset == next && instruction.offset < record.size() &&
                    record[instruction.offset] == instruction.opcode,
                "instructions follow each other within the record");
    for (const Operand& operand : instruction.operands)
      fuzz::check(within(operand.text, record), "texts are views into the record");
    fuzz::check(instruction.length >= 1 && instruction.offset + instruction.length <= record.size(),
                "an instruction lies within the record");
    // With the length at least 1, next grows with each instruction: one at offset 4 with length 3
    // puts the following one at 7.
    next = instruction.offset + instruction.length;
    (void)describeInstruction(instruction, table);
    (void)describeInstruction(instruction, record, {.count = 2, .names = {"a", "b"}});
  }
  // A listing cut short by an error or by giving up covers just part of the record, so its bytes
  // cannot be compared with the whole.
  if (listing.error == BytecodeError::none && !listing.gaveUp && !listing.instructions.empty()) {
    // Everything read writes back the same bytes; at most a pad byte is left.
    std::vector<std::uint8_t> written;
    for (const Instruction& instruction : listing.instructions) appendInstruction(written, instruction);
    // The size test comes first: it keeps the subtraction from wrapping and std::equal inside the
    // record. For 7 record bytes, 6 or 7 written bytes pass and 5 fail.
    fuzz::check(written.size() <= record.size() && record.size() - written.size() <= 1 &&
                    std::equal(written.begin(), written.end(), record.begin()),
                "a record read to its end writes back the same bytes");
  }
  if (listing.error != BytecodeError::none) {
    // next is now the end of the last listed instruction, or 0 when the first one already failed.
    fuzz::check(listing.errorOffset == next && listing.errorOffset < record.size(),
                "an error names the instruction after the listed ones");
    fuzz::check(!bytecodeErrorText(listing.error).empty(), "every error has its text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto table = decodeTable();
  const ByteSpan bytes(data, size);
  listRecord(bytes, table);
  // The parity of the size picks the raw form, which exercises both forms without taking option
  // bytes from the input.
  const ScenarioDump dump = dumpScenarioDatabase(bytes, {.raw = size % 2 == 0, .pictures = {}});
  fuzz::check(dump.readable || dump.damagedRecords == 0, "only a readable file has damaged records");
  fuzz::check(!dump.text.empty(), "the dump says something");
  return 0;
}

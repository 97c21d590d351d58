// Rewrites one script from the game's byte code into the handheld's (script_format.h), one
// instruction at a time: dropped instructions vanish, texts are re-encoded, picture names become
// catalog numbers, script ids become ScriptTable rows, name strings become list numbers and
// decimal strings numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/bytes.h"
#include "image/catalog.h"
#include "scenario/scenario_archive.h"

namespace vurovaz {

// Turns a picture name into its picture word (lookupPicture with the run's catalog and panel).
using PictureLookup = std::function<std::uint16_t(const PictureName&)>;

struct TranslateResult {
  std::size_t length = 0;    // bytes written, always even
  bool outputFull = false;   // cut after the last instruction that fits the output area
  bool sourceEnded = false;  // cut before an instruction whose operands pass the end of the data
};

// source: the script's first byte up to the end of the ScenarioData, so that an instruction that
// starts inside the script is read whole; scriptLength: the script's own bytes. output: the
// area for the byte code, of even size (normally kOutputAreaBytes).
[[nodiscard]] TranslateResult translateScript(ByteSpan source, std::size_t scriptLength,
                                              const ScriptTable& scripts, const PictureLookup& lookupPicture,
                                              MutableByteSpan output);

// The decimal value as C's strtol gives it with a 32-bit long: white space, one sign, digits up
// to the first non-digit; 0 without digits; clamped to the 32-bit range. Reads only text.
[[nodiscard]] std::int32_t decimalValue(std::string_view text) noexcept;

// Appends v as a packed number: 0x40 + 6 bits for v > 4095 and for v > 63, then the low 6 bits.
void appendPacked(std::vector<std::uint8_t>& out, std::uint32_t v);

}  // namespace vurovaz

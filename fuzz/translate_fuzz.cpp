// translateScript over arbitrary bytes. The body is the script followed by whatever stands behind it
// in the scenario data. A translation into a small area must be the same byte code cut after an
// instruction.
// Trailing options (3 bytes): [small area: 2 x value bytes] [script length: 16-bit little-endian,
// 0 = the whole body].
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_catalog.h"
#include "fuzz_support.h"
#include "scenario/picture_lookup.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "scenario/translator.h"

using namespace vurovaz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ImageCatalog catalog = fuzz::smallCatalog();
  static const ScriptTable table = fuzz::smallScriptTable();
  static std::vector<std::uint8_t> full(script::kOutputAreaBytes);

  const fuzz::FuzzInput input(data, size, 3);
  const ByteSpan body = input.body();
  const std::size_t lengthOption = input.option16(1);
  const std::size_t scriptLength =
      lengthOption == 0 ? body.size() : std::min<std::size_t>(lengthOption, body.size());
  std::vector<std::uint8_t> small(2 * std::size_t{input.option(0)});

  const ShowMessage ignore = [](std::string_view) {};
  const PictureLookup lookup = [&](const PictureName& name) { return lookupPicture(catalog, name, ignore); };
  const TranslateResult whole = translateScript(body, scriptLength, table, lookup, full);
  fuzz::check(whole.length % 2 == 0 && whole.length <= full.size(), "byte code fits its area");
  const TranslateResult cut = translateScript(body, scriptLength, table, lookup, small);
  fuzz::check(cut.length % 2 == 0 && cut.length <= small.size(), "byte code fits a small area");
  fuzz::check(cut.length <= whole.length, "a small area holds no more");
  // Up to its pad byte, the cut code is the start of the whole code.
  const std::size_t compared = cut.length == 0 ? 0 : cut.length - 1;
  fuzz::check(compared == 0 || std::memcmp(small.data(), full.data(), compared) == 0,
              "cut after a whole instruction");
  fuzz::check(cut.outputFull || cut.length == whole.length, "only a full area cuts the code");
  return 0;
}

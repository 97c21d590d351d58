// Arbitrary scripts translated and read back: the byte-code reader reads every record the
// translator writes to its end, and writing the instructions it read gives the same bytes.
// Trailing option (2 bytes): the script length, 16-bit little-endian, 0 = the whole body.
#include <algorithm>
#include <vector>

#include "fuzz_catalog.h"
#include "fuzz_support.h"
#include "scenario/bytecode_reader.h"
#include "scenario/picture_lookup.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "scenario/translator.h"

using namespace vurovaz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ImageCatalog catalog = fuzz::smallCatalog();
  static const ScriptTable table = fuzz::smallScriptTable();
  static std::vector<std::uint8_t> area(script::kOutputAreaBytes);

  const fuzz::FuzzInput input(data, size, 2);
  const ByteSpan body = input.body();
  const std::size_t lengthOption = input.option16(0);
  const std::size_t scriptLength =
      lengthOption == 0 ? body.size() : std::min<std::size_t>(lengthOption, body.size());
  const ShowMessage ignore = [](std::string_view) {};
  const PictureLookup lookup = [&](const PictureName& name) { return lookupPicture(catalog, name, ignore); };
  const TranslateResult result = translateScript(body, scriptLength, table, lookup, area);
  const ByteSpan record = ByteSpan(area).first(result.length);

  const BytecodeListing listing = readBytecode(record);
  fuzz::check(listing.error == BytecodeError::none && !listing.gaveUp, "the record reads to its end");
  const std::vector<std::uint8_t> written = encodeListing(listing);
  fuzz::check(std::equal(written.begin(), written.end(), record.begin(), record.end()),
              "the instructions read write back the same bytes");
  return 0;
}

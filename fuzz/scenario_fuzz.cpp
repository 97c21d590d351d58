// The scenario archive -> script table -> every script translated, as one scenario run does it.
// zlib alone must give the same archive or the same failure as the fast inflater first.
// Trailing option: [bit 0: the body is inflated scenario data, wrapped here as an archive file;
// else the body is the archive file].
#include <vector>

#include "fuzz_catalog.h"
#include "fuzz_support.h"
#include "scenario/picture_lookup.h"
#include "scenario/scenario_archive.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "scenario/translator.h"

namespace {

using namespace vurovaz;

// Takes an archive that parsed without error; the caller's use of offsets and lengths afterwards
// rests on the bounds checked here.
void checkTable(const ScenarioArchive& archive) {
  const auto& entries = archive.table.entries;
  fuzz::check(!entries.empty() && entries.back().id == -1, "the table ends with its end entry");
  fuzz::check(archive.table.rowCount() <= kMaxScripts, "at most 1023 scripts");
  fuzz::check(archive.indexOffset + kIndexOffsetFromEnd <= archive.data.size(), "the index lies in the data");
  // With ids 5, -3, 7 only the first row is looked up; the other two still have their bounds and
  // order checked.
  bool searched = true;  // lookups stop at the first negative id
  for (std::size_t k = 0; k < archive.table.rowCount(); ++k) {
    const ScriptEntry& e = entries[k];
    // The sign test comes first, since a negative length would turn into a huge value in the cast.
    // The sum is taken in 64 bits so that a large offset plus a length cannot wrap round and pass.
    fuzz::check(e.length >= 0 && std::uint64_t{e.offset} + std::uint32_t(e.length) <= archive.indexOffset,
                "every script lies before the index");
    fuzz::check(k == 0 || entries[k - 1].offset <= e.offset, "rows ordered by offset");
    searched = searched && e.id >= 0;
    if (!searched) continue;
    // Rows count from 1, so row >= 1 must hold before entries[row - 1] is read. An id new at row k
    // can only pass with k + 1; if it comes again further down, the earlier row is accepted.
    const int row = findScript(archive.table, e.id);
    fuzz::check(row >= 1 && std::size_t(row) <= k + 1 && entries[row - 1].id == e.id,
                "findScript gives the first row of an id");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the catalog and the output area are built once and reused by later inputs.
  static const ImageCatalog catalog = fuzz::smallCatalog();
  static std::vector<std::uint8_t> output(script::kOutputAreaBytes);

  const fuzz::FuzzInput input(data, size, 1);
  // Only the lowest bit counts: option 3 wraps the body, option 2 does not.
  const bool wrap = (input.option(0) & 1) != 0;
  // Must outlive file, which only points into it when the body is wrapped.
  const std::vector<std::uint8_t> wrapped =
      wrap ? fuzz::zlibWrapped(input.body(), kScenarioHeaderBytes) : std::vector<std::uint8_t>{};
  const ByteSpan file = wrap ? ByteSpan(wrapped) : input.body();
  ScenarioArchive archive;
  // The comparison with zlib comes before the test for failure, so archives that fail are compared
  // too.
  const ArchiveResult result = parseScenarioArchive(file, archive);
  {
    ScenarioArchive zlibArchive;
    const ArchiveResult zlib = parseScenarioArchive(file, zlibArchive, InflateRoute::zlibOnly);
    fuzz::check(zlib.error == result.error && zlib.zlibText == result.zlibText, "both inflaters fail alike");
    fuzz::check(zlibArchive.data == archive.data, "both inflaters give the same data");
  }
  if (!result.ok()) {
    const auto text = panelText(archiveDiagnostic(result, "text_data.wbc"));
    fuzz::check(text && !text->text.empty(), "every failure has its message");
    return 0;
  }
  fuzz::check(archive.data.size() <= kScenarioDataBytes, "inflated within the data area");
  checkTable(archive);

  int messages = 0;
  const ShowMessage showMessage = [&messages](std::string_view) { ++messages; };
  const PictureLookup lookup = [&](const PictureName& name) {
    return lookupPicture(catalog, name, showMessage);
  };
  const ByteSpan scenarioData(archive.data);
  for (std::size_t k = 0; k < archive.table.rowCount(); ++k) {
    const ScriptEntry& e = archive.table.entries[k];
    // The span runs from the script's start to the end of all the data, with the length passed
    // apart, so the translator can see the bytes behind the script. subspan needs an offset within
    // the data, which checkTable has established.
    const TranslateResult translated =
        translateScript(scenarioData.subspan(e.offset), std::size_t(e.length), archive.table, lookup, output);
    fuzz::check(translated.length % 2 == 0 && translated.length <= output.size(), "byte code fits its area");
  }
  // Reuses the scripts' output area, so it comes after the last translation has been checked.
  const std::size_t tableLength = buildDecodeTable(output);
  fuzz::check(tableLength == kDecodeTableBytes, "the decode table has its size");
  return 0;
}

#include "scenario/convert_scenario.h"

#include <string>
#include <vector>

#include "base/paths.h"
#include "image/catalog.h"
#include "image/catalog_names.h"
#include "image/output_database.h"
#include "jobapi/job_context.h"
#include "pdb/pdb_format.h"
#include "scenario/picture_lookup.h"
#include "scenario/scenario_archive.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "scenario/translator.h"

namespace vurovaz {
namespace {

// One record per script, in table order, with unique ids from kFirstRecordUniqueId.
// Returns false after a reported failure.
[[nodiscard]] bool translateScripts(JobContext& context, const ImageCatalog& catalog,
                                    const ScenarioArchive& archive, OutputDatabase& database,
                                    MutableByteSpan output, int span, int base) {
  std::int32_t script = -1;  // the script being translated and its record, for the missing-picture warning
  std::int32_t record = -1;
  const ShowMessage showMessage = [&](std::string_view name) {
    context.report({.code = DiagCode::pictureNotFound,
                    .picture = std::string(name),
                    .script = script,
                    .record = record});
  };
  const CatalogNames names(catalog);
  const PictureLookup lookup = [&](const PictureName& name) {
    return lookupPicture(names, name, showMessage);
  };
  const std::size_t n = archive.table.rowCount();
  const ByteSpan data(archive.data);
  for (std::size_t k = 0; k < n; ++k) {
    const ScriptEntry& entry = archive.table.entries[k];
    script = entry.id;
    record = static_cast<std::int32_t>(k);
    context.showStatus({.stage = Stage::script, .index = k, .count = n, .script = entry.id});
    context.reportProgress(base +
                           static_cast<int>(static_cast<long long>(k) * span / static_cast<long long>(n)));
    if (context.isCancelled()) break;
    const auto result = translateScript(data.subspan(entry.offset), static_cast<std::size_t>(entry.length),
                                        archive.table, lookup, output);
    if (result.outputFull)
      context.report({.code = DiagCode::scriptCut, .script = entry.id, .record = record});
    if (!database.append(context, output.first(result.length))) return false;
  }
  return true;
}

}  // namespace

int convertScenario(JobContext& context, const ImageCatalog& catalog, int span, int base) {
  OutputDatabase database(kScenarioDatabase);

  ScenarioArchive archive;
  if (!loadScenarioArchive(context, archive)) return 1;
  if (archive.table.rowCount() == 0 && context.settings().scenarioNeedsScripts) {
    // The index offset points at (or within 8 bytes of) the archive's end: whatever the data
    // holds, no script would reach the database.
    context.report({.code = DiagCode::scenarioLayout,
                    .path = scenarioArchivePath(context.settings().gameFolder),
                    .detail = "n = 0: the index lists no script"});
    return 1;
  }

  std::vector<std::uint8_t> output(script::kOutputAreaBytes);
  if (!translateScripts(context, catalog, archive, database, output, span, base)) return 1;

  // The decode table is added even after a cancel; only the writing is skipped then.
  database.numberNextRecord(pdb::kDecodeTableUniqueId);
  const std::size_t tableLength = buildDecodeTable(output);
  if (!database.append(context, ByteSpan(output).first(tableLength))) return 1;
  output = {};
  context.showStatus({.stage = Stage::scriptsDone});

  database.writeOut(context, base + span, archive.table.rowCount());
  return 0;
}

}  // namespace vurovaz

#include "scenario/convert_scenario.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"
#include "image/catalog.h"
#include "job/job_context.h"
#include "pdb/palm_database.h"
#include "pdb/pdb_format.h"
#include "scenario/scenario_archive.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "scenario/translator.h"

namespace vurovaz {
namespace {

std::string scriptIdText(std::int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", static_cast<int>(id));
  return text;
}

// "スクリプト%04dが長すぎるため途中で切りました": the record ends at the last instruction that fit.
std::string cutScriptMessage(std::int32_t id) {
  return "\x83\x58\x83\x4e\x83\x8a\x83\x76\x83\x67" + scriptIdText(id) +
         "\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xe9\x82\xbd\x82\xdf\x93\x72\x92\x86\x82\xc5\x90\xd8\x82\xe8"
         "\x82\xdc"
         "\x82\xb5\x82\xbd";
}

// One record per script, in table order, with unique ids from kFirstRecordUniqueId.
void translateScripts(JobContext& context, const ImageCatalog& catalog, const ScenarioArchive& archive,
                      PalmDatabase& database, MutableByteSpan output, int span, int base) {
  const ShowMessage showMessage = [&context](std::string_view text) { context.showMessage(text); };
  const PictureLookup lookup = [&](const PictureName& name) {
    return lookupPicture(catalog, name, showMessage);
  };
  const std::size_t n = archive.table.rowCount();
  const ByteSpan data(archive.data);
  for (std::size_t k = 0; k < n; ++k) {
    const ScriptEntry& entry = archive.table.entries[k];
    context.setStatusText(scriptIdText(entry.id));
    context.reportProgress(base +
                           static_cast<int>(static_cast<long long>(k) * span / static_cast<long long>(n)));
    if (context.isCancelled()) break;
    const auto result = translateScript(data.subspan(entry.offset), static_cast<std::size_t>(entry.length),
                                        archive.table, lookup, output);
    if (result.outputFull) context.showMessage(cutScriptMessage(entry.id));
    database.appendRecord(output.first(result.length));
  }
}

}  // namespace

int convertScenario(JobContext& context, const ImageCatalog& catalog, int span, int base) {
  PalmDatabasePtr database = makeDatabase();
  database->setHeader("PalmQuillmer2 scenario file", "aSCN", "pQLR");
  database->nextUniqueId = pdb::kFirstRecordUniqueId;

  ScenarioArchive archive;
  if (!loadScenarioArchive(context, archive)) return 1;

  std::vector<std::uint8_t> output(script::kOutputAreaBytes);
  translateScripts(context, catalog, archive, *database, output, span, base);

  // The decode table is added even after a cancel; only the writing is skipped then.
  database->nextUniqueId = pdb::kDecodeTableUniqueId;
  const std::size_t tableLength = buildDecodeTable(output);
  database->appendRecord(ByteSpan(output).first(tableLength));
  output = {};
  context.setStatusText("convert end");

  if (!context.cancelRequested()) {
    context.reportProgress(base + span);
    context.setStatusText("output PDB");
    const FileWriteResult written =
        database->writeTo(outputFilePath(context.settings().outputFolder, "qlrscn.pdb"),
                          {.stillWanted = [&] { return !context.cancelRequested(); }});
    if (!written.ok() && written.status != WriteStatus::abandoned) {
      context.showMessage(
          "qlrscn.pdb\x82\xcc\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc\x82\xb5\x82\xbd");
    }
  }
  return 0;
}

}  // namespace vurovaz

/*
 * Builds one output database in memory and writes it to the output folder in a single step at the
 * end. The constructor sets the header and the first unique id, append adds records in the order
 * they come, and writeOut follows once they are all in. Failures of either go to the panel through
 * the job context, under the kind's own code.
 */
#include "image/output_database.h"

#include <string>
#include <vector>

#include "base/paths.h"
#include "image/catalog.h"
#include "jobapi/job_context.h"
#include "pdb/pdb_format.h"

namespace vurovaz {
namespace {

// The game's archives the run reads, so that no database is written over one of them.
std::vector<FileIdentity> gameArchives(const std::string& gameFolder) {
  std::vector<FileIdentity> files;
  const auto add = [&](const std::string& path) {
    // A path that yields no identity is left out, so an absent archive does not stop the run.
    if (const auto identity = fileIdentity(path)) files.push_back(*identity);
  };
  for (const ArchiveSource& source : kCatalogArchives) add(imageArchivePath(gameFolder, source.name));
  add(scenarioArchivePath(gameFolder));
  return files;
}

}  // namespace

OutputDatabase::OutputDatabase(const OutputDatabaseKind& kind) : kind_(kind), database_(makeDatabase()) {
  (void)database_->setHeader(kind.name, kind.type, kDatabaseCreator);
  // Must precede the first append, which numbers its record from this counter.
  database_->nextUniqueId = pdb::kFirstRecordUniqueId;
  // Only a head start: without it the record list and the heap grow as records come.
  if (kind.reservedRecords > 0) (void)database_->reserve(kind.reservedRecords, kind.reservedHeapBytes);
}

bool OutputDatabase::append(JobContext& context, ByteSpan record) {
  if (database_->appendRecord(record) == 0) return true;
  // The failed record is named by its place from 1: with 41 stored, the text says record 42.
  context.report({.code = kind_.notWritten,
                  .path = outputFilePath(context.settings().outputFolder, kind_.fileName),
                  .detail = "record " + std::to_string(database_->recordCount() + 1) +
                            " cannot be stored: out of memory, or the file would pass 4 GiB"});
  return false;
}

void OutputDatabase::writeOut(JobContext& context, int progressAt, std::size_t count) {
  if (context.cancelRequested()) return;
  context.reportProgress(progressAt);
  context.showStatus({.stage = Stage::writing, .database = kind_.database});
  const std::string path = outputFilePath(context.settings().outputFolder, kind_.fileName);
  const std::vector<FileIdentity> inputs = gameArchives(context.settings().gameFolder);
  // The lambda holds context by reference and inputs is a local, so both must last until writeTo
  // returns.
  const FileWriteResult written =
      database_->writeTo(path, {.stillWanted = [&] { return !context.cancelRequested(); },
                                .guard = context.commitGuard(),
                                .inputs = inputs,
                                .heldLock = context.outputLock()});
  if (written.ok()) {
    // The count is the caller's figure; convertImages passes recordCount().
    context.report({.code = kind_.written, .path = path, .count = count});
  } else if (written.status != WriteStatus::abandoned) {
    context.report({.code = kind_.notWritten,
                    .path = path,
                    .systemError = written.error,
                    .detail = describeWriteFailure(written)});
  }
}

}  // namespace vurovaz

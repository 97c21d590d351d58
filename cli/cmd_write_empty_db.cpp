/*
 * Registers write-empty-db, which writes a PDB file holding no records. The option values live in
 * a shared struct bound at registration; the callback checks their lengths, fills a fresh
 * database, writes it and stores the exit status. Wrong lengths throw as usage errors before any
 * file is touched.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "base/visible_text.h"
#include "commands.h"
#include "pdb/palm_database.h"

namespace vurovaz::cli {

// Writes a database without records, with the header of the image database unless told
// otherwise; a quick way to get a well-formed file for inspect and for installing tests.
void addWriteEmptyDbCommand(CLI::App& app, int& exitCode) {
  struct Options {
    std::string path;
    std::string name = "PalmQuillmer2 image file";
    // Type aIMG with creator pQLR is the pair that databaseKind takes for the image database, so a
    // file made with the defaults passes the kind check of preview.
    std::string type = "aIMG";
    std::string creator = "pQLR";
  };
  auto options = std::make_shared<Options>();
  auto* command = app.add_subcommand("write-empty-db", "Write a PDB file without records");
  command->add_option("file", options->path, "The database file to write")->required();
  command->add_option("--name", options->name, "Database name, at most 31 bytes")->capture_default_str();
  command->add_option("--type", options->type, "Four-character database type")->capture_default_str();
  command->add_option("--creator", options->creator, "Four-character creator code")->capture_default_str();
  command->callback([options, &exitCode] {
    // A PDB header reserves 32 bytes for the name, the last for the terminating zero. size()
    // counts bytes, so a name with multibyte characters reaches the limit sooner.
    if (options->name.size() > 31) throw CLI::ValidationError("--name", "longer than 31 bytes");
    if (options->type.size() != 4) throw CLI::ValidationError("--type", "not four characters");
    if (options->creator.size() != 4) throw CLI::ValidationError("--creator", "not four characters");
    PalmDatabasePtr database = makeDatabase();
    (void)database->setHeader(options->name, options->type, options->creator);
    if (const FileWriteResult written = database->writeTo(options->path); !written.ok()) {
      std::fprintf(stderr, "vurovaz: error: %s: %s\n", visibleText(options->path, TextEncoding::utf8).c_str(),
                   describeWriteFailure(written).c_str());
      exitCode = kExitFailure;
      return;
    }
    exitCode = kExitOk;
  });
}

}  // namespace vurovaz::cli

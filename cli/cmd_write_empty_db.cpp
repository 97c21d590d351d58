/*
 * Registers the write-empty-db subcommand and, when it is chosen, writes a database file with a
 * header and nothing after it. Parsing fills a shared options struct; the callback then checks the
 * three header strings, sets the header and writes the file. A bad value leaves as a UsageError,
 * while a failed write is reported through the session and sets exitCode.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "base/visible_text.h"
#include "command_line.h"
#include "commands.h"
#include "help_text.h"
#include "pdb/palm_database.h"

namespace vurovaz::cli {

// Writes a database without records, with the header of the image database unless told
// otherwise; a quick way to get a well-formed file for inspect and for installing tests.
void addWriteEmptyDbCommand(CLI::App& app, int& exitCode, const Session& session) {
  struct Options {
    std::string path;
    std::string name = "PalmQuillmer2 image file";
    std::string type = "aIMG";
    std::string creator = "pQLR";
  };
  // The parser fills these strings after this function has returned, so the callback keeps them
  // alive through its own copy of the pointer. exitCode and session are held by reference and must
  // outlive the parse.
  auto options = std::make_shared<Options>();
  auto* command = app.add_subcommand("write-empty-db", session.text("Write a PDB file without records",
                                                                    "レコードのない PDB ファイルを書き出す"));
  command
      ->add_option("file", options->path,
                   session.text("The database file to write", "書き出すデータベースのファイル"))
      ->type_name("FILE")
      ->required();
  command
      ->add_option("--name", options->name,
                   session.text("Database name, at most 31 bytes (default: PalmQuillmer2 image file)",
                                "データベース名。31 バイトまで（既定は「PalmQuillmer2 image file」）"))
      ->type_name("NAME");
  command
      ->add_option("--type", options->type,
                   session.text("Four-character database type (default: aIMG)",
                                "4 文字のデータベースの型（既定は aIMG）"))
      ->type_name("CODE");
  command
      ->add_option(
          "--creator", options->creator,
          session.text("Four-character creator code (default: pQLR)", "4 文字の作成者コード（既定は pQLR）"))
      ->type_name("CODE");
  command->footer(commandFooter(
      session, {}, {"vurovaz write-empty-db empty.pdb", "vurovaz write-empty-db s.pdb --type aSCN"}));
  command->callback([options, &exitCode, &session] {
    const auto refuse = [&session](const char* option, std::string_view english, std::string_view japanese) {
      throw UsageError(std::string(option) + ": " + session.text(english, japanese));
    };
    // size() counts bytes: eleven kana are 33 bytes in UTF-8 and are refused. All three checks
    // stand before the write, so a bad value leaves the path untouched.
    if (options->name.size() > 31) refuse("--name", "longer than 31 bytes", "31 バイトを超えています");
    // An empty code is refused here too, and so are four kana, which take 12 bytes.
    if (options->type.size() != 4) refuse("--type", "not four characters", "4 文字ではありません");
    if (options->creator.size() != 4) refuse("--creator", "not four characters", "4 文字ではありません");
    PalmDatabasePtr database = makeDatabase();
    (void)database->setHeader(options->name, options->type, options->creator);
    if (const FileWriteResult written = database->writeTo(options->path); !written.ok()) {
      session.error(shown(options->path) + ": " + describeWriteFailure(written));
      exitCode = kExitFailure;
      return;
    }
    exitCode = kExitOk;
  });
}

}  // namespace vurovaz::cli

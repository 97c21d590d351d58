#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/visible_text.h"
#include "command_line.h"
#include "commands.h"
#include "database_file.h"
#include "game_catalog.h"
#include "help_text.h"
#include "preview/preview.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

struct PreviewArguments {
  std::string database;
  std::string out;
  int scale = 1;
  std::string sheet;
  std::string game;
};

// Bitmap fonts of the hex format with Japanese glyphs, as Debian's unifont package installs them.
constexpr const char* kLabelFonts[] = {"/usr/share/unifont/unifont_jp.hex", "/usr/share/unifont/unifont.hex"};

// The first label font that can be read; empty when none can.
preview::LabelFont loadLabelFont() {
  for (const char* path : kLabelFonts) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    preview::LabelFont font = preview::LabelFont::fromHex(text);
    if (!font.empty()) return font;
  }
  return {};
}

[[nodiscard]] int runPreview(const PreviewArguments& arguments, const Session& session) {
  if (arguments.out.empty() && arguments.sheet.empty())
    throw UsageError(session.text("preview needs --out DIR, --sheet FILE or both",
                                  "preview には --out DIR か --sheet FILE、または両方を指定してください"));
  DatabaseFile images(session.language);
  if (!images.load(arguments.database, DatabaseKind::image, "preview")) return kExitFailure;
  const std::size_t records = images.view().records.size();

  if (!arguments.out.empty() && !makeFolderReady(arguments.out, false)) return kExitFailure;
  preview::PreviewOptions options;
  if (!arguments.out.empty()) options.outFolder = arguments.out;
  if (!arguments.sheet.empty()) options.sheet = arguments.sheet;
  options.scale = arguments.scale;
  bool catalogProblem = false;
  if (!arguments.game.empty()) {
    GamePictures game = gamePictures(arguments.game);
    if (!game.complete) {
      printError("the game's catalog could not be read whole; transparency is guessed from the records");
      catalogProblem = true;
    } else if (game.hasAlpha.size() != records) {
      printError("the game's catalog has " + std::to_string(game.hasAlpha.size()) +
                 " pictures, the database " + std::to_string(records) +
                 " records: it was not made from this game; transparency is guessed");
      catalogProblem = true;
    } else {
      options.transparency = std::move(game.hasAlpha);
      for (const auto& name : game.names)
        options.names.push_back(cp932ToUtf8(visibleText(name, TextEncoding::cp932)));
    }
  }
  preview::LabelFont font;
  if (options.sheet && !options.names.empty()) {
    font = loadLabelFont();
    if (font.empty())
      printNote("the sheet shows picture numbers only: no label font for the names (the unifont package)");
    options.labelFont = &font;
  }

  const preview::PreviewReport report = preview::previewDatabase(images.view().records, options);
  if (report.guessed > 0) {
    std::fprintf(
        stderr,
        "vurovaz: note: transparency guessed from the pixel values for %zu of %zu records (%zu taken as "
        "transparent); give --game for the catalog's\n",
        report.guessed, report.records, report.guessedTransparent);
  }
  for (const auto& cut : report.cut) std::fprintf(stderr, "vurovaz: note: %s\n", cut.c_str());
  for (const auto& problem : report.problems) printError(problem);
  if (!report.writeFailure.empty()) {
    printError("cannot write " + shown(report.writeFailure));
    return kExitFailure;
  }
  if (options.outFolder)
    std::printf(
        "Wrote %zu of %zu pictures to %s (files named by picture number: record 0 = picture 1 = %s)\n",
        report.written, report.records, shown(arguments.out).c_str(), preview::previewFileName(1).c_str());
  if (report.sheetWritten) std::printf("Contact sheet: %s\n", shown(arguments.sheet).c_str());
  return report.problems.empty() && !catalogProblem ? kExitOk : kExitFailure;
}

}  // namespace

void addPreviewCommand(CLI::App& app, int& exitCode, const Session& session) {
  auto* command =
      app.add_subcommand("preview", session.text("Write every picture of an image database as a PNG file",
                                                 "画像データベースの絵をすべて PNG ファイルに書き出す"));
  auto arguments = std::make_shared<PreviewArguments>();
  command
      ->add_option("database", arguments->database,
                   session.text("The image database (qlrimg.pdb)", "画像データベース（qlrimg.pdb）"))
      ->type_name("FILE")
      ->required();
  command
      ->add_option("--out", arguments->out,
                   session.text("Folder that receives 0001.png, 0002.png, ... by picture number",
                                "絵の番号ごとの 0001.png、0002.png … を受け取るフォルダ"))
      ->type_name("DIR");
  takesNumber(command->add_option(
                  "--scale", arguments->scale,
                  session.text("Enlarge every pixel to N x N, in the files and the sheet (default: 1)",
                               "ファイルでも一覧でも、画素を N x N に拡大する（既定は 1）")),
              session, 1, 16)
      ->type_name("N");
  command
      ->add_option("--sheet", arguments->sheet,
                   session.text("Write all pictures on one contact sheet (PNG)",
                                "すべての絵を 1 枚の一覧（PNG）に書く"))
      ->type_name("FILE");
  command
      ->add_option(
          "--game", arguments->game,
          forThisSystem(session.text("The game folder the database was made from: its catalog tells which "
                                     "pictures are transparent (without it, that is guessed; default: "
                                     "$VUROVAZ_GAME_DIR)",
                                     "データベースを作ったゲームのフォルダ。どの絵が透過かを絵の一覧から"
                                     "知る（なければ推測する。既定は $VUROVAZ_GAME_DIR）")))
      ->type_name("DIR")
      ->envname("VUROVAZ_GAME_DIR");
  command->footer(commandFooter(session, {session.text(kNumberingNote, kNumberingNoteJapanese)},
                                {"vurovaz preview qlrimg.pdb --out pictures",
                                 "vurovaz preview qlrimg.pdb --sheet sheet.png --scale 2 --game game"}));
  command->callback([arguments, &exitCode, &session] { exitCode = runPreview(*arguments, session); });
}

}  // namespace vurovaz::cli

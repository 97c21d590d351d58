#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/visible_text.h"
#include "command_line.h"
#include "commands.h"
#include "database_file.h"
#include "game_catalog.h"
#include "job/job_steps.h"
#include "path_text.h"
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

// The game's pictures for the preview: their transparency and names. Checked before anything is
// written, so a wrong folder costs nothing; kExitOk, or the status to end with after the error.
// A game of more than 2047 pictures is taken by its first 2047, as convert writes them; the
// catalog's error says the rest are missing, and the preview ends with status 1 as convert and
// check --game do (lacking).
[[nodiscard]] int readGame(const std::string& gameArgument, std::size_t records,
                           preview::PreviewOptions& options, bool& lacking) {
  std::string folder = gameFolderOf(gameArgument, kPathEncoding);
  addTrailingSeparator(folder, kPathEncoding);
  if (!gameDataPresent(folder)) {
    printError("no game data in " + shown(gameArgument) + ": none of " + gameDataFiles() +
               " is there; nothing written");
    return kExitUsage;
  }
  GamePictures game = gamePictures(folder);
  if (!game.complete) {
    printError(
        "the game's catalog could not be read whole, so it cannot tell which pictures are transparent; "
        "nothing written; without --game, transparency is guessed from the records");
    return kExitFailure;
  }
  if (game.hasAlpha.size() != records) {
    printError("the game's catalog has " + std::to_string(game.hasAlpha.size()) + " pictures, the database " +
               std::to_string(records) + " records: it was not made from this game; nothing written");
    return kExitFailure;
  }
  lacking = game.leftOut > 0;
  if (lacking)
    printNote("the previews show the database's " + std::to_string(records) + " pictures; the game's " +
              std::to_string(game.leftOut) + " after them are not in it");
  options.transparency = std::move(game.hasAlpha);
  for (const auto& name : game.names)
    options.names.push_back(cp932ToUtf8(visibleText(name, TextEncoding::cp932)));
  return kExitOk;
}

[[nodiscard]] int runPreview(const PreviewArguments& arguments) {
  if (arguments.out.empty() && arguments.sheet.empty())
    throw CLI::ValidationError("preview", "give --out FOLDER, --sheet FILE or both");
  DatabaseFile images;
  if (!images.load(arguments.database, DatabaseKind::image, "preview")) return kExitFailure;
  const std::size_t records = images.view().records.size();

  preview::PreviewOptions options;
  options.input = arguments.database;
  options.outFolder = arguments.out;
  options.sheet = arguments.sheet;
  options.scale = arguments.scale;
  bool gameLacking = false;
  if (!arguments.game.empty())
    if (const int status = readGame(arguments.game, records, options, gameLacking); status != kExitOk)
      return status;
  if (!arguments.out.empty() && !makeFolderReady(arguments.out, false)) return kExitFailure;
  preview::LabelFont font;
  if (!options.sheet.empty() && !options.names.empty()) {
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
  if (!options.outFolder.empty())
    std::printf(
        "Wrote %zu of %zu pictures to %s (files named by picture number: record 0 = picture 1 = %s)\n",
        report.written, report.records, shown(arguments.out).c_str(), preview::previewFileName(1).c_str());
  if (report.sheetWritten) std::printf("Contact sheet: %s\n", shown(arguments.sheet).c_str());
  return report.problems.empty() && !gameLacking ? kExitOk : kExitFailure;
}

}  // namespace

void addPreviewCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("preview", "Write every picture of an image database as a PNG file");
  auto arguments = std::make_shared<PreviewArguments>();
  command->add_option("database", arguments->database, "The image database (qlrimg.pdb)")->required();
  command->add_option("--out", arguments->out,
                      "Folder that receives 0001.png, 0002.png, ... by picture number");
  command
      ->add_option("--scale", arguments->scale,
                   "Enlarge every pixel to N x N (1 to 8), in the files and the sheet")
      ->check(CLI::Range(1, preview::kMaxScale))
      ->capture_default_str();
  command->add_option("--sheet", arguments->sheet,
                      "Write all pictures on one contact sheet (PNG), a row of pictures at a time");
  command
      ->add_option("--game", arguments->game,
                   "The game folder the database was made from: its catalog tells which pictures are "
                   "transparent (without it, that is guessed)")
      ->envname("VUROVAZ_GAME_DIR");
  command->footer(kNumberingFooter);
  command->callback([arguments, &exitCode] { exitCode = runPreview(*arguments); });
}

}  // namespace vurovaz::cli

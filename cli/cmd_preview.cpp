#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "game_catalog.h"
#include "image/catalog.h"
#include "preview/preview.h"
#include "terminal_panel.h"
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

// The hasAlpha of every picture of the game folder's catalog, in record order; empty when an
// archive could not be read.
[[nodiscard]] std::vector<std::uint8_t> catalogTransparency(const std::string& gameFolder) {
  MessageOnlyPanel panel;
  ImageCatalog catalog = buildGameCatalog(gameFolder, panel);
  std::vector<std::uint8_t> transparency;
  for (std::size_t i = 0; i < catalogCount(catalog); ++i) transparency.push_back(catalog.entries[i].hasAlpha);
  (void)freeCatalog(catalog);
  if (panel.messages() > 0) transparency.clear();
  return transparency;
}

[[nodiscard]] int runPreview(const PreviewArguments& arguments) {
  std::ifstream in(arguments.database, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    std::fprintf(stderr, "vurovaz: %s: cannot read the file\n", arguments.database.c_str());
    return kExitFailure;
  }
  preview::PreviewOptions options;
  options.outFolder = arguments.out;
  options.scale = arguments.scale;
  if (!arguments.sheet.empty()) options.sheet = arguments.sheet;
  bool catalogProblem = false;
  if (!arguments.game.empty()) {
    options.transparency = catalogTransparency(arguments.game);
    catalogProblem = options.transparency.empty();
  }
  std::string error;
  const auto report = preview::previewDatabase(bytes, options, error);
  if (!report) {
    std::fprintf(stderr, "vurovaz: %s: %s\n", arguments.database.c_str(), error.c_str());
    return kExitFailure;
  }
  if (!arguments.game.empty() && options.transparency.size() != report->records) {
    std::fprintf(stderr,
                 "vurovaz: the game's catalog does not match the database; transparency is taken from the "
                 "records' values\n");
    catalogProblem = true;
  }
  for (const auto& problem : report->problems) std::fprintf(stderr, "vurovaz: %s\n", problem.c_str());
  std::printf("Wrote %zu of %zu pictures to %s\n", report->written, report->records, arguments.out.c_str());
  if (options.sheet) std::printf("Contact sheet: %s\n", arguments.sheet.c_str());
  return report->problems.empty() && !catalogProblem ? kExitOk : kExitFailure;
}

}  // namespace

void addPreviewCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("preview", "Write every picture of an image database as a PNG file");
  auto arguments = std::make_shared<PreviewArguments>();
  command->add_option("database", arguments->database, "The image database (qlrimg.pdb)")->required();
  command->add_option("--out", arguments->out, "Folder that receives 0000.png, 0001.png, ...")->required();
  command->add_option("--scale", arguments->scale, "Enlarge every pixel to N x N")
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  command->add_option("--sheet", arguments->sheet, "Also write all records on one contact sheet (PNG)");
  command->add_option(
      "--game", arguments->game,
      "The game folder the database was made from: its catalog tells which records are transparent");
  command->callback([arguments, &exitCode] { exitCode = runPreview(*arguments); });
}

}  // namespace vurovaz::cli

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "base/visible_text.h"
#include "command_line.h"
#include "commands.h"
#include "game_catalog.h"
#include "help_text.h"
#include "image/catalog.h"
#include "json_output.h"
#include "terminal_panel.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

// One tab-separated line per picture: picture number (from 1, as scripts use it), record index
// in qlrimg.pdb (from 0), archive, the name's parts joined by "/" (UTF-8), left, top, right,
// bottom, alpha.
void printCatalog(const ImageCatalog& catalog) {
  std::puts("picture\trecord\tarchive\tname\tleft\ttop\tright\tbottom\talpha");
  const std::size_t count = catalogCount(catalog);
  for (std::size_t i = 0; i < count; ++i) {
    const CatalogEntry& entry = catalog.entries[i];
    const std::string name = cp932ToUtf8(visibleText(joinedPictureName(entry), TextEncoding::cp932));
    std::printf("%zu\t%zu\t%s\t%s\t%d\t%d\t%d\t%d\t%d\n", i + 1, i, entry.archive, name.c_str(), entry.left,
                entry.top, entry.right, entry.bottom, entry.hasAlpha);
  }
}

// The same as one JSON document; complete tells whether every archive could be read.
[[nodiscard]] Json catalogJson(const std::string& game, const ImageCatalog& catalog, bool complete) {
  Json document = jsonDocument("catalog");
  document["game"] = jsonPath(game);
  document["complete"] = complete;
  Json pictures = Json::array();
  const std::size_t count = catalogCount(catalog);
  for (std::size_t i = 0; i < count; ++i) {
    const CatalogEntry& entry = catalog.entries[i];
    Json parts = Json::array();
    for (const auto part : pictureNameParts(entry.name)) parts.push_back(jsonGameText(part));
    pictures.push_back({{"picture", i + 1},
                        {"record", i},
                        {"archive", std::string(entry.archive)},
                        {"name", jsonGameText(joinedPictureName(entry))},
                        {"name_parts", std::move(parts)},
                        {"left", entry.left},
                        {"top", entry.top},
                        {"right", entry.right},
                        {"bottom", entry.bottom},
                        {"alpha", entry.hasAlpha != 0}});
  }
  document["pictures"] = std::move(pictures);
  return document;
}

}  // namespace

// "vurovaz catalog --game DIR": the pictures that go into the image database, in record order,
// as the conversion will see them; messages (archives that cannot be read...) go to stderr.
void addCatalogCommand(CLI::App& app, int& exitCode, const Session& session) {
  auto* command = app.add_subcommand(
      "catalog", session.text("List the game's pictures in the order of qlrimg.pdb's records",
                              "ゲームの絵を qlrimg.pdb のレコードの順に一覧する"));
  auto game = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command
      ->add_option("--game", *game,
                   forThisSystem(session.text("The game's installation folder (default: $VUROVAZ_GAME_DIR)",
                                              "ゲームのインストールフォルダ（既定は $VUROVAZ_GAME_DIR）")))
      ->type_name("DIR")
      ->envname("VUROVAZ_GAME_DIR")
      ->required();
  command->add_flag("--json", *json, session.text("Print the list as JSON", "一覧を JSON で出力する"));
  command->footer(commandFooter(
      session,
      {session.text("One tab-separated line per picture: picture number (from 1), record (from 0), archive, "
                    "name, left, top, right, bottom, alpha.",
                    "絵ごとにタブ区切りの 1 行: 絵の番号（1 から）、レコード（0 から）、アーカイブ、名前、"
                    "左、上、右、下、透過。")},
      {"vurovaz catalog --game ~/games/Quillmer2", "vurovaz catalog --json > catalog.json"}));
  command->callback([game, json, &exitCode, &session] {
    MessageOnlyPanel panel(session.language);
    ImageCatalog catalog = buildGameCatalog(*game, panel);
    bool printed = true;
    if (*json) {
      printed = printJson(catalogJson(*game, catalog, panel.messages() == 0), session.language);
    } else {
      printCatalog(catalog);
    }
    (void)freeCatalog(catalog);
    exitCode = panel.messages() > 0 || !printed ? kExitFailure : kExitOk;
  });
}

}  // namespace vurovaz::cli

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "base/visible_text.h"
#include "commands.h"
#include "game_catalog.h"
#include "image/catalog.h"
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

}  // namespace

// "vurovaz catalog --game DIR": the pictures that go into the image database, in record order,
// as the conversion will see them; messages (archives that cannot be read...) go to stderr.
void addCatalogCommand(CLI::App& app, int& exitCode) {
  auto* command =
      app.add_subcommand("catalog", "List the game's pictures in the order of qlrimg.pdb's records");
  auto game = std::make_shared<std::string>();
  command->add_option("--game", *game, "The game's installation folder")
      ->envname("VUROVAZ_GAME_DIR")
      ->required();
  command->callback([game, &exitCode] {
    MessageOnlyPanel panel;
    ImageCatalog catalog = buildGameCatalog(*game, panel);
    printCatalog(catalog);
    (void)freeCatalog(catalog);
    exitCode = panel.messages() > 0 ? kExitFailure : kExitOk;
  });
}

}  // namespace vurovaz::cli

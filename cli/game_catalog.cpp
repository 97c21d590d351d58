#include "game_catalog.h"

#include <atomic>

#include "base/paths.h"
#include "jobapi/job_context.h"
#include "jobapi/settings.h"
#include "path_text.h"
#include "scenario/scenario_archive.h"
#include "terminal_panel.h"

namespace vurovaz::cli {

ImageCatalog buildGameCatalog(std::string gameFolder, ConverterPanel& panel) {
  JobSettings settings;
  settings.gameFolder = std::move(gameFolder);
  addTrailingSeparator(settings.gameFolder, kPathEncoding);
  const std::atomic<int> noCancel{0};
  JobContext context(settings, panel, noCancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  return catalog;
}

std::string joinedPictureName(const CatalogEntry& entry) {
  std::string name;
  for (const auto part : pictureNameParts(entry.name)) {
    if (!name.empty()) name += '/';
    name += part;
  }
  return name;
}

namespace {

// Shows the messages as MessageOnlyPanel does and keeps the count of pictures left out.
class CountingPanel final : public ConverterPanel {
 public:
  void report(const Diagnostic& diagnostic) override {
    if (diagnostic.code == DiagCode::catalogFull) {
      leftOut += diagnostic.count;
    } else if (severityOf(diagnostic.code) != Severity::note) {
      ++otherMessages;
    }
    shown.report(diagnostic);
  }
  void setStatusText(std::string_view) override {}
  void showMessage(std::string_view text) override {
    ++otherMessages;
    shown.showMessage(text);
  }
  void showProgress(int, std::string_view) override {}
  void showWarning(std::string_view text, std::string_view title) override {
    ++otherMessages;
    shown.showWarning(text, title);
  }
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}

  MessageOnlyPanel shown;
  std::uint64_t leftOut = 0;
  int otherMessages = 0;
};

}  // namespace

std::optional<std::vector<std::int32_t>> gameScriptIds(const std::string& gameFolder) {
  JobSettings settings;
  settings.gameFolder = gameFolder;
  addTrailingSeparator(settings.gameFolder, kPathEncoding);
  MessageOnlyPanel panel;
  const std::atomic<int> noCancel{0};
  JobContext context(settings, panel, noCancel);
  ScenarioArchive archive;
  if (!loadScenarioArchive(context, archive)) return std::nullopt;
  std::vector<std::int32_t> ids;
  for (std::size_t row = 0; row < archive.table.rowCount(); ++row)
    ids.push_back(archive.table.entries[row].id);
  return ids;
}

GamePictures gamePictures(const std::string& gameFolder) {
  CountingPanel panel;
  ImageCatalog catalog = buildGameCatalog(gameFolder, panel);
  GamePictures pictures;
  for (std::size_t i = 0; i < catalogCount(catalog); ++i) {
    pictures.names.push_back(joinedPictureName(catalog.entries[i]));
    pictures.hasAlpha.push_back(catalog.entries[i].hasAlpha);
  }
  (void)freeCatalog(catalog);
  pictures.complete = panel.otherMessages == 0;
  pictures.leftOut = panel.leftOut;
  return pictures;
}

}  // namespace vurovaz::cli

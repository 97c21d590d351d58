/*
 * Reads a game folder through the same loaders a job uses and turns what they load into plain
 * lists of pictures and script ids. Each reading function fills a JobSettings whose folder ends
 * with a separator, pairs it with a panel and a cancel flag that stays zero, and hands the loaders
 * a JobContext made of the three. Trouble inside the catalog build comes back through the panel
 * and not through a return value: CountingPanel passes messages on while counting them, and
 * gamePictures judges completeness from those counts once the build is over.
 */
#include "game_catalog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/paths.h"
#include "command_line.h"
#include "jobapi/job_context.h"
#include "jobapi/settings.h"
#include "path_text.h"
#include "pdb/game_files.h"
#include "scenario/scenario_archive.h"
#include "terminal_panel.h"

namespace vurovaz::cli {

bool checkGameFileNames(const std::string& gameFolder, Language language, bool notes) {
  const bool japanese = language == Language::japanese;
  std::vector<std::string> files;
  for (const ArchiveSource& source : kCatalogArchives)
    files.push_back(imageArchivePath(gameFolder, source.name));
  files.push_back(scenarioArchivePath(gameFolder));
  bool told = true;
  for (const std::string& file : files) {
    // A file that is ambiguous makes the result false, but the loop goes on, so that one run names
    // all such files. A match under another letter case with notes off prints nothing and leaves
    // the result true.
    const GameFile found = findGameFile(gameFolder, file);
    if (found.match == NameCase::otherCase && notes) {
      const std::string line =
          japanese ? shown(file) + " を " + shown(found.path) + " として読みます (大文字と小文字の違い)"
                   : "reading " + shown(file) + " as " + shown(found.path) + " (another letter case)";
      std::fprintf(stderr, "vurovaz: %s: %s\n", std::string(severityWord(Severity::note, language)).c_str(),
                   line.c_str());
    } else if (found.match == NameCase::ambiguous) {
      std::string names;
      for (const std::string& candidate : found.candidates)
        names += (names.empty() ? "" : ", ") + shown(candidate);
      const std::string line =
          japanese ? shown(file) + " に当たる名前が大文字と小文字の違いだけで複数あります (" + names +
                         "); どれを読むか決められないので、一つを残して名前を変えて下さい"
                   : shown(file) + " has names that differ only in letter case (" + names +
                         "); it cannot be told which to read: rename all but one";
      std::fprintf(stderr, "vurovaz: %s: %s\n", std::string(severityWord(Severity::error, language)).c_str(),
                   line.c_str());
      told = false;
    }
  }
  return told;
}

ImageCatalog buildGameCatalog(std::string gameFolder, ConverterPanel& panel) {
  JobSettings settings;
  // The folder is taken by value because the separator is added to this copy; the name check below
  // needs it in place.
  settings.gameFolder = std::move(gameFolder);
  addTrailingSeparator(settings.gameFolder, kPathEncoding);
  (void)checkGameFileNames(settings.gameFolder, languageFromEnvironment(std::getenv), true);
  // Nothing sets this flag, so the build runs to its end. It is declared before the context and so
  // outlives it.
  const std::atomic<int> noCancel{0};
  JobContext context(settings, panel, noCancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  return catalog;
}

std::string joinedPictureName(const CatalogEntry& entry) {
  std::string name;
  for (const auto part : pictureNameParts(entry.name)) {
    // The slash goes in before a part and not after it, so none trails: the parts "Back_c", "背景"
    // and "bg0188" give "Back_c/背景/bg0188".
    if (!name.empty()) name += '/';
    name += part;
  }
  return name;
}

namespace {

// Shows the messages as MessageOnlyPanel does and keeps the count of pictures left out.
class CountingPanel final : public ConverterPanel {
 public:
  explicit CountingPanel(Language language) : shown(language) {}
  void report(const Diagnostic& diagnostic) override {
    // Pictures past the catalog's room are kept apart from other trouble, since they must not make
    // the result incomplete. One diagnostic may stand for many pictures, so its count is added:
    // counts of 10 and 5 give 15 left out. Notes raise neither counter.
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
  // Nothing is returned for an archive that fails to load, which keeps it distinct from an archive
  // without rows, whose list is empty.
  if (!loadScenarioArchive(context, archive)) return std::nullopt;
  std::vector<std::int32_t> ids;
  // Row 0 here is row 1 of the header's numbering, so the script in row n is at index n - 1.
  for (std::size_t row = 0; row < archive.table.rowCount(); ++row)
    ids.push_back(archive.table.entries[row].id);
  return ids;
}

GamePictures gamePictures(const std::string& gameFolder) {
  return gamePictures(gameFolder, languageFromEnvironment(std::getenv));
}

GamePictures gamePictures(const std::string& gameFolder, Language language) {
  CountingPanel panel(language);
  ImageCatalog catalog = buildGameCatalog(gameFolder, panel);
  GamePictures pictures;
  // Both lists grow together, so one index serves a picture's name and its alpha flag. They are
  // filled before the catalog is freed.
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

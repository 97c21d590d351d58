#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "command_line.h"
#include "commands.h"
#include "gamewriter/sample_game.h"
#include "help_text.h"
#include "path_text.h"

namespace vurovaz::cli {
namespace {

struct MakeSampleArguments {
  std::string folder;
  gamewriter::SampleGameOptions game;
  bool force = false;
};

// The largest counts: the image database's 2047 pictures, the scenario's 1023 scripts.
constexpr int kMostPictures = 2047;
constexpr int kMostScripts = 1023;
// The standard set: its pictures, the system pictures the catalog leaves out of them, its scripts.
constexpr int kStandardPictures = 28;
constexpr int kStandardLeftOut = 2;
constexpr int kStandardScripts = 6;

// The pictures of a game that go into the image database: the catalog leaves out some system
// pictures, as it does those of the game.
[[nodiscard]] std::size_t catalogued(const gamewriter::SampleGame& game) {
  return static_cast<std::size_t>(
      std::count_if(game.pictures.begin(), game.pictures.end(),
                    [](const gamewriter::SamplePicture& p) { return p.catalogued; }));
}

// A folder that holds anything is refused without --force: the sample game would replace its
// archives, and a real game's are costly to restore.
[[nodiscard]] bool folderMayTakeTheGame(const std::string& folder, bool force, const Session& session) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(pathFromText(folder), error);
  if (!std::filesystem::exists(status)) return true;
  if (!std::filesystem::is_directory(status)) {
    session.error(shown(folder) + session.text(" is not a folder", " はフォルダではありません"));
    return false;
  }
  if (force) return true;
  if (std::filesystem::directory_iterator(pathFromText(folder), error) !=
          std::filesystem::directory_iterator() ||
      error) {
    session.error(
        shown(folder) +
        (error ? ": " + systemReason(error.value(), session.language)
               : session.text(" is not empty; --force writes the sample game into it",
                              " は空ではありません。--force を付けるとサンプルゲームをそこに書き出します")));
    return false;
  }
  return true;
}

[[nodiscard]] int makeSample(const MakeSampleArguments& arguments, const Session& session) {
  // Pictures beyond the standard set are drawn as they are written, a few at a time.
  const gamewriter::SampleGame game = gamewriter::sampleGameOutline(arguments.game);
  // The range the help gives holds only while the standard set is as large as it says.
  if (game.pictures.size() < std::size_t(kStandardPictures) ||
      game.scripts.size() < std::size_t(kStandardScripts) ||
      (arguments.game.pictures != 0 && game.pictures.size() != std::size_t(arguments.game.pictures))) {
    session.error(session.text("the sample game's standard set is not the size the help gives",
                               "サンプルゲームの標準のセットが、ヘルプの言う大きさではありません"));
    return kExitFailure;
  }
  if (!folderMayTakeTheGame(arguments.folder, arguments.force, session)) return kExitFailure;
  if (std::string why; !gamewriter::writeSampleGame(pathFromText(arguments.folder), game, &why)) {
    session.error(session.japanese()
                      ? "サンプルゲームを " + shown(arguments.folder) + " に書き出せません: " + shown(why)
                      : "cannot write the sample game to " + shown(arguments.folder) + ": " + shown(why));
    return kExitFailure;
  }
  if (session.quiet) return kExitOk;
  // Said as convert will count them: the pictures of the image database, the scripts.
  const std::size_t pictures = catalogued(game);
  const std::string counted = std::to_string(pictures), scripts = std::to_string(game.scripts.size());
  const std::string all = std::to_string(game.pictures.size());
  const std::string left = std::to_string(game.pictures.size() - pictures);
  std::printf("%s\n",
              (session.japanese()
                   ? "サンプルゲーム（絵 " + counted + " 枚、スクリプト " + scripts + " 本）を " +
                         shown(arguments.folder) + " に書き出しました（アーカイブの絵は " + all +
                         " 枚。convert はゲームと同じくシステムの絵 " + left + " 枚を除きます）"
                   : "Wrote a sample game of " + counted + " pictures and " + scripts + " scripts to " +
                         shown(arguments.folder) + " (its archives hold " + all +
                         " pictures; convert leaves out " + left + " system pictures, as it does the game's)")
                  .c_str());
  return kExitOk;
}

}  // namespace

void addMakeSampleCommand(CLI::App& app, int& exitCode, const Session& session) {
  auto* command = app.add_subcommand(
      "make-sample", session.text("Write a small sample game in the game's own file formats",
                                  "ゲームと同じ形式のファイルで小さなサンプルゲームを書き出す"));
  auto arguments = std::make_shared<MakeSampleArguments>();
  command
      ->add_option("folder", arguments->folder,
                   session.text("Folder that receives Image/*.pcd and system/text_data.wbc",
                                "Image/*.pcd と system/text_data.wbc を受け取るフォルダ"))
      ->type_name("DIR")
      ->required();
  // The standard set comes first, so a smaller count is refused rather than raised in silence.
  // Its size is a constant here: drawing it to count it would cost every command its memory.
  const std::string standardPictures = std::to_string(kStandardPictures);
  const std::string mostPictures = std::to_string(kMostPictures), leftOut = std::to_string(kStandardLeftOut);
  takesNumber(command->add_option(
                  "--pictures", arguments->game.pictures,
                  session.japanese()
                      ? "アーカイブの絵の数。" + standardPictures + "（標準のセット）から " + mostPictures +
                            "。画像データベースにはそれより " + leftOut + " 枚少なく入る"
                      : "Pictures in the archives, " + standardPictures + " (the standard set) to " +
                            mostPictures + "; the image database gets " + leftOut + " fewer"),
              session, kStandardPictures, kMostPictures)
      ->type_name("N");
  const std::string standardScripts = std::to_string(kStandardScripts),
                    mostScripts = std::to_string(kMostScripts);
  takesNumber(
      command->add_option("--scripts", arguments->game.scripts,
                          session.japanese()
                              ? "スクリプトの数。" + standardScripts + "（標準のセット）から " + mostScripts
                              : "Scripts, " + standardScripts + " (the standard set) to " + mostScripts),
      session, kStandardScripts, kMostScripts)
      ->type_name("N");
  command->add_flag("--force", arguments->force,
                    session.text("Write into a folder that is not empty", "空でないフォルダにも書き出す"));
  command->footer(commandFooter(
      session, {}, {"vurovaz make-sample sample", "vurovaz make-sample sample --pictures 100 --force"}));
  command->callback([arguments, &exitCode, &session] { exitCode = makeSample(*arguments, session); });
}

}  // namespace vurovaz::cli

/*
 * Registers the preview subcommand, which turns the records of an image database into PNG files, a
 * contact sheet or both. A run checks the arguments, loads the database, matches it against the
 * game's catalog if a folder is known, and prepares the output folder, before previewDatabase does
 * the drawing. What the catalog supplies travels in PreviewOptions, and what happened comes back
 * in a report that is then turned into notes, errors and the exit status. The checks are ordered
 * so that a wrong game folder is refused before an output folder is made.
 */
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
#include "help_text.h"
#include "imaging/compress.h"
#include "job/job_steps.h"
#include "path_text.h"
#include "preview/preview.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

// An empty string means the option was not given. The options are bound straight to these fields,
// and game can also be filled from the environment.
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
  // The order is the preference: the second font is tried if the first cannot be opened or yields
  // no glyphs.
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
// catalog's error says the rest are missing, and the preview ends with status 1 (lacking) as
// convert and check --game do.
[[nodiscard]] int readGame(const std::string& gameArgument, std::size_t records, const Session& session,
                           preview::PreviewOptions& options, bool& lacking) {
  std::string folder = gameFolderOf(gameArgument, kPathEncoding);
  // The folder needs its trailing separator before the two calls below, which both receive it in
  // this form.
  addTrailingSeparator(folder, kPathEncoding);
  if (!gameDataPresent(folder)) {
    session.error(session.text("no game data in " + shown(gameArgument) + ": none of " + gameDataFiles() +
                                   " is there; nothing written",
                               shown(gameArgument) + " にゲームのデータがありません (" + gameDataFiles() +
                                   " のどれもありません)。何も書いていません"));
    // A folder without game data counts as wrong usage, while a catalog that is unreadable or does
    // not match is a failure, so the two end with different statuses.
    return kExitUsage;
  }
  GamePictures game = gamePictures(folder, session.language);
  // An incomplete catalog is refused outright, because transparency flags from part of it could
  // not be relied on for every record.
  if (!game.complete) {
    session.error(session.text(
        "the game's catalog could not be read whole, so it cannot tell which pictures are transparent; "
        "nothing written (without --game, transparency is guessed from the records)",
        "ゲームの絵の一覧を全部は読めなかったので、どの絵が透過かが分かりません。何も書いていません "
        "(--game なしなら透過はレコードから推測します)"));
    return kExitFailure;
  }
  // The flags are matched to records by position, so the counts must be equal. For a game of 2050
  // pictures the catalog gives 2047 flags and leaves out 3, which still matches a database of 2047
  // records.
  if (game.hasAlpha.size() != records) {
    const std::string pictures = std::to_string(game.hasAlpha.size()), held = std::to_string(records);
    session.error(
        session.text("the game's catalog has " + pictures + " pictures, the database " + held +
                         " records: it was not made from this game; nothing written",
                     "ゲームの絵の一覧には " + pictures + " 枚、データベースには " + held +
                         " 個のレコード: このゲームから作った物ではありません。何も書いていません"));
    return kExitFailure;
  }
  // This does not stop the preview. The flag is carried to the end of runPreview, where it turns
  // the status into a failure.
  lacking = game.leftOut > 0;
  if (lacking) {
    const std::string held = std::to_string(records), rest = std::to_string(game.leftOut);
    session.note(session.text(
        "the previews show the database's " + held + " pictures; the game's " + rest +
            " after them are not in it",
        "データベースの " + held + " 枚を書き出します。ゲームのその後の " + rest + " 枚は入っていません"));
  }
  // The options are filled only after the checks have passed. The flags are moved out here, so
  // their count has to be read before this point.
  options.transparency = std::move(game.hasAlpha);
  for (const auto& name : game.names)
    options.names.push_back(cp932ToUtf8(visibleText(name, TextEncoding::cp932)));
  return kExitOk;
}

[[nodiscard]] int runPreview(const PreviewArguments& arguments, const Session& session) {
  // Wrong usage leaves as an exception, whereas the failures further down return a status. With
  // neither output there would be nothing to write.
  if (arguments.out.empty() && arguments.sheet.empty())
    throw UsageError(session.text("preview needs --out DIR, --sheet FILE or both",
                                  "preview には --out DIR か --sheet FILE、または両方を指定してください"));
  DatabaseFile images(session.language);
  if (!images.load(arguments.database, DatabaseKind::image, "preview")) return kExitFailure;
  const std::size_t records = images.view().records.size();

  preview::PreviewOptions options;
  options.input = arguments.database;
  options.outFolder = arguments.out;
  options.sheet = arguments.sheet;
  options.scale = arguments.scale;
  bool gameLacking = false;
  // This comes before makeFolderReady, so a game that does not match the database leaves no new
  // folder behind.
  if (!arguments.game.empty())
    if (const int status = readGame(arguments.game, records, session, options, gameLacking);
        status != kExitOk)
      return status;
  // A run with only --sheet needs no picture folder, so none is prepared.
  if (!arguments.out.empty() && !makeFolderReady(arguments.out, false, session.language)) return kExitFailure;
  // Declared outside the block because the options keep a pointer to it, which has to stay valid
  // through previewDatabase.
  preview::LabelFont font;
  // Names come only from the game's catalog, so without it, or without a sheet, the font files are
  // not read.
  if (!options.sheet.empty() && !options.names.empty()) {
    font = loadLabelFont();
    if (font.empty())
      session.note(session.text(
          "the sheet shows picture numbers only: no label font for the names (the unifont package)",
          "一覧には絵の番号だけを書きます: 名前を書くラベルのフォントがありません (unifont パッケージ)"));
    // Set even when no font was found; in that case the pointer leads to an empty font and the
    // note above has told the user.
    options.labelFont = &font;
  }

  const preview::PreviewReport report = preview::previewDatabase(images.view().records, options);
  // Guesses are a note only and do not change the exit status.
  if (report.guessed > 0) {
    const std::string guessed = std::to_string(report.guessed), all = std::to_string(report.records),
                      clear = std::to_string(report.guessedTransparent);
    session.note(session.text(
        "transparency guessed from the pixel values for " + guessed + " of " + all + " records (" + clear +
            " taken as transparent); give --game for the catalog's",
        "透過を画素の値から推測しました: " + all + " 個のレコードのうち " + guessed + " 個 (透過と見たもの " +
            clear + " 個)。--game を指定すると絵の一覧のとおりにします"));
  }
  // Cut pictures are also reported as notes and leave the status alone, unlike the problems below.
  // Both numberings are given: record 4 is picture 5.
  for (const auto& cut : report.cut) {
    const std::string label = std::to_string(cut.record), picture = std::to_string(cut.record + 1),
                      limit = std::to_string(kType3SizeLimit), rows = std::to_string(cut.shownRows),
                      height = std::to_string(cut.height);
    session.note(session.text("record " + label + " = picture " + picture + ": cut at " + limit +
                                  " bytes by the converter's 64K limit; rows 1 to " + rows + " of " + height +
                                  " show, the rest is striped",
                              "レコード " + label + " = 絵 " + picture + ": 変換の 64K の上限により " +
                                  limit + " バイトで切れています。" + height + " 行のうち 1 から " + rows +
                                  " 行目を示し、残りは縞模様にします"));
  }
  // Each problem is listed, not just the first, and any one of them makes the final status a
  // failure. A problem without an error code means that no palette fits the record's pixel format.
  for (const auto& problem : report.problems) {
    const std::string label = std::to_string(problem.record), picture = std::to_string(problem.record + 1);
    session.error(session.text("record " + label + " = picture " + picture + ": ",
                               "レコード " + label + " = 絵 " + picture + ": ") +
                  (problem.error ? recordErrorText(*problem.error, session.language)
                                 : session.text("no palette for its pixel format",
                                                "そのピクセル形式のパレットがありません")));
  }
  // Checked after the notes and problems so that these are still shown, but before the success
  // lines, which must not follow a failed write.
  if (!report.writeFailure.empty()) {
    session.error(session.text("cannot write ", "書けません: ") + shown(report.writeFailure));
    return kExitFailure;
  }
  const std::string folder = shown(arguments.out), first = preview::previewFileName(1);
  const std::string written = std::to_string(report.written), all = std::to_string(report.records);
  // The count can be below the total when records had problems. --quiet drops this line and the
  // next one, but not the errors above.
  if (!options.outFolder.empty() && !session.quiet)
    std::printf("%s\n",
                session
                    .text("Wrote " + written + " of " + all + " pictures to " + folder +
                              " (files named by picture number: record 0 = picture 1 = " + first + ")",
                          folder + " に " + all + " 枚のうち " + written +
                              " 枚の絵を書きました (ファイル名は絵の番号: レコード 0 = 絵 1 = " + first + ")")
                    .c_str());
  if (report.sheetWritten && !session.quiet)
    std::printf("%s%s\n", session.text("Contact sheet: ", "一覧: ").c_str(), shown(arguments.sheet).c_str());
  // Pictures may have been written even though this returns a failure: a single bad record or a
  // game with pictures beyond the database is enough.
  return report.problems.empty() && !gameLacking ? kExitOk : kExitFailure;
}

}  // namespace

void addPreviewCommand(CLI::App& app, int& exitCode, const Session& session) {
  auto* command =
      app.add_subcommand("preview", session.text("Write every picture of an image database as a PNG file",
                                                 "画像データベースの絵をすべて PNG ファイルに書き出す"));
  // Shared with the callback, which runs once this function has returned; the options write into
  // the same object that runPreview later reads.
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
  // The help text spells out 8 as the upper end, so it has to be kept in step with kMaxScale.
  takesNumber(
      command->add_option(
          "--scale", arguments->scale,
          session.text("Enlarge every pixel to N x N, in the files and the sheet (1 to 8; default: 1)",
                       "ファイルでも一覧でも、画素を N x N に拡大する（1 から 8、既定は 1）")),
      session, 1, preview::kMaxScale)
      ->type_name("N");
  command
      ->add_option("--sheet", arguments->sheet,
                   session.text("Write all pictures on one contact sheet (PNG), a row of pictures at a time",
                                "すべての絵を 1 枚の一覧（PNG）に、絵の 1 行ずつ書く"))
      ->type_name("FILE");
  // With the variable set, the catalog is read and checked even when --game is not on the command
  // line, so a database from another game is then refused.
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

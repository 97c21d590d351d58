#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gamewriter/sample_game.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

TEST(SjisLastChar, TrailByte5CIsNotABackslash) {
  EXPECT_TRUE(endsWithSjisChar("C:\\Game\\", '\\'));
  EXPECT_FALSE(endsWithSjisChar("C:\\Game", '\\'));
  EXPECT_FALSE(endsWithSjisChar("C:\\\x95\x5c", '\\')) << "the second byte of a double-byte character";
  EXPECT_TRUE(endsWithSjisChar("C:\\\x95\x5c\\", '\\'));
  EXPECT_FALSE(endsWithSjisChar("", '\\'));
}

// The same bytes end with a backslash in UTF-8 and with a double-byte character in CP932: the
// command line's "ぁ\\" (E3 81 81 5C) must not be taken for an unseparated folder.
TEST(GamePaths, TheEndingCharacterIsReadInThePathsEncoding) {
  const std::string_view path = "C:\\\xe3\x81\x81\\";
  EXPECT_TRUE(endsWithPathChar(path, '\\', TextEncoding::utf8));
  EXPECT_FALSE(endsWithPathChar(path, '\\', TextEncoding::cp932));
  EXPECT_TRUE(endsWithPathChar("C:\\\x95\x5c\\", '\\', TextEncoding::cp932));
  EXPECT_FALSE(endsWithPathChar("", '\\', TextEncoding::utf8));
}

TEST(GamePaths, TrailingSeparatorRule) {
  std::string empty;
  addTrailingSeparator(empty);
  EXPECT_EQ(empty, "");
  std::string folder = "game";
  addTrailingSeparator(folder);
  EXPECT_EQ(folder, std::string("game") + kPathSeparator);
  addTrailingSeparator(folder);
  EXPECT_EQ(folder, std::string("game") + kPathSeparator) << "an ending separator stays single";
}

// The paths the converter reads name the files the game writer puts in a game folder.
TEST(GamePaths, ArchivePathsNameTheFilesOfAGameFolder) {
  const test::TempDir dir;
  ASSERT_TRUE(gamewriter::writeSampleGame(dir.path()));
  for (const char* archive : gamewriter::kSampleArchives)
    EXPECT_TRUE(std::filesystem::is_regular_file(imageArchivePath(dir.folder(), archive))) << archive;
  EXPECT_TRUE(std::filesystem::is_regular_file(scenarioArchivePath(dir.folder())));
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(outputFilePath("out", "qlrimg.pdb"), "out" + sep + "qlrimg.pdb");
}

TEST(GamePaths, ThePathOfTheGamesProgramMeansItsFolder) {
  const std::string sep(1, kPathSeparator);
  const struct {
    std::string given;
    std::string folder;
  } cases[] = {
      {"/games/q2" + sep + "quillmer2.exe", "/games/q2" + sep},
      {"/games/q2" + sep + "QUILLMER2.EXE", "/games/q2" + sep},
      {"quillmer2.exe", "." + sep},
      {"/games/q2", "/games/q2"},
      {"/games/myquillmer2.exe", "/games/myquillmer2.exe"},
      {"/games/quillmer2.exe.bak", "/games/quillmer2.exe.bak"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gameFolderOf(c.given), c.folder) << c.given;
}

}  // namespace
}  // namespace vurovaz

#include "base/paths.h"

#include <gtest/gtest.h>

namespace vurovaz {
namespace {

TEST(SjisLastChar, TrailByte5CIsNotABackslash) {
  EXPECT_TRUE(endsWithSjisChar("C:\\Game\\", '\\'));
  EXPECT_FALSE(endsWithSjisChar("C:\\Game", '\\'));
  EXPECT_FALSE(endsWithSjisChar("C:\\\x95\x5c", '\\')) << "the second byte of a double-byte character";
  EXPECT_TRUE(endsWithSjisChar("C:\\\x95\x5c\\", '\\'));
  EXPECT_FALSE(endsWithSjisChar("", '\\'));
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

TEST(GamePaths, ArchivePathsAppendToTheFolder) {
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(imageArchivePath("g" + sep, "Chr_c"), "g" + sep + "Image" + sep + "Chr_c.pcd");
  EXPECT_EQ(scenarioArchivePath("g" + sep), "g" + sep + "system" + sep + "text_data.wbc");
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

// "vurovaz catalog": the listing on stdout, the messages on stderr, the exit status.
#include <gtest/gtest.h>

#include <string>

#include "gamewriter/image_archive_writer.h"
#include "support/cp932.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using gamewriter::ImageArchivePicture;
using test::sj;

using Outcome = test::ProgramRun;

// The argument string is read by a shell, so callers quote the folder themselves; a single quote
// inside the path would end that quoting early.
[[nodiscard]] Outcome vurovaz(const std::string& args) { return test::runProgram(VUROVAZ_EXE, args); }

ImageArchivePicture picture(std::string first, std::string second, int left, int top, int right, int bottom) {
  ImageArchivePicture p;
  p.firstName = std::move(first);
  p.secondName = std::move(second);
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  return p;
}

// ASSERT_TRUE returns from this helper but not from the calling test, so after a failed write the
// program still runs and later checks can fail too.
void write(const test::TempDir& game, std::string_view archive,
           const std::vector<ImageArchivePicture>& pictures) {
  ASSERT_TRUE(
      gamewriter::writeImageArchiveFile(game.path(), archive, gamewriter::imageArchive(pictures).bytes));
}

constexpr const char* kHeader = "picture\trecord\tarchive\tname\tleft\ttop\tright\tbottom\talpha\n";

TEST(CatalogCommand, ListsThePicturesInRecordOrder) {
  test::TempDir game;
  write(game, "Back_c", {picture(sj("背景"), "a", -10, 5, 790, 605)});
  write(game, "Event_c", {picture("ev", "01", 0, 0, 800, 600)});
  write(game, "Chr_c", {picture(sj("祐美・制服.psd"), sj("笑顔"), 200, 0, 600, 600)});
  // Neither sys_c picture appears in the expected listing, yet the status is 0 and standard error
  // is empty: leaving them out is not an error.
  write(game, "sys_c",
        {picture(sj("スイッチ"), "C", 0, 0, 1, 1), picture(sj("ウィンドウ"), "A", 0, 0, 2, 2)});
  const Outcome run = vurovaz("catalog --game '" + game.folder() + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The picture column counts from 1 and the record column from 0. In row three, the middle dot of
  // the first name becomes a slash and its .psd ending is dropped before the second name is joined
  // on.
  EXPECT_EQ(run.out, std::string(kHeader) +
                         "1\t0\tBack_c\t背景/a\t-10\t5\t790\t605\t0\n"
                         "2\t1\tEvent_c\tev/01\t0\t0\t800\t600\t0\n"
                         "3\t2\tChr_c\t祐美/制服/笑顔\t200\t0\t600\t600\t1\n");
}

TEST(CatalogCommand, MessagesGoToStderrAndFailTheRun) {
  test::TempDir game;
  write(game, "Back_c", {picture("bg", "1", 0, 0, 800, 600)});
  // An archive without pictures still reads well, so the absent Event_c is the single cause of the
  // message and of status 1.
  write(game, "Chr_c", {});
  write(game, "sys_c", {});
  const Outcome run = vurovaz("catalog --game '" + game.path().string() + "'");  // no trailing separator
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vurovaz: error: cannot read " + (game / "Image" / "Event_c.pcd").string() +
                         ": No such file or directory; its pictures are left out\n");
  EXPECT_EQ(run.out, std::string(kHeader) + "1\t0\tBack_c\tbg/1\t0\t0\t800\t600\t0\n");

  EXPECT_EQ(vurovaz("catalog").status, 2) << "the game folder is required";
}

}  // namespace
}  // namespace vurovaz

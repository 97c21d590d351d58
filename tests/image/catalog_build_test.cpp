// Building the catalog from the archive files of a game folder: archive order, the messages for
// archives that cannot be read or are damaged, the 1 MiB index limit and the catalog's capacity.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "gamewriter/image_archive_writer.h"
#include "image/catalog.h"
#include "jobapi/job_context.h"
#include "support/cp932.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using gamewriter::ImageArchiveOptions;
using gamewriter::ImageArchivePicture;
using test::sj;

ImageArchivePicture picture(std::string first, std::string second) {
  return gamewriter::namedPicture(std::move(first), std::move(second));
}

// The second names run from "0" to count - 1, so the last entry's name tells how many of these
// pictures got into the catalog.
std::vector<ImageArchivePicture> numbered(const std::string& prefix, int count) {
  std::vector<ImageArchivePicture> pictures;
  for (int i = 0; i < count; ++i) pictures.push_back(picture(prefix, std::to_string(i)));
  return pictures;
}

// Game folder, settings and panel live for the whole test. A second build therefore sees the
// archives written earlier, and its messages are added to those already recorded unless the test
// clears the panel first.
class CatalogBuild : public ::testing::Test {
 protected:
  // ASSERT_TRUE needs a function returning void and leaves only that function: after a failed
  // write the test still runs on. Writing an archive name again replaces what later builds read
  // under that name.
  void write(std::string_view archive, const std::vector<ImageArchivePicture>& pictures,
             const ImageArchiveOptions& options = {}) {
    ASSERT_TRUE(gamewriter::writeImageArchiveFile(game_.path(), archive,
                                                  gamewriter::imageArchive(pictures, options).bytes));
  }

  // Uses EXPECT because the ASSERT macros cannot return from a function that has a result. The
  // entries vector has kCatalogCapacity elements however few pictures were found, so its size is
  // not the picture count; catalogCount gives that. A build that should return something other
  // than 0 cannot go through here.
  ImageCatalog build() {
    settings_.gameFolder = game_.folder();
    JobContext context(settings_, panel_, cancel_);
    ImageCatalog catalog;
    EXPECT_EQ(buildCatalog(context, catalog), 0);
    EXPECT_EQ(catalog.entries.size(), kCatalogCapacity);
    return catalog;
  }

  // "archive/part/part" for every entry before the terminator.
  static std::vector<std::string> listing(const ImageCatalog& catalog) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < catalogCount(catalog); ++i) {
      std::string line = catalog.entries[i].archive;
      for (const auto part : pictureNameParts(catalog.entries[i].name)) {
        line += '/';
        line += part;
      }
      out.push_back(line);
    }
    return out;
  }

  test::TempDir game_;
  JobSettings settings_;
  test::RecordingPanel panel_;
  std::atomic<int> cancel_{0};
};

TEST_F(CatalogBuild, MissingArchiveIsReportedOnceAndTheOthersKeepTheirOrder) {
  // The archives are written in the reverse of the order expected below, so the order of writing
  // cannot produce the right listing by accident. Event_c is not written at all. The picture ス/C
  // is dropped by the system filter, which leaves four entries.
  write("sys_c", {picture(sj("ス"), "A"), picture(sj("ス"), "C")});
  write("Chr_c", {picture("c", "1")});
  write("Back_c", {picture("b", "1"), picture("b", "2")});
  const ImageCatalog catalog = build();
  EXPECT_EQ(listing(catalog),
            (std::vector<std::string>{"Back_c/b/1", "Back_c/b/2", "Chr_c/c/1", "sys_c/" + sj("ス") + "/A"}));
  EXPECT_EQ(panel_.messages(), std::vector<std::string>{"Event_c.pcd " + sj("が読み込めませんでした")});
  EXPECT_EQ(panel_.calls().front(), "status:pre-process...");
  // Four entries fill slots 0 to 3, so slot 4 has to be the empty one that ends the catalog.
  const CatalogEntry& terminator = catalog.entries[4];
  EXPECT_EQ(terminator.name, PictureName{});
  EXPECT_EQ(terminator.archive[0], 0);
  EXPECT_EQ(terminator.dataOffset, 0u);
}

TEST_F(CatalogBuild, EveryArchiveMissingOrUnreadable) {
  // A folder under the archive's own path exists but cannot be read as a file; it has to give the
  // same message as an absent archive, and the build still returns 0.
  std::filesystem::create_directories(game_.path() / "Image" / "Back_c.pcd");  // a folder, not a file
  const ImageCatalog catalog = build();
  EXPECT_EQ(catalogCount(catalog), 0u);
  const std::string suffix = ".pcd " + sj("が読み込めませんでした");
  EXPECT_EQ(panel_.messages(), (std::vector<std::string>{"Back_c" + suffix, "Event_c" + suffix,
                                                         "Chr_c" + suffix, "sys_c" + suffix}));
}

// An archive that is there but cannot be opened for want of descriptors is no missing archive:
// the catalog says it is not whole. Run in a child, whose descriptor limit binds only itself.
TEST_F(CatalogBuild, ArchiveOutOfDescriptorsMakesTheCatalogIncomplete) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build's type checks need descriptors of their own";
#endif
  write("Back_c", numbered("B", 2));
  settings_.gameFolder = game_.folder();
  const std::string expected = "Back_c.pcd " + sj("が読み込めませんでした");  // sj opens files
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  // Failed expectations in the child would not reach the parent's test result, so each check has
  // its own exit code. _exit skips destructors and exit handlers, which keeps the child from
  // tearing down the fixture it shares with the parent or flushing inherited output twice.
  if (child == 0) {
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
    // The limit is one above the highest descriptor allowed: with 3, only 0, 1 and 2 may exist, so
    // the next open fails although the archive is there.
    const rlimit none{STDERR_FILENO + 1, STDERR_FILENO + 1};
    if (setrlimit(RLIMIT_NOFILE, &none) != 0) _exit(10);
    JobContext context(settings_, panel_, cancel_);
    ImageCatalog catalog;
    // Calls buildCatalog directly because build() expects 0, while an incomplete catalog returns
    // 1.
    if (buildCatalog(context, catalog) != 1) _exit(11);
    const auto messages = panel_.messages();
    if (messages.empty() || messages.front() != expected) _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: catalog called whole, 12: no message";
}

TEST_F(CatalogBuild, PairsStayWithinTheirArchive) {
  write("Back_c", {picture(sj("Ａ１"), "x"), picture("b", "x")});
  write("Event_c", {picture(sj("Ａ２"), "x")});
  // An archive without pictures is still readable, so writing empty ones keeps the missing-archive
  // messages out of the panel.
  write("Chr_c", {});
  write("sys_c", {});
  EXPECT_EQ(listing(build()), (std::vector<std::string>{"Back_c/" + sj("Ａ１") + "/x", "Back_c/b/x",
                                                        "Event_c/" + sj("Ａ２") + "/x"}));
  EXPECT_TRUE(panel_.messages().empty());
}

TEST_F(CatalogBuild, DamagedIndexIsReportedAndBuildingGoesOn) {
  const std::vector pictures = {picture("c", "1"), picture("c", "2")};
  write("Back_c", {});
  write("Event_c", {});
  // The count promises three records, but the file ends right after the second. Without that cut
  // the picture data would follow the index and could be read as a third record. The two whole
  // records stay, and sys_c is still read afterwards.
  write("Chr_c", pictures, {.count = 3, .fileBytes = gamewriter::imageArchive(pictures).indexBytes});
  write("sys_c", {picture(sj("ス"), "B")});
  EXPECT_EQ(listing(build()),
            (std::vector<std::string>{"Chr_c/c/1", "Chr_c/c/2", "sys_c/" + sj("ス") + "/B"}));
  EXPECT_EQ(panel_.messages(), std::vector<std::string>{"Chr_c.pcd " + sj("の目録が壊れています")});
}

TEST_F(CatalogBuild, OnlyTheFirstMebibyteIsRead) {
  // Header 14 bytes, the first record 38, the second 37 + L2: at this L2 the index ends exactly
  // at byte 1,048,576.
  constexpr std::size_t kFittingLength = 1048576 - 14 - 38 - 37;
  // One byte more in the second name pushes the end of its record past the limit: that record is
  // lost and the index counts as damaged, while the first record stays.
  for (const std::size_t length : {kFittingLength, kFittingLength + 1}) {
    SCOPED_TRACE(length);
    // Both passes share the panel, so without this the second would also count the first pass's
    // three messages.
    panel_.clear();
    write("Back_c", {picture("a", "1"), picture("b", std::string(length, 'x'))});
    const ImageCatalog catalog = build();
    if (length == kFittingLength) {
      EXPECT_EQ(catalogCount(catalog), 2u);
      EXPECT_EQ(panel_.messages().size(), 3u) << "only the three missing archives";
    } else {
      EXPECT_EQ(listing(catalog), std::vector<std::string>{"Back_c/a/1"});
      ASSERT_EQ(panel_.messages().size(), 4u);
      EXPECT_EQ(panel_.messages()[0], "Back_c.pcd " + sj("の目録が壊れています"));
    }
  }
}

TEST_F(CatalogBuild, FullCatalogLeavesOutTheRestWithOneMessage) {
  // 2000 entries from Back_c leave room for 47 of Event_c, numbered 0 to 46. The other 53 and the
  // one system picture that passes the filter make the 54 in the message.
  write("Back_c", numbered("b", 2000));
  write("Event_c", numbered("e", 100));
  write("Chr_c", {});
  write("sys_c", {picture(sj("ス"), "A"), picture(sj("ス"), "C")});  // C is dropped by the filter
  const ImageCatalog catalog = build();
  ASSERT_EQ(catalogCount(catalog), kMaxCatalogPictures);
  EXPECT_EQ(listing(catalog).back(), "Event_c/e/46");
  EXPECT_EQ(catalog.entries[kMaxCatalogPictures].name, PictureName{});
  EXPECT_EQ(panel_.messages(), std::vector<std::string>{sj("画像が多すぎます\n54 枚を読み込みませんでした")});
}

// The catalog holds room for kCatalogCapacity entries; freeing it gives that memory back (a
// cleared vector would keep it for the rest of the run), and a freed catalog finds nothing.
TEST_F(CatalogBuild, FreeCatalogGivesItsMemoryBack) {
  write("Back_c", {picture("a", "1")});
  ImageCatalog catalog = build();
  const std::vector<std::string_view> name = {"a", "1"};
  // Positions count from 1, which leaves 0 free to mean that the name was not found.
  EXPECT_EQ(findImage(catalog, makePictureName(name)), 1);
  EXPECT_EQ(freeCatalog(catalog), 0);
  EXPECT_EQ(catalog.entries.capacity(), 0u);
  EXPECT_EQ(catalogCount(catalog), 0u);
  EXPECT_EQ(findImage(catalog, makePictureName(name)), 0);
}

}  // namespace
}  // namespace vurovaz

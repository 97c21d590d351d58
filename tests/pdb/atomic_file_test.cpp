#include "pdb/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "pdb/atomic_file_system.h"
#include "pdb/palm_database.h"
#include "pdb_test_util.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;

// Passes writes on to the file until its Nth write (from 1), which fails.
class FailingSink final : public ByteSink {
 public:
  // Only a reference to the inner sink is kept, so that sink must outlive this one.
  FailingSink(ByteSink& inner, int failAt) : inner_(inner), failAt_(failAt) {}
  // The count goes up before the comparison, and a failing write never reaches the inner sink.
  // With failAt 2 the first write passes, the second returns false with nothing written, and a
  // third would pass again.
  [[nodiscard]] bool write(ByteSpan bytes) override { return ++writes_ != failAt_ && inner_.write(bytes); }

 private:
  ByteSink& inner_;
  int failAt_;
  int writes_ = 0;
};

// Gives an empty string for a file that can't be opened, so comparing with a non-empty text also
// proves that the file is there.
[[nodiscard]] std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts entries of every kind, links and folders included, but does not look inside subfolders.
[[nodiscard]] std::size_t filesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

[[nodiscard]] bool writeNew(ByteSink& file) {
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  return file.write(bytes);
}

// One of our temporary names for target, as a writer would have chosen it.
[[nodiscard]] std::string temporaryName(const std::string& target, int i) {
  // Writes i in base 62 into the first four letters, lowest digit first, and leaves the other
  // eight as A. For example, 7 gives 7000AAAAAAAA and 5000 gives Ei10AAAAAAAA, as 5000 = 40 + 18 *
  // 62 + 1 * 62 * 62. Names stay distinct below 62 to the fourth power; i must not be negative, as
  // it indexes the digits.
  std::string letters = "AAAAAAAAAAAA";
  for (int k = 0; k < 4; ++k, i /= 62)
    letters[k] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[i % 62];
  return target + "." + letters + ".tmp";
}

TEST(ReplaceFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  // One database serves all three rounds, which relies on serialize leaving its records in place
  // when the sink fails.
  PalmDatabasePtr database = test::databaseWith({{1, 2, 3}, {4}});
  // The database is written in three pieces: header, record list with gap, heap.
  for (int failAt = 1; failAt <= 3; ++failAt) {
    test::TempDir dir;
    const auto path = dir / "qlrscn.pdb";
    std::ofstream(path, std::ios::binary) << "old database";
    const FileWriteResult result = replaceFile(path.string(), [&](ByteSink& file) {
      // Created inside the callback, so its count of writes starts at zero for each attempt.
      FailingSink sink(file, failAt);
      return database->serialize(sink);
    });
    EXPECT_EQ(result.status, WriteStatus::writeFailed) << "failing write " << failAt;
    EXPECT_EQ(contents(path), "old database") << "failing write " << failAt;
    EXPECT_EQ(filesIn(dir.path()), 1u) << "failing write " << failAt;
  }
}

TEST(ReplaceFile, NoFileAppearsWhenTheFirstWriteOfANewFileFails) {
  test::TempDir dir;
  // The callback fails without writing a byte, and there is no old file to keep, so the folder
  // must end up empty.
  EXPECT_EQ(replaceFile((dir / "qlrimg.pdb").string(), [](ByteSink&) { return false; }).status,
            WriteStatus::writeFailed);
  EXPECT_EQ(filesIn(dir.path()), 0u);
}

TEST(ReplaceFile, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
  test::TempDir dir;
  const auto outside = dir / "outside";
  std::ofstream(outside) << "kept";
  // In order: a folder, a FIFO, a link to an existing file and a link to nothing.
  const std::function<void(const fs::path&)> plants[] = {
      [](const fs::path& p) { fs::create_directory(p); },
      [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
      [&](const fs::path& p) { fs::create_symlink(outside, p); },
      [&](const fs::path& p) { fs::create_symlink(dir / "nowhere", p); },
  };
  for (const auto& plant : plants) {
    const auto path = dir / "qlrimg.pdb";
    plant(path);
    // symlink_status looks at the link itself; status would follow it and report the kind of its
    // target.
    const fs::file_status before = fs::symlink_status(path);
    EXPECT_EQ(replaceFile(path.string(), writeNew).status, WriteStatus::notRegular);
    EXPECT_EQ(fs::symlink_status(path).type(), before.type());
    EXPECT_EQ(contents(outside), "kept");
    EXPECT_EQ(filesIn(dir.path()), 2u) << "no temporary file stays";
    // Frees the name for the next plant. For a link this removes the link and not the file it
    // points to.
    fs::remove(path);
  }
}

// Whatever another process planted at a name, the temporary file is never opened through it: a
// link is not followed and a FIFO is not opened (which would wait for a writer for ever).
TEST(ReplaceFile, ATemporaryFileIsNeverCreatedThroughAPlantedName) {
  test::TempDir dir;
  const auto outside = dir / "outside";
  std::ofstream(outside) << "kept";
  const std::function<void(const fs::path&)> plants[] = {
      [&](const fs::path& p) { fs::create_symlink(outside, p); },
      [&](const fs::path& p) { fs::create_symlink(dir / "nowhere", p); },
      [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
      [](const fs::path& p) { std::ofstream(p) << "someone else's"; },
  };
  for (const auto& plant : plants) {
    const auto planted = dir / "planted";
    plant(planted);
    // Used directly because replaceFile picks its own names, and this test needs the temporary
    // name to be the planted one.
    atomic_file_system::TemporaryFile file;
    EXPECT_EQ(file.create(planted.string()), EEXIST);
    EXPECT_EQ(contents(outside), "kept");
    // Creating through the dangling link would have made this file.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    fs::remove(planted);
  }
}

TEST(ReplaceFile, TheNamesOfTemporaryFilesDifferAndAreRecognised) {
  test::TempDir dir;
  const auto path = dir / "qlrimg.pdb";
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    // The temporary file exists only while the write runs, so its name is collected inside the
    // callback. The target is skipped, as it is there from the second round on.
    const auto result = replaceFile(path.string(), [&](ByteSink& file) {
      for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path() != path) names.insert(entry.path().filename().string());
      return writeNew(file);
    });
    ASSERT_TRUE(result.ok());
  }
  EXPECT_EQ(names.size(), 20u);
  for (const std::string& name : names) EXPECT_TRUE(isTemporaryNameOf(name, "qlrimg.pdb")) << name;
  EXPECT_EQ(filesIn(dir.path()), 1u);

  // A name is ours if the target's name is followed by a dot, exactly twelve letters or digits,
  // and .tmp. The refused ones have eleven characters, a tail after .tmp, another target, a
  // hyphen, or no dot before the letters.
  const std::pair<const char*, bool> cases[] = {
      {"qlrimg.pdb.aB3dE6gH9jK1.tmp", true},  {"qlrimg.pdb.tmp0", false},
      {"qlrimg.pdb.aB3dE6gH9jK.tmp", false},  {"qlrimg.pdb.aB3dE6gH9jK1.tmpx", false},
      {"qlrscn.pdb.aB3dE6gH9jK1.tmp", false}, {"qlrimg.pdb.aB3dE6-H9jK1.tmp", false},
      {"qlrimg.pdbxaB3dE6gH9jK1.tmp", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(isTemporaryNameOf(name, "qlrimg.pdb"), ours) << name;
}

// Temporary files of writers that are gone (killed) are removed at the next write; what is not
// ours (another name, a link, a folder) stays.
TEST(ReplaceFile, LeftoversOfGoneWritersAreRemovedAndOthersKept) {
  test::TempDir dir;
  const auto path = dir / "qlrimg.pdb";
  for (int i = 0; i < 1000; ++i) std::ofstream(temporaryName(path.string(), i)) << "stale";
  // The last two carry valid temporary names, with numbers beyond the 1000 stale files, and become
  // a link and a folder. They must be spared for their type alone.
  const fs::path others[] = {dir / "qlrimg.pdb.tmp0", dir / "qlrscn.pdb.AAAAAAAAAAAA.tmp",
                             temporaryName(path.string(), 5000), temporaryName(path.string(), 5001)};
  std::ofstream(others[0]) << "someone else's";
  std::ofstream(others[1]) << "the other database's";
  fs::create_symlink(dir / "nowhere", others[2]);
  fs::create_directory(others[3]);

  ASSERT_TRUE(replaceFile(path.string(), writeNew).ok());
  EXPECT_EQ(contents(path), "new");
  // The new database and the four others; all 1000 stale files are gone.
  EXPECT_EQ(filesIn(dir.path()), 5u);
  for (const auto& other : others) EXPECT_TRUE(fs::symlink_status(other).type() != fs::file_type::not_found);
}

// While another writer holds the folder's lock its temporary file is left alone, and the write
// waits for it; a writer that holds the lock too long makes the write fail as busy.
TEST(ReplaceFile, AWriterHoldingTheFolderIsWaitedForAndItsFileKept) {
  test::TempDir dir;
  const auto path = dir / "qlrimg.pdb";
  const std::string live = temporaryName(path.string(), 7);
  std::ofstream(live) << "being written";
  // A flock lock belongs to the opened descriptor and not to the process, so this one blocks
  // replaceFile just as another program's would.
  const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);

  const auto busy = replaceFile(path.string(), writeNew, {.lockWait = std::chrono::milliseconds(50)});
  EXPECT_EQ(busy.status, WriteStatus::busy);
  EXPECT_EQ(describeWriteFailure(busy), "another conversion is writing here");
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(path));

  // This was the only descriptor for that open folder, so closing it drops the lock. The live file
  // now counts as a leftover, and the next write removes it.
  ASSERT_EQ(close(folder), 0);  // the other writer is gone
  ASSERT_TRUE(replaceFile(path.string(), writeNew, {.lockWait = std::chrono::milliseconds(50)}).ok());
  EXPECT_FALSE(fs::exists(live));
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(ReplaceFile, AWriteNoLongerWantedBeforeTheRenameChangesNothing) {
  test::TempDir dir;
  const auto path = dir / "qlrimg.pdb";
  std::ofstream(path) << "old";
  // Shows that the callback was really consulted, and that the write was not given up for another
  // reason.
  bool asked = false;
  const auto result = replaceFile(path.string(), writeNew, {.stillWanted = [&] {
                                    asked = true;
                                    return false;
                                  }});
  EXPECT_TRUE(asked);
  EXPECT_EQ(result.status, WriteStatus::abandoned);
  EXPECT_EQ(contents(path), "old");
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

// A replaced file keeps its permission bits whatever the umask; a new one takes the umask's.
TEST(ReplaceFile, AReplacedFileKeepsItsPermissionBits) {
  const mode_t oldMask = umask(022);
  for (const mode_t mode : {0600, 0640, 0444, 0755}) {
    test::TempDir dir;
    const auto path = dir / "qlrimg.pdb";
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(writeFile(path.string(), std::span<const std::uint8_t>()).ok());
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode) << std::oct << mode;
    EXPECT_EQ(contents(path), "");
  }
  test::TempDir dir;
  ASSERT_TRUE(replaceFile((dir / "new.pdb").string(), writeNew).ok());
  struct stat info {};
  ASSERT_EQ(stat((dir / "new.pdb").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  umask(oldMask);
}

// A target that is one of the command's inputs, by any name, is refused and left as it was.
TEST(ReplaceFile, ATargetThatIsAnInputIsRefusedByAnyName) {
  test::TempDir dir;
  const auto input = dir / "qlrimg.pdb";
  std::ofstream(input) << "input";
  fs::create_hard_link(input, dir / "second.pdb");
  const FileIdentity inputs[] = {*fileIdentity((dir / "." / "qlrimg.pdb").string())};
  for (const char* name : {"qlrimg.pdb", "second.pdb"}) {
    const auto result = replaceFile((dir / name).string(), writeNew, {.inputs = inputs});
    EXPECT_EQ(result.status, WriteStatus::isInput) << name;
    EXPECT_EQ(describeWriteFailure(result), "is a file this command reads");
    EXPECT_EQ(contents(dir / name), "input");
  }
  EXPECT_TRUE(replaceFile((dir / "other.pdb").string(), writeNew, {.inputs = inputs}).ok());
  EXPECT_EQ(filesIn(dir.path()), 3u);
  EXPECT_FALSE(fileIdentity((dir / "missing").string()));
}

// A folder lock held across files: the writes under it take no lock of their own (which would
// wait for the holder itself), and another writer waits until it is released.
TEST(ReplaceFile, AHeldFolderLockCoversSeveralFilesAndKeepsOthersOut) {
  test::TempDir dir;
  FolderLock lock(dir.path().string());
  int waits = 0;
  ASSERT_EQ(lock.lock([&] { ++waits; }, [] { return true; }), FolderLock::Result::locked);
  EXPECT_EQ(waits, 0);
  for (const char* name : {"qlrimg.pdb", "qlrscn.pdb"})
    EXPECT_TRUE(replaceFile((dir / name).string(), writeNew,
                            {.lockWait = std::chrono::milliseconds(0), .heldLock = &lock})
                    .ok())
        << name;
  EXPECT_EQ(replaceFile((dir / "qlrimg.pdb").string(), writeNew, {.lockWait = std::chrono::milliseconds(20)})
                .status,
            WriteStatus::busy);
  FolderLock second(dir.path().string());
  int tries = 0;
  EXPECT_EQ(second.lock([&] { ++waits; }, [&] { return ++tries < 3; }), FolderLock::Result::gaveUp);
  EXPECT_EQ(waits, 1) << "the first wait is told once";
  EXPECT_FALSE(second.held());
}

TEST(ReplaceFile, FailuresKeepTheSystemsReason) {
  test::TempDir dir;
  const auto result = replaceFile((dir / "missing" / "qlrimg.pdb").string(), writeNew);
  // Compares the errno along with the status; the description below is built from both.
  EXPECT_EQ(result, (FileWriteResult{WriteStatus::cannotCreate, ENOENT}));
  EXPECT_EQ(describeWriteFailure(result), "cannot create a temporary file: No such file or directory");
}

}  // namespace
}  // namespace vurovaz

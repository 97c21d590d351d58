// Writing a database over an earlier one when the system refuses the bytes (a file-size limit,
// which binds root too) or kills the process in the middle: the target is always the earlier file
// or the complete new one, and a refused write leaves no temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gamewriter/sample_game.h"
#include "pdb/atomic_file.h"
#include "pdb/byte_sink.h"
#include "pdb/palm_database.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A database of count records of recordBytes each, every one distinct.
PalmDatabasePtr databaseOf(int count, std::size_t recordBytes, std::uint8_t seed) {
  PalmDatabasePtr database = makeDatabase();
  (void)database->setHeader("PalmQuillmer2 image file", "aIMG", "pQLR");
  database->nextUniqueId = 0x34F300;
  std::vector<std::uint8_t> record(recordBytes);
  for (int r = 0; r < count; ++r) {
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = std::uint8_t(seed + r * 7 + i);
    EXPECT_EQ(database->appendRecord(record), 0);
  }
  return database;
}

std::vector<std::uint8_t> fileBytesOf(const PalmDatabase& database) {
  VectorSink sink;
  EXPECT_TRUE(database.serialize(sink));
  return sink.bytes();
}

// Runs body in a child process whose files may grow to at most limit bytes; a write past it fails
// with EFBIG instead of killing the child. Returns the child's exit status.
int withFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit fsize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SafeWrite, AWriteRefusedByTheSystemKeepsTheEarlierDatabase) {
  test::TempDir dir;
  const fs::path target = dir / "qlrimg.pdb";
  const std::vector<std::uint8_t> earlier = fileBytesOf(*databaseOf(3, 100, 1));
  writeBytes(target, earlier);

  // Refused at the first byte, in the record list, and in the data behind it.
  for (const rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{40000}}) {
    const int result = withFileSizeLimit(limit, [&] {
      PalmDatabasePtr database = databaseOf(1000, 60, 9);  // about 68 KB
      const FileWriteResult written = database->writeTo(target.string());
      return written.status == WriteStatus::writeFailed && written.error == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "limit " << limit << ": a failed write with the system's reason";
    EXPECT_EQ(bytesOf(target), earlier) << "limit " << limit;
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"qlrimg.pdb"}) << "limit " << limit;
  }
}

#ifdef VUROVAZ_EXE
TEST(SafeWrite, TheProgramReportsARefusedDatabaseAndKeepsTheEarlierOne) {
  test::TempDir game, out;
  ASSERT_TRUE(gamewriter::writeSampleGame(game.path()));
  const std::vector<std::uint8_t> earlierImages = fileBytesOf(*databaseOf(2, 10, 3));
  const std::vector<std::uint8_t> earlierScenario = fileBytesOf(*databaseOf(1, 10, 4));
  writeBytes(out / "qlrimg.pdb", earlierImages);
  writeBytes(out / "qlrscn.pdb", earlierScenario);
  const fs::path messages = game / "messages";

  // The scenario database (about 1 KB) fits the limit, the image database (about 45 KB) does not.
  const int status = withFileSizeLimit(16384, [&] {
    const int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) return 101;
    execl(VUROVAZ_EXE, VUROVAZ_EXE, "convert", "--game", game.path().c_str(), "--out", out.path().c_str(),
          "--lang", "en", static_cast<char*>(nullptr));
    return 102;
  });
  const std::vector<std::uint8_t> err = bytesOf(messages);
  const std::string shown(err.begin(), err.end());
  EXPECT_EQ(status, 1) << shown;
  EXPECT_NE(shown.find("vurovaz: error: cannot write " + (out / "qlrimg.pdb").string() + ": "),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("qlrimg.pdb not written (see the error above)"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("; existing file left unchanged\n")) << shown;
  EXPECT_EQ(bytesOf(out / "qlrimg.pdb"), earlierImages);
  EXPECT_NE(bytesOf(out / "qlrscn.pdb"), earlierScenario);
  EXPECT_EQ(filesIn(out.path()), (std::vector<std::string>{"qlrimg.pdb", "qlrscn.pdb"}));
}

#endif

// Passes bytes on to the file and kills the process once killAt bytes have gone through.
class KillingSink final : public ByteSink {
 public:
  KillingSink(ByteSink& inner, std::size_t killAt) : inner_(inner), left_(killAt) {}
  [[nodiscard]] bool write(ByteSpan bytes) override {
    if (bytes.size() < left_) {
      left_ -= bytes.size();
      return inner_.write(bytes);
    }
    (void)inner_.write(bytes.first(left_));
    std::fflush(nullptr);
    kill(getpid(), SIGKILL);
    return false;
  }

 private:
  ByteSink& inner_;
  std::size_t left_;
};

int waitForChild(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(SafeWrite, AProcessKilledWhileWritingLeavesTheEarlierDatabase) {
  test::TempDir dir;
  const fs::path target = dir / "qlrscn.pdb";
  const std::vector<std::uint8_t> earlier = fileBytesOf(*databaseOf(2, 33, 1));
  PalmDatabasePtr next = databaseOf(50, 99, 5);
  const std::vector<std::uint8_t> complete = fileBytesOf(*next);
  // Killed before the first byte, in the header, in the record list, in the data, and after the
  // last byte but before the file took the target's place.
  for (const std::size_t killAt :
       {std::size_t{0}, std::size_t{40}, std::size_t{200}, complete.size() / 2, complete.size()}) {
    writeBytes(target, earlier);
    const pid_t child = fork();
    if (child == 0) {
      (void)replaceFile(target.string(), [&](ByteSink& file) {
        KillingSink sink(file, killAt);
        return next->serialize(sink);
      });
      _exit(0);  // not reached: the sink kills the process
    }
    const int status = waitForChild(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at " << killAt;
    EXPECT_EQ(bytesOf(target), earlier) << "killed at " << killAt;
  }
  // The killed writers' temporary files stay until the next write, which knows their writers are
  // gone and removes them.
  EXPECT_GT(filesIn(dir.path()).size(), 1u);
  ASSERT_TRUE(next->writeTo(target.string()).ok());
  EXPECT_EQ(bytesOf(target), complete);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"qlrscn.pdb"});
}

TEST(SafeWrite, AKillAtAnyMomentLeavesTheOldOrTheNewCompleteFile) {
  test::TempDir dir;
  const fs::path target = dir / "qlrimg.pdb";
  const std::vector<std::uint8_t> earlier = fileBytesOf(*databaseOf(4, 1000, 2));
  PalmDatabasePtr next = databaseOf(1000, 16000, 8);  // about 16 MB, so kills land inside the write
  const std::vector<std::uint8_t> complete = fileBytesOf(*next);

  // One undisturbed write shows how long writing takes; the kills are spread over that time.
  PalmDatabasePtr copy = databaseOf(1000, 16000, 8);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(copy->writeTo((dir / "timing.pdb").string()).ok());
  const auto duration = std::chrono::steady_clock::now() - start;
  fs::remove(dir / "timing.pdb");

  int sawOld = 0, sawNew = 0;
  constexpr int kKills = 12;
  for (int i = 0; i < kKills; ++i) {
    writeBytes(target, earlier);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      const char go = 1;
      (void)!write(ready[1], &go, 1);
      _exit(next->writeTo(target.string()).ok() ? 0 : 1);
    }
    close(ready[1]);
    char go = 0;
    (void)!read(ready[0], &go, 1);
    close(ready[0]);
    std::this_thread::sleep_for(duration * (i + 1) / kKills);
    kill(child, SIGKILL);
    (void)waitForChild(child);

    const std::vector<std::uint8_t> now = bytesOf(target);
    EXPECT_TRUE(now == earlier || now == complete) << "kill " << i << ": " << now.size() << " bytes";
    sawOld += now == earlier;
    sawNew += now == complete;
  }
  std::printf("kills that left the old file: %d, the new file: %d\n", sawOld, sawNew);
}

}  // namespace
}  // namespace vurovaz

// The program at the operating system's edge: files that are not regular files, names planted in
// the output folder, leftovers of killed writers, limits on memory, threads and descriptors, two
// conversions into one folder, and Ctrl+C at the first moments of a run. Every run is the built
// program in a child process, and every wait is bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gamewriter/sample_game.h"
#include "gamewriter/scenario_archive_writer.h"
#include "pdb/atomic_file.h"
#include "pdb/palm_database.h"
#include "pdb/pdb_reader.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

#ifndef VUROVAZ_EXE
#error "the edge tests run the built program"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VUROVAZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUROVAZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VUROVAZ_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VUROVAZ_TSAN 1
#endif
#endif

namespace vurovaz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kRunTimeout = 120s;  // far beyond any run here, even on a sanitizer build

struct ChildRun {
  int status = -1;  // exit status, -1 when it did not exit
  int signal = 0;   // the signal that ended it, 0 when it exited
  bool timedOut = false;
  std::string err;
};

struct RunOptions {
  std::string program = VUROVAZ_EXE;
  std::function<void()> inChild{};  // before exec: limits, identity
  // SIGINT this long after the start. The child is stopped first (SIGSTOP, every thread at rest
  // and no call half done), atInterrupt looks at it, then SIGINT comes and SIGCONT: the moment
  // of the press is exact, whatever the scheduling.
  std::optional<std::chrono::microseconds> interruptAfter{};
  std::function<void()> atInterrupt{};
};

// Runs the program with args in a child process, its standard error captured, and waits at most
// kRunTimeout for it (then kills it).
ChildRun runProgram(const std::vector<std::string>& args, const RunOptions& options = {}) {
  test::TempDir capture;
  const fs::path errPath = capture / "err";
  std::vector<char*> argv;
  std::string program = options.program;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (err < 0 || in < 0 || dup2(err, STDERR_FILENO) < 0 || dup2(err, STDOUT_FILENO) < 0 ||
        dup2(in, STDIN_FILENO) < 0)
      _exit(120);
    // Only the three standard descriptors, as from a shell, so a descriptor limit means the same
    // on every build.
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
    unsetenv("VUROVAZ_GAME_DIR");
    if (options.inChild) options.inChild();
    execv(argv[0], argv.data());
    _exit(121);
  }
  ChildRun run;
  bool interrupted = !options.interruptAfter;
  int raw = 0;
  for (;;) {
    const pid_t done = waitpid(child, &raw, WNOHANG);
    if (done == child) break;
    const auto now = Clock::now();
    if (!interrupted && now - start >= *options.interruptAfter) {
      interrupted = true;
      kill(child, SIGSTOP);
      pid_t stopped = 0;
      while ((stopped = waitpid(child, &raw, WNOHANG | WUNTRACED)) == 0 && Clock::now() - start < kRunTimeout)
        std::this_thread::sleep_for(20us);
      if (stopped == child && !WIFSTOPPED(raw)) break;  // it had ended already
      if (options.atInterrupt) options.atInterrupt();
      kill(child, SIGINT);
      kill(child, SIGCONT);
      continue;
    }
    if (now - start > kRunTimeout) {
      kill(child, SIGKILL);
      waitpid(child, &raw, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(interrupted ? 1ms : 20us);
  }
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) run.signal = WTERMSIG(raw);
  run.err = test::readFileBytes(errPath);
  return run;
}

std::vector<std::string> convertArgs(const fs::path& game, const fs::path& out,
                                     std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"convert", "--game", game.string(), "--out", out.string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void setLimit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  if (setrlimit(resource, &limit) != 0) _exit(122);
}

// The databases of one folder, as bytes; empty when missing.
struct Databases {
  std::string images, scenario;
  friend bool operator==(const Databases&, const Databases&) = default;
};
Databases databasesIn(const fs::path& out) {
  return {test::readFileBytes(out / "qlrimg.pdb"), test::readFileBytes(out / "qlrscn.pdb")};
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A game folder and what the program writes from it undisturbed.
class SystemEdge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = new test::TempDir;
    ASSERT_TRUE(gamewriter::writeSampleGame(game_->path()));
    test::TempDir out;
    const auto start = Clock::now();
    const ChildRun run = runProgram(convertArgs(game_->path(), out.path()));
    runTime_ = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    ASSERT_EQ(run.status, 0) << run.err;
    reference_ = new Databases(databasesIn(out.path()));
  }
  static void TearDownTestSuite() {
    delete game_;
    delete reference_;
  }
  static const fs::path& game() { return game_->path(); }
  static const Databases& reference() { return *reference_; }

  // How long an undisturbed run takes on this build and machine.
  static std::chrono::microseconds runTime() { return runTime_; }

  static inline test::TempDir* game_ = nullptr;
  static inline std::chrono::microseconds runTime_{};
  static inline Databases* reference_ = nullptr;
};

// A copy of the sample game whose file at relative is replaced by plant.
void copyGame(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST_F(SystemEdge, FilesThatAreNoRegularFilesAreRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    const char* relative;  // in the game folder
    int status;            // an image archive that cannot be read is an error, though the others still go in
    bool imagesWritten, scenarioWritten;
  };
  const Case cases[] = {
      {"a FIFO as an image archive", "Image/Back_c.pcd", 1, true, true},
      {"a FIFO as the script archive", "system/text_data.wbc", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir g, out;
    copyGame(game(), g.path());
    fs::remove(g / c.relative);
    ASSERT_EQ(mkfifo((g / c.relative).c_str(), 0600), 0);
    const ChildRun run = runProgram(convertArgs(g.path(), out.path()));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.relative + std::string(" is not a regular file")), std::string::npos) << run.err;
    EXPECT_EQ(fs::exists(out / "qlrimg.pdb"), c.imagesWritten);
    EXPECT_EQ(fs::exists(out / "qlrscn.pdb"), c.scenarioWritten);
  }
}

// A database given on the command line that is a FIFO is refused, not waited on.
TEST_F(SystemEdge, ADatabaseArgumentThatIsAFifoIsRefused) {
  test::TempDir dir;
  const fs::path fifo = dir / "qlrimg.pdb";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> commands[] = {
      {"inspect", fifo.string()},
      {"dump-scenario", fifo.string()},
      {"preview", fifo.string(), "--out", (dir / "previews").string()},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const ChildRun run = runProgram(args);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("qlrimg.pdb: is not a regular file"), std::string::npos) << run.err;
  }
}

// What other processes leave or plant in the output folder: nothing is written through it,
// nothing stands in the way, and the leftovers of our own killed writers go.
TEST_F(SystemEdge, PlantedNamesAndLeftoversInTheOutputFolder) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& out, const fs::path& outside)> plant;
    int status;
    std::vector<std::string> namesAfter;  // the output folder afterwards
  };
  const Case cases[] = {
      {"a FIFO at the old temporary name",
       [](const fs::path& out, const fs::path&) {
         ASSERT_EQ(mkfifo((out / "qlrscn.pdb.tmp0").c_str(), 0600), 0);
       },
       0,
       {"qlrimg.pdb", "qlrscn.pdb", "qlrscn.pdb.tmp0"}},
      {"a dangling link at the old temporary name, pointing outside",
       [](const fs::path& out, const fs::path& outside) {
         fs::create_symlink(outside / "stolen", out / "qlrimg.pdb.tmp0");
       },
       0,
       {"qlrimg.pdb", "qlrimg.pdb.tmp0", "qlrscn.pdb"}},
      {"a link in the database's place",
       [](const fs::path& out, const fs::path& outside) {
         fs::create_symlink(outside / "stolen", out / "qlrimg.pdb");
       },
       1,
       {"qlrimg.pdb"}},
      {"1,000 leftovers of killed writers and 1,000 old-style temporary files",
       [](const fs::path& out, const fs::path&) {
         for (int i = 0; i < 1000; ++i) {
           std::string letters = "ZZZZZZZZZZZZ";
           for (int k = 0, v = i; k < 3; ++k, v /= 10) letters[k] = char('0' + v % 10);
           std::ofstream(out / ("qlrimg.pdb." + letters + ".tmp")) << "killed writer's";
           std::ofstream(out / ("qlrscn.pdb." + letters + ".tmp")) << "killed writer's";
         }
         for (int i = 0; i < 1000; ++i) std::ofstream(out / ("qlrimg.pdb.tmp" + std::to_string(i))) << "old";
       },
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir out, outside;
    c.plant(out.path(), outside.path());
    const ChildRun run = runProgram(convertArgs(game(), out.path()));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(fs::is_empty(outside.path())) << "nothing is written outside the output folder";
    if (c.status == 0) {
      EXPECT_TRUE(test::readFileBytes(out / "qlrscn.pdb") == reference().scenario)
          << "qlrscn.pdb as without the plant";
      EXPECT_TRUE(test::readFileBytes(out / "qlrimg.pdb") == reference().images)
          << "qlrimg.pdb as without the plant";
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "qlrimg.pdb")));
    } else {
      EXPECT_TRUE(fs::is_symlink(out / "qlrimg.pdb")) << "the link is left as it was";
      EXPECT_FALSE(fs::exists(out / "qlrscn.pdb")) << "the refused link is found before any work";
      EXPECT_NE(run.err.find("qlrimg.pdb: is not a regular file"), std::string::npos) << run.err;
    }
    if (!c.namesAfter.empty()) {
      EXPECT_EQ(namesIn(out.path()), c.namesAfter);
    } else {
      const auto names = namesIn(out.path());
      EXPECT_EQ(std::count_if(names.begin(), names.end(),
                              [](const std::string& n) { return n.ends_with(".tmp") && n.size() == 27; }),
                0)
          << "the killed writers' files are gone";
      EXPECT_EQ(names.size(), 1002u) << "the old-style files are not ours to judge";
    }
  }
}

// Every command writes through the one safe writer: a replaced file keeps its permission bits,
// and nothing is written through a link, into a FIFO or over a file the command reads.
TEST_F(SystemEdge, EveryCommandWritesOnlyWhereItMay) {
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(const fs::path& dir)> args;
    std::function<void(const fs::path& dir, const fs::path& outside)> plant;
    int status;
    const char* message;  // in the messages, when given
    std::function<void(const fs::path& dir, const fs::path& outside)> after;
  };
  const auto modeOf = [](const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 07777u;
  };
  const auto makeSample = [](const fs::path& dir) {
    return std::vector<std::string>{"make-sample", (dir / "game").string(), "--force"};
  };
  const auto convertInto = [](const fs::path& dir) { return convertArgs(dir / "game", dir / "out"); };
  const auto withGame = [](const fs::path& dir) { copyGame(game(), dir / "game"); };
  const auto planted = [](const char* relative, std::function<void(const fs::path&)> plant) {
    return [=](const fs::path& dir, const fs::path&) {
      fs::create_directories((dir / "game" / relative).parent_path());
      plant(dir / "game" / relative);
    };
  };
  const Case cases[] = {
      {"convert keeps a 0600 database 0600", convertInto,
       [&](const fs::path& dir, const fs::path&) {
         withGame(dir);
         fs::create_directory(dir / "out");
         std::ofstream(dir / "out" / "qlrimg.pdb") << "old";
         chmod((dir / "out" / "qlrimg.pdb").c_str(), 0600);
       },
       0, nullptr,
       [&](const fs::path& dir, const fs::path&) {
         EXPECT_EQ(modeOf(dir / "out" / "qlrimg.pdb"), 0600u);
         EXPECT_TRUE(test::readFileBytes(dir / "out" / "qlrimg.pdb") == reference().images);
       }},
      {"convert does not write a database over the game's own archive", convertInto,
       [&](const fs::path& dir, const fs::path&) {
         withGame(dir);
         fs::create_directory(dir / "out");
         fs::create_hard_link(dir / "game" / "Image" / "Back_c.pcd", dir / "out" / "qlrimg.pdb");
       },
       1, "qlrimg.pdb: is a file this command reads",
       [&](const fs::path& dir, const fs::path&) {
         EXPECT_TRUE(test::readFileBytes(dir / "game" / "Image" / "Back_c.pcd") ==
                     test::readFileBytes(game() / "Image" / "Back_c.pcd"));
       }},
      {"make-sample --force keeps a 0600 archive 0600", makeSample,
       planted("Image/Back_c.pcd",
               [](const fs::path& p) {
                 std::ofstream(p) << "old";
                 chmod(p.c_str(), 0600);
               }),
       0, nullptr,
       [&](const fs::path& dir, const fs::path&) {
         EXPECT_EQ(modeOf(dir / "game" / "Image" / "Back_c.pcd"), 0600u);
         EXPECT_TRUE(test::readFileBytes(dir / "game" / "Image" / "Back_c.pcd") ==
                     test::readFileBytes(game() / "Image" / "Back_c.pcd"));
       }},
      {"make-sample --force does not write through a link to a file", makeSample,
       [](const fs::path& dir, const fs::path& outside) {
         std::ofstream(outside / "kept") << "kept";
         fs::create_directories(dir / "game" / "Image");
         fs::create_symlink(outside / "kept", dir / "game" / "Image" / "Back_c.pcd");
       },
       1, "Image/Back_c.pcd: is not a regular file",
       [](const fs::path&, const fs::path& outside) {
         EXPECT_EQ(test::readFileBytes(outside / "kept"), "kept");
       }},
      {"make-sample --force does not write through a link to a folder", makeSample,
       [](const fs::path& dir, const fs::path& outside) {
         fs::create_directories(dir / "game");
         fs::create_directory_symlink(outside, dir / "game" / "system");
       },
       1, "system is not a folder",
       [](const fs::path&, const fs::path& outside) { EXPECT_TRUE(fs::is_empty(outside)); }},
      {"make-sample --force does not open a FIFO", makeSample,
       planted("system/text_data.wbc", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }), 1,
       "system/text_data.wbc: is not a regular file",
       [](const fs::path& dir, const fs::path&) {
         EXPECT_EQ(fs::symlink_status(dir / "game" / "system" / "text_data.wbc").type(), fs::file_type::fifo);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir, outside;
    c.plant(dir.path(), outside.path());
    const ChildRun run = runProgram(c.args(dir.path()));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.message) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    c.after(dir.path(), outside.path());
  }
}

// The largest sample game is drawn and written a few pictures at a time: it is made in an
// address space far smaller than its pictures (about 2 GB of pixels).
TEST_F(SystemEdge, TheLargestSampleGameIsMadeInBoundedMemory) {
#if defined(VUROVAZ_ASAN) || defined(VUROVAZ_TSAN)
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space at start";
#endif
  test::TempDir dir;
  const ChildRun run =
      runProgram({"make-sample", (dir / "game").string(), "--pictures", "2047", "--scripts", "1023"},
                 {.inChild = [] { setLimit(RLIMIT_AS, rlim_t(400) << 20); }});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GT(fs::file_size(dir / "game" / "Image" / "Chr_c.pcd"),
            fs::file_size(game() / "Image" / "Chr_c.pcd"));
}

// A listing that does not reach standard output is a failure with the system's reason, for every
// command that prints one; a reader that stops early (a broken pipe) ends it quietly.
TEST_F(SystemEdge, AListingThatCannotReachStandardOutputIsAFailure) {
  test::TempDir dir;
  ASSERT_TRUE(writeFile((dir / "qlrimg.pdb").string(),
                        ByteSpan(reinterpret_cast<const std::uint8_t*>(reference().images.data()),
                                 reference().images.size()))
                  .ok());
  ASSERT_TRUE(writeFile((dir / "qlrscn.pdb").string(),
                        ByteSpan(reinterpret_cast<const std::uint8_t*>(reference().scenario.data()),
                                 reference().scenario.size()))
                  .ok());
  const std::string images = (dir / "qlrimg.pdb").string(), scenario = (dir / "qlrscn.pdb").string();
  const std::vector<std::string> commands[] = {
      {"inspect", images},
      {"inspect", "--json", images},
      {"dump-scenario", scenario},
      {"catalog", "--game", game().string()},
      {"check", images, scenario},
      {"help"},
      {"--version"},
  };
  struct Output {
    const char* what;
    std::function<void()> inChild;
    const char* message;  // null: no message, a quiet end
  };
  const auto stdoutTo = [](const char* path) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(124);
  };
  const auto brokenPipe = [](bool ignored) {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(124);
    close(ends[0]);
    close(ends[1]);
    if (ignored) signal(SIGPIPE, SIG_IGN);
  };
  const Output outputs[] = {
      {"a full device", [&] { stdoutTo("/dev/full"); },
       "cannot write to standard output: No space left on device"},
      {"closed", [] { close(STDOUT_FILENO); }, "cannot write to standard output: Bad file descriptor"},
      {"a pipe nobody reads", [&] { brokenPipe(false); }, nullptr},
      {"a pipe nobody reads, SIGPIPE ignored", [&] { brokenPipe(true); }, nullptr},
  };
  for (const auto& args : commands) {
    // The command's own verdict, its listing read in full.
    const int verdict = runProgram(args).status;
    for (const Output& output : outputs) {
      SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()) + " to " + output.what);
      const ChildRun run = runProgram(args, {.inChild = output.inChild});
      ASSERT_FALSE(run.timedOut);
      if (output.message) {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(output.message), std::string::npos) << run.err;
      } else {
        EXPECT_TRUE(run.signal == SIGPIPE || run.status == verdict)
            << run.status << " " << run.signal << run.err;
        EXPECT_EQ(run.err.find("standard output"), std::string::npos) << run.err;
      }
    }
  }
}

// Memory that runs short ends a command with "not enough memory" and status 1, never an abort; a
// file larger than any database of its record count is refused before it is read.
TEST_F(SystemEdge, MemoryThatRunsShortIsAFailureWithAMessage) {
#if defined(VUROVAZ_ASAN) || defined(VUROVAZ_TSAN)
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space at start";
#endif
  test::TempDir dir;
  // 60 records of 1,000,000 bytes: a database too large for the limit, yet a database.
  PalmDatabasePtr large = makeDatabase();
  ASSERT_EQ(large->setHeader("large", "aIMG", "pQLR"), 0);
  const std::vector<std::uint8_t> record(1000000, 0x5A);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(large->appendRecord(record), 0);
  ASSERT_TRUE(large->writeTo((dir / "large.pdb").string()).ok());
  // The sample's image database made 3 GB long, sparse: more than its records can be.
  ASSERT_TRUE(writeFile((dir / "sparse.pdb").string(),
                        ByteSpan(reinterpret_cast<const std::uint8_t*>(reference().images.data()),
                                 reference().images.size()))
                  .ok());
  ASSERT_EQ(truncate((dir / "sparse.pdb").c_str(), off_t(3) << 30), 0);
  ASSERT_TRUE(writeFile((dir / "qlrscn.pdb").string(),
                        ByteSpan(reinterpret_cast<const std::uint8_t*>(reference().scenario.data()),
                                 reference().scenario.size()))
                  .ok());
  const std::string largeDb = (dir / "large.pdb").string(), sparse = (dir / "sparse.pdb").string();
  struct Case {
    std::vector<std::string> args;
    rlim_t megabytes;
    const char* message;
    const char* locale = "C";
  };
  const Case cases[] = {
      {{"inspect", largeDb}, 40, "not enough memory"},
      {{"check", largeDb, (dir / "qlrscn.pdb").string()}, 40, "not enough memory"},
      {{"make-sample", (dir / "game").string(), "--pictures", "2047"}, 40, "not enough memory"},
      {{"make-sample", (dir / "game-ja").string(), "--pictures", "2047"},
       40,
       "メモリが足りません",
       "ja_JP.UTF-8"},
      {{"inspect", sparse}, 100, "sparse.pdb: not a database: 3221225472 bytes, more than any of"},
      {{"check", sparse, (dir / "qlrscn.pdb").string()}, 100, "sparse.pdb: not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ChildRun run = runProgram(c.args, {.inChild = [&] {
                                      setenv("LC_ALL", c.locale, 1);
                                      setLimit(RLIMIT_AS, c.megabytes << 20);
                                    }});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    if (c.message) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
}

// Limits on memory, processes and descriptors: the program never aborts; it finishes, falls
// back to fewer workers, or reports what ran short, and what it writes is whole and unchanged.
TEST_F(SystemEdge, LimitsEndInAFinishedRunOrAReportedShortage) {
  struct Case {
    const char* what;
    int resource;
    rlim_t limit;
    std::vector<std::string> options;
    std::vector<int> statuses;  // acceptable exit statuses
    const char* reason;         // in the messages when the status is 1
    bool asAnotherUser;         // the process limit does not bind root
  };
  const Case cases[] = {
      {"64 workers in 300 MB", RLIMIT_AS, 300u << 20, {"--jobs", "64"}, {0}, nullptr, false},
      {"4 workers in 50 MB", RLIMIT_AS, 50u << 20, {"--jobs", "4"}, {0, 1}, "not enough memory", false},
      {"1 worker in 20 MB", RLIMIT_AS, 20u << 20, {"--jobs", "1"}, {0, 1}, "not enough memory", false},
      {"the default workers in 100 MB", RLIMIT_AS, 100u << 20, {}, {0, 1}, "not enough memory", false},
      {"no thread beside the main one", RLIMIT_NPROC, 1, {}, {1}, "cannot start the conversion", true},
      {"no thread for the workers", RLIMIT_NPROC, 2, {"--jobs", "4"}, {0}, nullptr, true},
      {"4 descriptors", RLIMIT_NOFILE, 4, {}, {1}, "Too many open files", false},
      {"5 descriptors", RLIMIT_NOFILE, 5, {}, {0, 1}, "Too many open files", false},
      {"8 descriptors", RLIMIT_NOFILE, 8, {}, {0, 1}, "Too many open files", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(VUROVAZ_ASAN) || defined(VUROVAZ_TSAN)
    if (c.resource == RLIMIT_AS) {
      // The sanitizers reserve terabytes of address space for their shadow memory at start.
      std::printf("skipped under a sanitizer (it needs the address space): %s\n", c.what);
      continue;
    }
#endif
#if defined(VUROVAZ_ASAN)
    if (c.resource == RLIMIT_NOFILE) {
      // UBSan's type check probes memory through a pipe of its own, and reports every virtual
      // call as a bad object once no descriptor is left.
      std::printf("skipped under the sanitizer build (it needs descriptors): %s\n", c.what);
      continue;
    }
#endif
    test::TempDir out;
    const bool switchUser = c.asAnotherUser && geteuid() == 0;
    // The other user runs a copy of the program, since the build may lie in a folder only root
    // can enter (a checkout under /root).
    test::TempDir programCopy;
    std::string program = VUROVAZ_EXE;
    if (switchUser) {
      fs::permissions(out.path(), fs::perms::all);
      fs::permissions(game(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
      fs::permissions(programCopy.path(), fs::perms::others_read | fs::perms::others_exec,
                      fs::perm_options::add);
      const fs::path copy = programCopy / "vurovaz";
      fs::copy_file(VUROVAZ_EXE, copy);
      fs::permissions(copy, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
      program = copy.string();
    }
    const ChildRun run =
        runProgram(convertArgs(game(), out.path(), c.options),
                   {.program = program, .inChild = [&] {
                      if (switchUser && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(123);
#if defined(VUROVAZ_ASAN)
                      // The leak check at exit runs on a thread of its own.
                      if (c.resource == RLIMIT_NPROC) setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
#if defined(VUROVAZ_TSAN)
                      // ThreadSanitizer runs a thread of its own from the start.
                      setLimit(c.resource, c.resource == RLIMIT_NPROC ? c.limit + 1 : c.limit);
#else
                                      setLimit(c.resource, c.limit);
#endif
                    }});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << "no abort: " << run.err;
    EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), run.status), c.statuses.end())
        << "status " << run.status << ": " << run.err;
    if (run.status == 1 && c.reason) {
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
    if (run.err.find("Too many open files") != std::string::npos) {
      EXPECT_NE(run.status, 0) << "a shortage never ends in success: " << run.err;
    }
    // A database is the same as without the limit, or not there at all.
    const Databases written = databasesIn(out.path());
    if (!written.images.empty()) {
      EXPECT_TRUE(written.images == reference().images) << "qlrimg.pdb differs";
    }
    if (!written.scenario.empty()) {
      EXPECT_TRUE(written.scenario == reference().scenario) << "qlrscn.pdb differs";
    }
    if (run.status == 0) {
      EXPECT_TRUE(written == reference()) << "both databases are written";
    }
    for (const auto& name : namesIn(out.path()))
      EXPECT_TRUE(name == "qlrimg.pdb" || name == "qlrscn.pdb") << name;
  }
}

// Few descriptors on a many-processor run: the workers become fewer, with a warning, as with too
// little memory, and the databases are the same.
TEST_F(SystemEdge, FewDescriptorsMakeFewerWorkers) {
#if defined(VUROVAZ_ASAN)
  GTEST_SKIP() << "UBSan's type check needs descriptors of its own";
#endif
  const rlim_t limits[] = {8, 10, 12, 16};
  unsigned before = 1;
  for (const rlim_t descriptors : limits) {
    SCOPED_TRACE(std::to_string(descriptors) + " descriptors");
    test::TempDir out;
    const ChildRun run = runProgram(convertArgs(game(), out.path(), {"--jobs", "15"}),
                                    {.inChild = [&] { setLimit(RLIMIT_NOFILE, descriptors); }});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(databasesIn(out.path()) == reference());
    EXPECT_EQ(run.err.find("Too many open files"), std::string::npos) << run.err;
    const std::string warning =
        "not enough file descriptors for more workers: the pictures are converted by ";
    const std::size_t at = run.err.find(warning);
    ASSERT_NE(at, std::string::npos) << run.err;
    const unsigned workers = static_cast<unsigned>(std::stoul(run.err.substr(at + warning.size())));
    // Three standard descriptors and the output folder's are open; four are kept for the write.
    EXPECT_LE(workers, std::max<rlim_t>(descriptors - 8, 1));
    EXPECT_GE(workers, before) << "more descriptors, no fewer workers";
    before = workers;
  }
}

// A scenario archive from which no script would reach the database is damaged: the run fails
// with the reason, and a good qlrscn.pdb already in the folder stays; the pictures still go in.
TEST_F(SystemEdge, AScenarioArchiveWithoutScriptsKeepsTheDatabaseThere) {
  const auto sample = gamewriter::sampleGame();
  gamewriter::ScenarioDataLayout atItsEnd = gamewriter::layoutScripts(sample.scripts);
  atItsEnd.rows.clear();  // the index offset then points at its own field at the end
  gamewriter::ScenarioDataLayout padded = gamewriter::layoutScripts(sample.scripts);
  padded.rows.clear();
  padded.padding = {0, 0, 0};  // up to 3 bytes are no row either
  struct Case {
    const char* what;
    gamewriter::ScenarioDataLayout layout;
  };
  const Case cases[] = {{"the index offset at the end", atItsEnd},
                        {"the index offset 3 bytes before it", padded}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir g, out;
    copyGame(game(), g.path());
    ASSERT_TRUE(gamewriter::writeScenarioArchiveFile(g.path(), gamewriter::scenarioArchive(c.layout)));
    ASSERT_TRUE(writeFile((out / "qlrscn.pdb").string(),
                          ByteSpan(reinterpret_cast<const std::uint8_t*>(reference().scenario.data()),
                                   reference().scenario.size()))
                    .ok());
    const ChildRun run = runProgram(convertArgs(g.path(), out.path()));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("system/text_data.wbc: the archive is damaged (n = 0: the index lists no script)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(databasesIn(out.path()) == reference()) << "the earlier qlrscn.pdb stays, the pictures go in";
  }
}

// Two conversions of different games into one folder, started together, many times: each run
// reports success truthfully, and the folder always holds one run's pair, never one database of
// each.
TEST_F(SystemEdge, TwoConversionsIntoOneFolderLeaveOneRunsPair) {
  test::TempDir other, otherOut;
  ASSERT_TRUE(
      gamewriter::writeSampleGame(other.path(), gamewriter::SampleGameOptions{.pictures = 40, .scripts = 9}));
  ASSERT_EQ(runProgram(convertArgs(other.path(), otherOut.path())).status, 0);
  const Databases second = databasesIn(otherOut.path());
  ASSERT_NE(second.images, reference().images);
  ASSERT_NE(second.scenario, reference().scenario);

  constexpr int kRounds = 20;
  int waited = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::TempDir out;
    ChildRun runs[2];
    std::thread a([&] { runs[0] = runProgram(convertArgs(game(), out.path(), {"--jobs", "2"})); });
    std::thread b([&] { runs[1] = runProgram(convertArgs(other.path(), out.path(), {"--jobs", "2"})); });
    a.join();
    b.join();
    bool turns = false;
    for (const ChildRun& run : runs) {
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.status, 0) << "both take their turn at the folder: " << run.err;
      turns = turns || run.err.find("another conversion is writing the databases in") != std::string::npos;
    }
    waited += turns;
    const Databases now = databasesIn(out.path());
    EXPECT_TRUE(now == reference() || now == second) << "one run's pair";
    EXPECT_EQ(namesIn(out.path()), (std::vector<std::string>{"qlrimg.pdb", "qlrscn.pdb"}));
  }
  std::printf("a run waited for the other in %d of %d rounds\n", waited, kRounds);
}

// A run whose output folder another writer holds waits for it, says so, and writes its pair when
// the folder is free; Ctrl+C while it waits cancels it without a write.
TEST_F(SystemEdge, ARunWaitsForTheOutputFolderAndCanBeCancelledWhileItWaits) {
  struct Case {
    const char* what;
    std::optional<std::chrono::microseconds> interruptAfter;
    int status;
    bool written;
  };
  const Case cases[] = {
      {"the other writer lets go after 300 ms", std::nullopt, 0, true},
      {"Ctrl+C after 300 ms of waiting", std::chrono::microseconds(300000), 130, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir out;
    const int folder = open(out.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    ChildRun run;
    std::thread converting(
        [&] { run = runProgram(convertArgs(game(), out.path()), {.interruptAfter = c.interruptAfter}); });
    if (!c.interruptAfter)
      std::this_thread::sleep_for(300ms);
    else
      converting.join();
    close(folder);  // the other writer is gone
    if (converting.joinable()) converting.join();
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find("vurovaz: note: another conversion is writing the databases in " +
                           out.path().string() + "; waiting for it to finish"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(databasesIn(out.path()) == reference(), c.written);
    if (!c.written) {
      EXPECT_TRUE(fs::is_empty(out.path()));
    }
  }
}

// Ctrl+C at a sweep of moments from the start (25 moments over the first half of an undisturbed
// run, on the default build about its first 12 ms): a cancelled run leaves every database that
// was not yet in place when the press came untouched, and the press is never lost.
TEST_F(SystemEdge, CtrlCAtTheFirstMomentsKeepsTheEarlierDatabases) {
  const std::string earlier = "an earlier database";
  int cancelled = 0;
  for (int step = 0; step <= 24; ++step) {
    const auto delay = runTime() * step / 48;
    SCOPED_TRACE("SIGINT after " + std::to_string(delay.count()) + " us");
    test::TempDir out;
    std::ofstream(out / "qlrimg.pdb") << earlier;
    std::ofstream(out / "qlrscn.pdb") << earlier;
    // Which databases were in place at the moment of the press (the rename brings a new
    // inode), looked at while the program stands still.
    struct stat before[2]{};
    bool seen = false;
    const ChildRun run = runProgram(convertArgs(game(), out.path()),
                                    {.interruptAfter = delay, .atInterrupt = [&] {
                                       seen = stat((out / "qlrimg.pdb").c_str(), &before[0]) == 0 &&
                                              stat((out / "qlrscn.pdb").c_str(), &before[1]) == 0;
                                     }});
    ASSERT_FALSE(run.timedOut);
    if (!seen) {
      EXPECT_EQ(run.status, 0) << "the run was over before the press: " << run.err;
      continue;
    }
    const Databases now = databasesIn(out.path());
    if (run.signal == SIGINT) {
      // The press came before the program took Ctrl+C over, and nothing had been written; or
      // after a finished run gave it back, its summary printed, and both databases are new.
      const bool untouched = now == (Databases{earlier, earlier});
      const bool finished = now == reference() && run.err.find("wrote ") != std::string::npos;
      EXPECT_TRUE(untouched || finished) << run.err;
      continue;
    }
    ASSERT_TRUE(run.status == 130 || run.status == 0) << run.status << ": " << run.err;
    if (run.status == 0) continue;  // the run was over before the press
    ++cancelled;
    const std::pair<const char*, const std::string*> files[] = {{"qlrimg.pdb", &reference().images},
                                                                {"qlrscn.pdb", &reference().scenario}};
    for (int i = 0; i < 2; ++i) {
      const std::string bytes = test::readFileBytes(out / files[i].first);
      struct stat after {};
      ASSERT_EQ(stat((out / files[i].first).c_str(), &after), 0);
      if (bytes == earlier) continue;
      EXPECT_TRUE(bytes == *files[i].second) << files[i].first << " is whole";
      EXPECT_EQ(after.st_ino, before[i].st_ino) << files[i].first << " was written after the press";
    }
  }
  EXPECT_GT(cancelled, 0) << "no run was cancelled by the press";
}

// Names and texts of game data with control characters (an ESC sequence that would clear the
// screen, a title-setting sequence, CR, LF and TAB) reach the terminal as visible escapes, and
// every catalog row stays one line.
TEST_F(SystemEdge, ControlCharactersInGameTextAreShownAsEscapes) {
  gamewriter::SampleGame sample = gamewriter::sampleGame();
  std::size_t catalogued = 0;
  for (auto& p : sample.pictures) catalogued += p.catalogued;
  for (auto& p : sample.pictures) {
    if (p.archive != "Back_c") continue;
    p.stored.firstName = "\x1b[2Jevil\tname";
    p.stored.secondName = "a\r\nb";
    break;
  }
  test::TempDir g, out;
  ASSERT_TRUE(gamewriter::writeSampleGame(g.path(), sample));
  const gamewriter::ScenarioScript scripts[] = {
      {1, gamewriter::ScriptSource().op(5).byte(0).list({"\x1b]0;title\x07", "x\ty"}).bytes()}};
  ASSERT_TRUE(gamewriter::writeScenarioArchiveFile(g.path(), gamewriter::scenarioArchive(scripts)));

  const ChildRun convert = runProgram(convertArgs(g.path(), out.path()));
  const ChildRun catalog = runProgram({"catalog", "--game", g.path().string()});
  ASSERT_FALSE(convert.timedOut || catalog.timedOut);
  EXPECT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(catalog.status, 0) << catalog.err;
  for (const ChildRun* run : {&convert, &catalog}) {
    for (const char c : {'\x1b', '\x07', '\r', '\t'}) {
      if (c == '\t' && run == &catalog) continue;  // the catalog's own column separator
      EXPECT_EQ(run->err.find(c), std::string::npos) << int(c) << " in: " << run->err;
    }
  }
  EXPECT_NE(convert.err.find("\\x1b]0;title\\x07/x\\x09y"), std::string::npos) << convert.err;
  EXPECT_NE(catalog.err.find("\\x1b[2Jevil\\x09name/a\\x0d\\x0ab"), std::string::npos) << catalog.err;
  EXPECT_EQ(catalog.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(std::count(catalog.err.begin(), catalog.err.end(), '\n'), std::ptrdiff_t(catalogued + 1))
      << "a header and one line per picture";
}

}  // namespace
}  // namespace vurovaz

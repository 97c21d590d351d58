// Pictures converted on several workers against the same run on the job's thread alone: the
// same databases, and the same panel calls in the same order, all from the thread that runs the
// conversion, whatever the number of workers, through cancellation, failures and warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "gamewriter/image_archive_writer.h"
#include "gamewriter/scenario_archive_writer.h"
#include "image/catalog.h"
#include "image/convert_images.h"
#include "image/picture_pool.h"
#include "job/conversion_job.h"
#include "job/job_steps.h"
#include "jobapi/job_context.h"
#include "support/cp932.h"
#include "support/generators.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;
using gamewriter::ImageArchivePicture;
using test::sj;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kWorkerCounts[] = {2, 3, 64};  // 64: more workers than pictures
// Each code becomes one instance of ParallelConversion, named by its decimal value, so 0x90 runs
// as mode144.
constexpr ModeCode kModes[] = {0x00, 0x10, 0x20, 0x80, 0x90};

// A file that cannot be opened gives empty bytes, just as an empty file does. That is why the
// callers also record whether the file exists.
Bytes readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Records the calls like RecordingPanel and fails the test when one comes from another thread
// than the conversion's.
class OneThreadPanel : public test::RecordingPanel {
 public:
  void setStatusText(std::string_view text) override {
    check();
    RecordingPanel::setStatusText(text);
  }
  void showMessage(std::string_view text) override {
    check();
    RecordingPanel::showMessage(text);
  }
  void showProgress(int bar, std::string_view text) override {
    check();
    RecordingPanel::showProgress(bar, text);
  }
  void showWarning(std::string_view text, std::string_view title) override {
    check();
    RecordingPanel::showWarning(text, title);
  }
  // The default id stands for "no call yet". The first panel call replaces it with its own
  // thread's id.
  std::atomic<std::thread::id> owner{};

 private:
  // The exchange succeeds only for the first call, which makes its thread the owner. On later
  // calls it fails and loads the owner into expected, which must then equal the calling thread. So
  // this proves that one thread makes the calls, not which thread that is.
  void check() {
    std::thread::id expected{};
    if (!owner.compare_exchange_strong(expected, std::this_thread::get_id())) {
      EXPECT_EQ(expected, std::this_thread::get_id()) << "a panel call from another thread";
    }
  }
};

// The right and bottom edges are exclusive: 250, 30, 550, 600 makes a pattern 300 wide and 570
// high. The seed varies the pattern from picture to picture.
ImageArchivePicture picture(std::string first, int left, int top, int right, int bottom, std::uint8_t seed) {
  ImageArchivePicture p;
  p.firstName = std::move(first);
  p.secondName = "a";
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  p.pixels = gamewriter::testPattern(right - left, bottom - top, seed);
  return p;
}

// Every byte random: at 320 x 320, 8 bits its record passes 64K.
ImageArchivePicture noise(std::string first, std::uint32_t seed) {
  ImageArchivePicture p = picture(std::move(first), 0, 0, 800, 600, 0);
  test::Lcg lcg(seed);
  // Takes bits 23 to 30 of each number, because the low bits of a linear congruential generator
  // repeat after short periods and would let the record compress. 320 x 320 bytes are 102400, well
  // past 65536, so the record has to stay nearly incompressible to pass the limit.
  for (auto& byte : p.pixels) byte = std::uint8_t(lcg.next() >> 23);
  return p;
}

// A small game: pictures of every archive kind, on and off the stage, with and without
// transparency, and scripts that name some of them.
void writeGame(const fs::path& folder) {
  // The second background starts at -100 and so hangs over the left edge, and among the characters
  // one reaches down to 640, below the 600 lines of the backgrounds.
  const std::vector<ImageArchivePicture> back = {picture(sj("背景"), 0, 0, 800, 600, 1),
                                                 picture(sj("背景"), -100, 0, 700, 600, 2)};
  const std::vector<ImageArchivePicture> events = {picture(sj("イベント"), 80, 60, 720, 540, 3)};
  const std::vector<ImageArchivePicture> characters = {picture(sj("祐美・制服"), 250, 30, 550, 600, 4),
                                                       picture(sj("晶・私服"), 460, 60, 760, 640, 5),
                                                       picture(sj("礼・制服"), -100, 40, 220, 600, 6)};
  const std::vector<ImageArchivePicture> system = {picture(sj("アイコン"), 20, 484, 116, 580, 7)};
  // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper, not
  // the test that called it.
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(folder, "Back_c", gamewriter::imageArchive(back).bytes));
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(folder, "Event_c", gamewriter::imageArchive(events).bytes));
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(folder, "Chr_c", gamewriter::imageArchive(characters).bytes));
  ASSERT_TRUE(gamewriter::writeImageArchiveFile(folder, "sys_c", gamewriter::imageArchive(system).bytes));
  const gamewriter::ScenarioScript scripts[] = {
      {1, gamewriter::ScriptSource().op(5).byte(0).list({sj("背景"), "a"}).op(1).bytes()},
      {2, gamewriter::ScriptSource().op(5).byte(1).list({sj("祐美"), sj("制服"), "a"}).bytes()},
  };
  ASSERT_TRUE(gamewriter::writeScenarioArchiveFile(folder, gamewriter::scenarioArchive(scripts)));
}

// Holds all that a run leaves behind, read into memory because the output folder is a local of
// runJob and goes with it. The two flags tell a database that was not written from an empty one.
struct RunFiles {
  Bytes images, scenario;
  bool imagesWritten, scenarioWritten;
  std::vector<std::string> calls;
};

// ahead: the image step begins before the scenario step, as the real steps do; without it the
// image step begins in its turn.
RunFiles runJob(const std::string& game, ModeCode mode, FileSet files, unsigned workers, bool ahead = true) {
  test::TempDir out;
  // Declared before the job, so it is destroyed after it and outlives every call the job makes on
  // it.
  OneThreadPanel panel;
  JobSteps steps = productionSteps();
  if (!ahead) steps.beginImages = nullptr;
  ConversionJob job(panel, std::move(steps));
  job.settings().gameFolder = game;
  job.settings().outputFolder = out.path().string();
  job.settings().modeCode = mode;
  job.settings().fileSet = files;
  job.settings().workers = workers;
  EXPECT_EQ(job.startOrCancel(), StartResult::started);
  // The files and the recorded calls are read only once the job is idle. Read earlier, they could
  // be half written and would differ from run to run.
  job.waitUntilIdle();
  return {readFile(out / "qlrimg.pdb"), readFile(out / "qlrscn.pdb"), fs::exists(out / "qlrimg.pdb"),
          fs::exists(out / "qlrscn.pdb"), panel.calls()};
}

class ParallelConversion : public ::testing::TestWithParam<ModeCode> {};

TEST_P(ParallelConversion, WritesTheSameDatabasesForEveryFileSet) {
  test::TempDir game;
  writeGame(game.path());
  for (const FileSet files : {kFileSetAll, kFileSetScenarioOnly, kFileSetImagesOnly}) {
    SCOPED_TRACE("file set " + std::to_string(files));
    const RunFiles alone = runJob(game.folder(), GetParam(), files, 1);
    // Pins down the baseline itself. Without these two checks, runs that all wrote nothing would
    // still agree with one another.
    EXPECT_EQ(alone.imagesWritten, files != kFileSetScenarioOnly);
    EXPECT_EQ(alone.scenarioWritten, files != kFileSetImagesOnly);
    // For each file set one baseline is compared with four parallel runs: 2 and 64 workers, each
    // with the images begun ahead and in their turn.
    for (const bool ahead : {true, false}) {
      for (const unsigned workers : {2u, 64u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers" + (ahead ? "" : ", images begun in their turn"));
        const RunFiles parallel = runJob(game.folder(), GetParam(), files, workers, ahead);
        EXPECT_EQ(parallel.imagesWritten, alone.imagesWritten);
        // Compared inside EXPECT_TRUE so that a mismatch does not print whole databases into the
        // log.
        EXPECT_TRUE(parallel.images == alone.images);
        EXPECT_TRUE(parallel.scenario == alone.scenario);
        EXPECT_EQ(parallel.calls, alone.calls);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ParallelConversion, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

// A press during the scenario step, while the pictures begun ahead are being converted: they are
// dropped, no image database is written, and the panel shows what it shows without a head start.
TEST(ImagesBegunAhead, ACancelDuringTheScenarioStepDropsThem) {
  test::TempDir game;
  writeGame(game.path());
  const auto run = [&](bool ahead) {
    test::TempDir out;
    OneThreadPanel panel;
    JobSteps steps = productionSteps();
    if (!ahead) steps.beginImages = nullptr;
    // The step below needs the job, but the job is built from the steps. The lambda therefore
    // holds a reference to this pointer, which must be set before the job starts.
    ConversionJob* self = nullptr;
    // The init capture copies the real step into inner before the assignment replaces it, so the
    // wrapper calls the real step and not itself.
    steps.convertScenario = [&self, inner = steps.convertScenario](
                                JobContext& context, const ImageCatalog& catalog, int span, int base) {
      const int result = inner(context, catalog, span, base);
      // Requested after inner has returned, so the scenario database is already on disk while the
      // image step has not yet had its turn.
      self->requestCancel();
      return result;
    };
    ConversionJob job(panel, std::move(steps));
    self = &job;
    job.settings().gameFolder = game.folder();
    job.settings().outputFolder = out.path().string();
    job.settings().workers = 64;
    EXPECT_EQ(job.startOrCancel(), StartResult::started);
    job.waitUntilIdle();
    EXPECT_TRUE(job.lastRun().cancelled);
    EXPECT_FALSE(fs::exists(out / "qlrimg.pdb"));
    EXPECT_TRUE(fs::exists(out / "qlrscn.pdb")) << "the press came after the scenario's write";
    return panel.calls();
  };
  // Each run has its own output folder and panel, so the two lists of calls share nothing but the
  // game they were made from.
  EXPECT_EQ(run(true), run(false));
}

// The conversion alone over a catalog made by hand, so a test can put failures and warnings
// where it wants them.
class PictureWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.gameFolder = dir.folder() + "game" + kPathSeparator;
    settings.outputFolder = (dir.path() / "out").string();
    // The catalog is filled to its full capacity with blank entries, and addEntry overwrites them
    // from the front. Entries behind count stay blank.
    catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  }

  void addArchive(std::string_view archive, const std::vector<ImageArchivePicture>& pictures) {
    const auto written = gamewriter::imageArchive(pictures);
    ASSERT_TRUE(gamewriter::writeImageArchiveFile(dir.path() / "game", archive, written.bytes));
    // Uses the offsets reported by the archive writer, so each entry points at the block of its
    // own picture.
    for (std::size_t i = 0; i < pictures.size(); ++i) addEntry(archive, pictures[i], written.dataOffsets[i]);
  }
  void addEntry(std::string_view archive, const ImageArchivePicture& p, std::uint32_t dataOffset) {
    // count is raised here, before the name is built from it, so entry 0 is called pic1. The
    // picture's own first and second names do not reach the catalog.
    CatalogEntry& e = catalog.entries[count++];
    // Copies the characters without a terminator or a length check, so the name must fit the field
    // and relies on the blank entry for what follows it.
    std::memcpy(e.archive, archive.data(), archive.size());
    e.left = std::int16_t(p.left);
    e.top = std::int16_t(p.top);
    e.right = std::int16_t(p.right);
    e.bottom = std::int16_t(p.bottom);
    e.dataOffset = dataOffset;
    const std::string name = "pic" + std::to_string(count);
    std::memcpy(e.name.data(), name.data(), name.size());
  }

  struct Run {
    int result;
    std::vector<std::string> calls;
    Bytes database;
    bool written;
  };
  // cancelAt: the progress report (counted from 1) at which the press arrives, 0 for none.
  Run run(unsigned workers, int cancelAt = 0) {
    // Clears the last run's output so that written and database speak for this run alone. The
    // archives in the game folder next to it stay.
    fs::remove_all(dir.path() / "out");
    fs::create_directories(dir.path() / "out");
    settings.workers = workers;
    OneThreadPanel panel;
    std::atomic<int> cancel{0};
    int reports = 0;
    panel.onProgress = [&](int, std::string_view) {
      // Reports are counted from 1, so a cancelAt of 0 never matches. Once set, the flag stays set
      // for the rest of the run. A plain int is enough for the counter because the panel is called
      // from one thread.
      if (++reports == cancelAt) cancel = 1;
    };
    JobContext context(settings, panel, cancel);
    // Called directly rather than through a ConversionJob, so the test's own thread is the one the
    // panel calls must come from.
    const int result = convertImages(context, catalog, 1000, 0);
    const fs::path file = dir.path() / "out" / "qlrimg.pdb";
    return {result, panel.calls(), readFile(file), fs::exists(file)};
  }

  // The run on the job's thread alone and on each number of workers give the same.
  void expectSameAsAlone(int cancelAt = 0) {
    // The baseline is made afresh for each cancelAt, since the point of the press changes the
    // calls that are recorded.
    const Run alone = run(1, cancelAt);
    for (const unsigned workers : kWorkerCounts) {
      SCOPED_TRACE(std::to_string(workers) + " workers");
      const Run parallel = run(workers, cancelAt);
      EXPECT_EQ(parallel.result, alone.result);
      EXPECT_EQ(parallel.calls, alone.calls);
      EXPECT_EQ(parallel.written, alone.written);
      EXPECT_TRUE(parallel.database == alone.database);
    }
  }

  test::TempDir dir;
  JobSettings settings;
  ImageCatalog catalog;
  std::size_t count = 0;
};

TEST_F(PictureWorkers, CancelBeforeEachPictureKeepsNoRecordAndWritesNothing) {
  std::vector<ImageArchivePicture> pictures;
  for (int i = 0; i < 7; ++i) pictures.push_back(picture("p", 10 * i, 0, 10 * i + 300, 200, std::uint8_t(i)));
  addArchive("Back_c", pictures);
  for (int cancelAt = 1; cancelAt <= 7; ++cancelAt) {
    SCOPED_TRACE("cancelled at progress report " + std::to_string(cancelAt));
    expectSameAsAlone(cancelAt);
    // Equality with the baseline would not notice a mistake shared by both, so one parallel run is
    // also held to fixed numbers. A press at report 3 leaves two statuses, those of pictures 1 and
    // 2, and no status for the output.
    const Run parallel = run(3, cancelAt);
    EXPECT_FALSE(parallel.written);
    EXPECT_EQ(std::count_if(parallel.calls.begin(), parallel.calls.end(),
                            [](const std::string& c) { return c.starts_with("status:"); }),
              cancelAt - 1)
        << "one status per picture taken before the press";
  }
}

TEST_F(PictureWorkers, TheFirstFailureInCatalogOrderIsTheOneShown) {
  // Picture 3's stream is broken, picture 5's archive is missing, and 5 fails long before 3 is
  // found broken, which only shows once the large picture 2 is through.
  ImageArchivePicture broken = picture("b", 0, 0, 40, 30, 1);
  // Stands in the archive in place of the compressed pixels. Its first two bytes are no zlib
  // header, which gives the "incorrect header check" text expected below.
  broken.rawStream = Bytes{'n', 'o', 't', ' ', 'z'};
  addArchive("Back_c",
             {picture("a", 0, 0, 800, 600, 2), noise("big", 3), broken, picture("c", 0, 0, 80, 60, 4)});
  // Only the entry is added and no Chr_c archive is written, so opening it fails and the offset 14
  // is never read from.
  addEntry("Chr_c", picture("d", 0, 0, 80, 60, 5), 14);
  addArchive("Event_c", {picture("e", 0, 0, 80, 60, 6)});
  expectSameAsAlone();
  const Run parallel = run(64);
  EXPECT_EQ(parallel.result, 1);
  // The message must be the last call: neither the failure of picture 5 nor anything of the sound
  // picture 6 may follow it.
  EXPECT_EQ(parallel.calls.back(), "message:zlib:inflate error\nincorrect header check");
  EXPECT_FALSE(parallel.written);
}

TEST_F(PictureWorkers, WarningsAppearInCatalogOrder) {
  settings.modeCode = 0x90;
  addArchive("Event_c", {picture("a", 0, 0, 80, 60, 1), noise("n1", 7), picture("b", 0, 0, 80, 60, 2),
                         noise("n2", 8), picture("c", 0, 0, 80, 60, 3)});
  expectSameAsAlone();
  const Run parallel = run(3);
  // Progress calls are left out to keep the list readable; their order was already compared by
  // expectSameAsAlone.
  std::vector<std::string> shown;
  for (const auto& call : parallel.calls)
    if (call.starts_with("status:") || call.starts_with("warning:")) shown.push_back(call);
  const std::string warning = "warning:VGLPalmImageCompress/Type3:over 64K";
  // Each warning stands between its own picture's status and the next one, even when a worker
  // finishes a later picture first. The closing output status shows that an oversized record does
  // not stop the run.
  EXPECT_EQ(shown, (std::vector<std::string>{"status:Event_c/pic1", "status:Event_c/pic2", warning,
                                             "status:Event_c/pic3", "status:Event_c/pic4", warning,
                                             "status:Event_c/pic5", "status:output PDB"}));
}

// A worker's archive stays open from picture to picture: each open still starts at its own
// block, another archive replaces it, and a failed open leaves none open to read by mistake.
TEST(OpenArchive, EveryOpenReadsFromItsOwnOffset) {
  test::TempDir dir;
  const auto write = [&](const char* name, std::string_view text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  const std::string a = write("a.pcd", "0123456789"), b = write("b.pcd", "abcdefghij");
  std::filesystem::create_directory(dir / "folder.pcd");
  // One object serves all the reads below, so each check also depends on the state the earlier
  // opens left behind.
  OpenArchive archive;
  const auto readAt = [&](const std::string& path, std::uint32_t offset) {
    std::string got(4, '?');
    if (!archive.open(path, offset).ok()) return std::string("not open");
    // Shrinks the string to the bytes actually read: from offset 8 of ten bytes only "89" remains.
    // A failed open returns "not open", so it cannot be taken for an empty read.
    got.resize(archive.read({reinterpret_cast<std::uint8_t*>(got.data()), got.size()}));
    return got;
  };
  EXPECT_EQ(readAt(a, 2), "2345");
  EXPECT_EQ(readAt(a, 0), "0123") << "the same file, from its new offset";
  EXPECT_EQ(readAt(a, 8), "89");
  EXPECT_EQ(readAt(a, 20), "") << "beyond the end reads as no data";
  EXPECT_EQ(readAt(b, 1), "bcde");
  EXPECT_EQ(archive.open((dir / "missing.pcd").string(), 0).status, ReadStatus::cannotOpen);
  EXPECT_EQ(archive.open((dir / "folder.pcd").string(), 0).status, ReadStatus::notRegular);
  EXPECT_EQ(readAt(b, 5), "fghi") << "opened again after the failures";
  std::string again(3, '?');
  // The read before this took four bytes from offset 5. Going back to the start of the file
  // instead of the block would give "abc".
  ASSERT_TRUE(archive.restart());
  again.resize(archive.read({reinterpret_cast<std::uint8_t*>(again.data()), again.size()}));
  EXPECT_EQ(again, "fgh") << "restart goes back to the block's start";
}

TEST(PictureWorkerCount, OnePerProcessorByDefaultAndNeverMoreThanPictures) {
  // hardware_concurrency may return 0 when the number is unknown, and at least one worker is
  // expected even then.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  // A request of 0 asks for the default. With 1000 pictures, only the processors or the cap of 64
  // can limit the result.
  EXPECT_EQ(pictureWorkers(0, 1000), std::min(processors, 64u));
  EXPECT_EQ(pictureWorkers(3, 1000), 3u);
  EXPECT_EQ(pictureWorkers(8, 2), 2u);
  EXPECT_EQ(pictureWorkers(8, 0), 1u) << "an empty catalog still runs on the job's thread";
  EXPECT_EQ(pictureWorkers(1000, 5000), 64u) << "each worker holds its own buffers";
}

}  // namespace
}  // namespace vurovaz

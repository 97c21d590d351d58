// A record the database cannot store ends that database's conversion with a failure: the file is
// not written (an existing one is kept), since a record left out would renumber every later
// picture. Storing is made to fail by refusing large allocations in two steps: from the start
// those of 8 MiB or more (the image database's advance reservation), and once the first picture
// or script is under way, when every fixed buffer is in place, those of 1 MiB or more (the
// database heap's growth step).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "gamewriter/sample_game.h"
#include "image/catalog.h"
#include "image/convert_images.h"
#include "jobapi/job_context.h"
#include "scenario/convert_scenario.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

// The replacements below pair malloc with free, which GCC takes for a mismatch once it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> gRefusedFrom{kNoLimit};

}  // namespace

void* operator new(std::size_t size) {
  if (size >= gRefusedFrom.load()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vurovaz {
namespace {

namespace fs = std::filesystem;

class DiagnosticPanel : public test::RecordingPanel {
 public:
  void report(const Diagnostic& diagnostic) override { diagnostics.push_back(diagnostic); }
  void showStatus(const JobStatus& status) override {
    if (refuseGrowth && (status.stage == Stage::picture || status.stage == Stage::script))
      gRefusedFrom = std::size_t{1} << 20;
  }
  bool refuseGrowth = false;
  std::vector<Diagnostic> diagnostics;
};

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Case {
  const char* name;
  int (*convert)(JobContext&, const ImageCatalog&, int, int);
  std::string_view fileName;
  DiagCode written;
  DiagCode notWritten;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class RecordStore : public ::testing::TestWithParam<Case> {};

TEST_P(RecordStore, ARecordThatCannotBeStoredFailsThatDatabase) {
  const Case& c = GetParam();
  test::TempDir dir;
  ASSERT_TRUE(gamewriter::writeSampleGame(dir.path() / "game"));
  JobSettings settings;
  settings.gameFolder = (dir.path() / "game").string() + "/";
  settings.outputFolder = dir.path().string();
  settings.workers = 1;
  const fs::path output = dir.path() / std::string(c.fileName);

  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "storing refused" : "storing allowed");
    { std::ofstream(output, std::ios::binary) << "the previous database"; }
    DiagnosticPanel panel;
    const std::atomic<int> cancel{0};
    JobContext context(settings, panel, cancel);
    ImageCatalog catalog;
    (void)buildCatalog(context, catalog);
    ASSERT_GT(catalogCount(catalog), 0u);
    panel.diagnostics.clear();

    panel.refuseGrowth = refuse;
    if (refuse) gRefusedFrom = std::size_t{8} << 20;
    const int result = c.convert(context, catalog, 1000, 0);
    gRefusedFrom = kNoLimit;
    (void)freeCatalog(catalog);

    ASSERT_FALSE(panel.diagnostics.empty());
    const Diagnostic& last = panel.diagnostics.back();
    if (!refuse) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(last.code, c.written);
      EXPECT_NE(contentsOf(output), "the previous database");
      continue;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(last.code, c.notWritten);
    EXPECT_EQ(last.path, output.string());
    EXPECT_EQ(last.detail.rfind("record 1 cannot be stored", 0), 0u) << last.detail;
    EXPECT_EQ(contentsOf(output), "the previous database");
  }
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, RecordStore,
                         ::testing::Values(Case{"images", convertImages, kImageFileName,
                                                DiagCode::imagesWritten, DiagCode::imagesNotWritten},
                                           Case{"scenario", convertScenario, kScenarioFileName,
                                                DiagCode::scenarioWritten, DiagCode::scenarioNotWritten}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vurovaz

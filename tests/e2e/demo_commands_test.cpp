// The README's main job as a user runs it: make the sample game, convert it, preview it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "preview/preview.h"
#include "support/cp932.h"
#include "support/png_decode.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Outcome = test::ProgramRun;
using test::readFileBytes;

Outcome vurovaz(const std::string& args) { return test::runProgram(VUROVAZ_EXE, args); }

std::string quoted(const std::filesystem::path& path) { return test::shellQuoted(path); }

bool isPng(const std::string& bytes) {
  return test::decodePng(ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
      .has_value();
}

struct DemoStep {
  std::string kind;  // "run" or "next"
  std::string args;
};

// The demo's steps as ./run demo runs and prints them, for the folder out.
std::vector<DemoStep> demoSteps(const std::filesystem::path& out) {
  std::ifstream file(VUROVAZ_SOURCE_DIR "/tools/demo-steps");
  std::vector<DemoStep> steps;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    DemoStep step;
    words >> step.kind;
    if (step.kind != "run" && step.kind != "next") continue;
    std::getline(words >> std::ws, step.args);
    for (std::size_t at; (at = step.args.find("{out}")) != std::string::npos;)
      step.args.replace(at, 5, out.string());
    steps.push_back(step);
  }
  return steps;
}

// Every step the demo runs and every next step it prints succeeds on a fresh sample game.
TEST(DemoCommands, TheDemoAndItsPrintedNextStepsSucceed) {
  test::TempDir dir;
  const auto demo = dir.path() / "demo";
  const std::vector<DemoStep> steps = demoSteps(demo);
  ASSERT_GE(steps.size(), 4u) << "tools/demo-steps read";
  std::size_t next = 0;
  for (const DemoStep& step : steps) {
    const Outcome run = vurovaz(step.args);
    EXPECT_EQ(run.status, 0) << step.args << "\n" << run.err << run.out;
    EXPECT_EQ(run.err.find("error"), std::string::npos) << step.args << "\n" << run.err;
    next += step.kind == "next" ? 1 : 0;
  }
  EXPECT_GE(next, 2u);

  const std::string first = readFileBytes(demo / "preview" / "0001.png");
  const auto picture =
      test::decodePng(ByteSpan(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
  ASSERT_TRUE(picture) << "the previews are named by picture number, from 1";
  EXPECT_EQ(picture->width, 320) << "160 pixels at scale 2";
  EXPECT_EQ(picture->height, 240);
  EXPECT_TRUE(isPng(readFileBytes(demo / "contact-sheet.png")));
}

TEST(DemoCommands, PreviewOfADamagedFileFails) {
  test::TempDir dir;
  std::ofstream(dir.path() / "bad.pdb") << "not a database";
  const Outcome run = vurovaz("preview " + quoted(dir.path() / "bad.pdb") + " --out " + quoted(dir.path()));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("not a well-formed PDB file"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vurovaz

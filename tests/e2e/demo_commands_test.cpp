// The README's main job as a user runs it: make the sample game, convert it, preview it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "preview/preview.h"
#include "support/cp932.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Outcome = test::ProgramRun;
using test::readFileBytes;

Outcome vurovaz(const std::string& args) { return test::runProgram(VUROVAZ_EXE, args); }

std::string quoted(const std::filesystem::path& path) { return test::shellQuoted(path); }

bool isPng(const std::string& bytes) {
  return preview::decodePng(ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
      .has_value();
}

TEST(DemoCommands, MakeConvertAndPreviewTheSampleGame) {
  test::TempDir dir;
  const auto demo = dir.path() / "demo";
  const Outcome made = vurovaz("make-sample " + quoted(demo / "game"));
  ASSERT_EQ(made.status, 0) << made.err;

  const Outcome converted = vurovaz("convert --game " + quoted(demo / "game") + " --out " + quoted(demo) +
                                    " --mode 160x160-8bpp --files all");
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.err.find("\nwrote "), std::string::npos) << converted.err;
  EXPECT_TRUE(std::filesystem::exists(demo / "qlrscn.pdb"));

  const Outcome previewed =
      vurovaz("preview " + quoted(demo / "qlrimg.pdb") + " --out " + quoted(demo / "preview") +
              " --scale 2 --sheet " + quoted(demo / "contact-sheet.png"));
  EXPECT_EQ(previewed.status, 0) << previewed.err;
  EXPECT_TRUE(previewed.err.empty()) << previewed.err;
  const std::string first = readFileBytes(demo / "preview" / "0000.png");
  const auto picture =
      preview::decodePng(ByteSpan(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
  ASSERT_TRUE(picture);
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

// The README's main job as a user runs it: make the sample game, convert it, preview it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "preview/preview.h"
#include "support/cp932.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the program with args (already shell-quoted), without a terminal.
Outcome vurovaz(const std::string& args) {
  test::TempDir capture;
  const std::string command = "env -u VUROVAZ_GAME_DIR '" VUROVAZ_EXE "' " + args + " >'" +
                              (capture / "out").string() + "' 2>'" + (capture / "err").string() +
                              "' </dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(capture / "out"), slurp(capture / "err")};
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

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
  EXPECT_NE(converted.err.find("変換終了しました"), std::string::npos) << converted.err;
  EXPECT_TRUE(std::filesystem::exists(demo / "qlrscn.pdb"));

  const Outcome previewed =
      vurovaz("preview " + quoted(demo / "qlrimg.pdb") + " --out " + quoted(demo / "preview") +
              " --scale 2 --sheet " + quoted(demo / "contact-sheet.png"));
  EXPECT_EQ(previewed.status, 0) << previewed.err;
  EXPECT_TRUE(previewed.err.empty()) << previewed.err;
  const std::string first = slurp(demo / "preview" / "0000.png");
  const auto picture =
      preview::decodePng(ByteSpan(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 320) << "160 pixels at scale 2";
  EXPECT_EQ(picture->height, 240);
  EXPECT_TRUE(isPng(slurp(demo / "contact-sheet.png")));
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

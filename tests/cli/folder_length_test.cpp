// Folder paths are as long as the system allows: a conversion between two deep Japanese folders
// writes the same databases as one between short ones, and a path past the system's limit is
// refused before any work, naming its option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

[[nodiscard]] test::ProgramRun vurovaz(const std::string& args) {
  return test::runProgram(VUROVAZ_EXE, args);
}

[[nodiscard]] std::string quoted(const std::filesystem::path& path) { return test::shellQuoted(path); }

// A folder below base whose path is longer than length bytes, in components of 20 Japanese
// characters (60 bytes each, well under a component's limit).
[[nodiscard]] std::filesystem::path deepFolder(const std::filesystem::path& base, std::size_t length) {
  std::string component;
  for (int i = 0; i < 20; ++i) component += "\xe3\x83\x87";  // デ
  std::filesystem::path folder = base;
  while (folder.native().size() <= length) folder /= component;
  return folder;
}

TEST(FolderLength, DeepFoldersConvertAsShortOnesDo) {
  test::TempDir dir;
  const std::filesystem::path game = deepFolder(dir / "game", 1500);
  const std::filesystem::path out = deepFolder(dir / "out", 2000);
  ASSERT_GT(out.native().size(), 2000u);
  ASSERT_EQ(vurovaz("make-sample " + quoted(game)).status, 0);
  ASSERT_EQ(vurovaz("make-sample " + quoted(dir / "short")).status, 0);

  const test::ProgramRun deep = vurovaz("convert --game " + quoted(game) + " --out " + quoted(out));
  ASSERT_EQ(deep.status, 0) << deep.err;
  const test::ProgramRun plain =
      vurovaz("convert --game " + quoted(dir / "short") + " --out " + quoted(dir / "o"));
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* name : {"qlrimg.pdb", "qlrscn.pdb"}) {
    const std::string written = test::readFileBytes(out / name);
    EXPECT_FALSE(written.empty()) << name;
    EXPECT_EQ(written, test::readFileBytes(dir / "o" / name)) << name;
  }
}

TEST(FolderLength, PathsPastTheSystemsLimitAreRefusedByTheirOption) {
  test::TempDir dir;
  ASSERT_EQ(vurovaz("make-sample " + quoted(dir / "game")).status, 0);
  const std::filesystem::path tooLong = dir / std::string(4096, 'x');
  const struct {
    std::string args;
    const char* option;
  } cases[] = {
      {"--game " + quoted(tooLong) + " --out " + quoted(dir / "out"), "--game"},
      {"--game " + quoted(dir / "game") + " --out " + quoted(tooLong), "--out"},
  };
  for (const auto& c : cases) {
    const test::ProgramRun run = vurovaz("convert " + c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find(std::string(c.option) + ": the folder path is longer than"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "a refused run made its output folder";
  }
}

}  // namespace
}  // namespace vurovaz

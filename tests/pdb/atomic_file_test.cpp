#include "pdb/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pdb/palm_database.h"
#include "pdb_test_util.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

// Passes writes on to the file until its Nth write (from 1), which fails.
class FailingSink final : public ByteSink {
 public:
  FailingSink(ByteSink& inner, int failAt) : inner_(inner), failAt_(failAt) {}
  [[nodiscard]] bool write(ByteSpan bytes) override { return ++writes_ != failAt_ && inner_.write(bytes); }

 private:
  ByteSink& inner_;
  int failAt_;
  int writes_ = 0;
};

[[nodiscard]] std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

[[nodiscard]] std::size_t filesIn(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(ReplaceFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  PalmDatabasePtr database = test::databaseWith({{1, 2, 3}, {4}});
  // The database is written in three pieces: header, record list with gap, heap.
  for (int failAt = 1; failAt <= 3; ++failAt) {
    test::TempDir dir;
    const auto path = dir / "qlrscn.pdb";
    std::ofstream(path, std::ios::binary) << "old database";
    const FileWriteResult result = replaceFile(path.string(), [&](ByteSink& file) {
      FailingSink sink(file, failAt);
      return database->serialize(sink);
    });
    EXPECT_EQ(result, FileWriteResult::writeFailed) << "failing write " << failAt;
    EXPECT_EQ(contents(path), "old database") << "failing write " << failAt;
    EXPECT_EQ(filesIn(dir.path()), 1u) << "failing write " << failAt;
  }
}

TEST(ReplaceFile, NoFileAppearsWhenTheFirstWriteOfANewFileFails) {
  test::TempDir dir;
  const auto path = dir / "qlrimg.pdb";
  EXPECT_EQ(replaceFile(path.string(), [](ByteSink&) { return false; }), FileWriteResult::writeFailed);
  EXPECT_EQ(filesIn(dir.path()), 0u);
}

TEST(ReplaceFile, ATargetThatCannotBeReplacedIsLeftAsItWas) {
  test::TempDir dir;
  const auto path = dir / "qlrimg.pdb";
  std::filesystem::create_directory(path);
  std::ofstream(path / "inside") << "kept";
  const auto result = replaceFile(path.string(), [](ByteSink& file) {
    const std::uint8_t bytes[] = {1, 2, 3};
    return file.write(bytes);
  });
  EXPECT_EQ(result, FileWriteResult::cannotReplace);
  EXPECT_EQ(contents(path / "inside"), "kept");
  EXPECT_EQ(filesIn(dir.path()), 1u) << "the temporary file is removed";
}

TEST(ReplaceFile, LeftoverTemporaryNamesAreSkippedAndKept) {
  test::TempDir dir;
  const auto path = dir / "qlrimg.pdb";
  std::ofstream(path.string() + ".tmp0") << "someone else's";
  const auto result = replaceFile(path.string(), [](ByteSink& file) {
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    return file.write(bytes);
  });
  ASSERT_EQ(result, FileWriteResult::written);
  EXPECT_EQ(contents(path), "new");
  EXPECT_EQ(contents(path.string() + ".tmp0"), "someone else's");
}

}  // namespace
}  // namespace vurovaz

// The core's Windows file layer: UTF-8 paths reach the system as UTF-16, long ones in the long
// form, so a file in a folder of any name and any length is written, found and read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "pdb/atomic_file.h"
#include "pdb/input_file.h"
#include "pdb/native_path.h"

namespace vurovaz {
namespace {

TEST(NativePath, ShortPathsGoAsTheyAreAndLongOnesTakeTheLongForm) {
  EXPECT_EQ(nativePath("C:\\Caf\xc3\xa9\\\xe5\x87\xba\xe5\x8a\x9b"), L"C:\\Caf\u00e9\\\u51fa\u529b");
  EXPECT_EQ(nativePath("rel/a.pdb"), L"rel/a.pdb") << "a short path keeps its relative form and slashes";
  EXPECT_EQ(nativePath("\xf0\x9f\x98\x80"), L"\U0001F600");
  EXPECT_EQ(nativePath(""), L"");
  EXPECT_EQ(nativePath("C:\\\xff\xfe"), L"") << "not UTF-8";
  EXPECT_EQ(nativePath(std::string("C:\\a\0b", 6)), L"") << "an embedded NUL";

  const std::string folder(300, 'd');
  EXPECT_EQ(nativePath("C:\\" + folder + "\\x"), L"\\\\?\\C:\\" + std::wstring(300, L'd') + L"\\x");
  EXPECT_EQ(nativePath("C:/" + folder + "/./y/../x"), L"\\\\?\\C:\\" + std::wstring(300, L'd') + L"\\x")
      << "made absolute and plain before the prefix";
  EXPECT_EQ(nativePath("\\\\server\\share\\" + folder),
            L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'd'));
  EXPECT_EQ(nativePath("\\\\?\\C:\\" + folder), L"\\\\?\\C:\\" + std::wstring(300, L'd'));
}

// Folders past MAX_PATH whose names no single code page holds: made, written into, listed by
// the writer's clean-up, read back.
TEST(NativePath, FilesInLongUnicodeFoldersAreWrittenAndRead) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  std::string folder = utf8FromWide(temp) + "vurovaz-\xe5\x87\xba\xe5\x8a\x9b Caf\xc3\xa9";
  std::vector<std::string> made;
  for (int depth = 0; folder.size() < 400; ++depth) {
    ASSERT_TRUE(makeFolder(folder) == 0 || isFolder(folder)) << folder;
    made.push_back(folder);
    folder += "\\\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0 \xc3\xbc\xc3\xb6 \xe4\xb8\xad\xe6\x96\x87 " +
              std::to_string(depth);
  }
  const std::string file = made.back() + "\\qlrimg.pdb";
  EXPECT_FALSE(isRegularFile(file));
  const std::vector<std::uint8_t> bytes{1, 2, 3, 0x5C, 0xE9};
  const FileWriteResult written = replaceFile(file, [&](ByteSink& sink) { return sink.write(bytes); });
  ASSERT_TRUE(written.ok()) << describeWriteFailure(written);
  EXPECT_TRUE(isRegularFile(file));
  EXPECT_FALSE(isRegularFile(made.back()));
  EXPECT_TRUE(isFolder(made.back()));
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(readWholeFile(file, read).ok());
  EXPECT_EQ(read, bytes);
  // Replaced once more: the writer's look for stale temporary files lists the long folder.
  ASSERT_TRUE(replaceFile(file, [&](ByteSink& sink) { return sink.write(bytes); }).ok());

  EXPECT_TRUE(DeleteFileW(nativePath(file).c_str()));
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    EXPECT_TRUE(RemoveDirectoryW(nativePath(*it).c_str()));
}

}  // namespace
}  // namespace vurovaz

// Reads a database we write with an independent PDB implementation (Perl's Palm::PDB).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "pdb_test_util.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

// Gives unique_ptr a deleter that ends the stream with pclose, which a stream from popen needs in
// place of fclose and which also waits for the child.
struct PipeClose {
  void operator()(std::FILE* pipe) const noexcept { pclose(pipe); }
};

// Reads until fread returns zero, so output may exceed the buffer. The exit status is dropped, and
// a failed popen gives an empty string; the caller notices either only through the text it
// compares.
[[nodiscard]] std::string runAndCapture(const std::string& command) {
  std::unique_ptr<std::FILE, PipeClose> pipe(popen(command.c_str(), "r"));
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

TEST(PalmPdbInterop, PerlReadsHeaderIdsAndRecords) {
  if (std::string(VUROVAZ_PERL).empty()) GTEST_SKIP() << "Perl's Palm::PDB is not installed";
  test::TempDir dir;
  const std::string path = (dir / "qlrscn.pdb").string();
  PalmDatabasePtr database = test::databaseWith({{0x41, 0x42, 0x43}, {}, {0xDE, 0xAD}});
  ASSERT_EQ(database->setHeader("PalmQuillmer2 scenario file", "aSCN", "pQLR"), 0);
  // Moves the counter past 34F303, the next id in sequence, so the fourth record shows that ids
  // are read from the file, not counted up from the first.
  database->nextUniqueId = 0x35F500;
  ASSERT_EQ(database->appendRecord(test::Bytes{0x7F}), 0);
  ASSERT_TRUE(database->writeTo(path).ok());

  // The single quotes keep paths with spaces whole in the shell, and 2>&1 puts Perl's error
  // messages into the compared text, where a mismatch displays them.
  const std::string output =
      runAndCapture(std::string(VUROVAZ_PERL) + " '" VUROVAZ_PALM_PDB_SCRIPT "' '" + path + "' 2>&1");
  // 0xAF000000 seconds after 1904 is 853168000 in Unix time (1997-01-13 15:06:40).
  EXPECT_EQ(output,
            "name=PalmQuillmer2 scenario file\n"
            "type=aSCN\n"
            "creator=pQLR\n"
            "ctime=853168000\n"
            "count=4\n"
            "record id=34F300 category=0 flags= data=41424300\n"
            "record id=34F301 category=0 flags= data=0000\n"
            "record id=34F302 category=0 flags= data=dead\n"
            "record id=35F500 category=0 flags= data=7f00\n");
}

}  // namespace
}  // namespace vurovaz

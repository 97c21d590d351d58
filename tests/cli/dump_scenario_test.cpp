/*
 * Runs the built program's dump-scenario command on small databases made record by record, and
 * checks the listing on stdout, the complaints on stderr and the exit status. Each test writes
 * into its own temporary folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pdb/palm_database.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Outcome = test::ProgramRun;

Outcome dumpScenario(const std::filesystem::path& file) {
  return test::runProgram(VUROVAZ_EXE, "dump-scenario " + test::shellQuoted(file));
}

void writeDatabase(const std::filesystem::path& path, const std::vector<std::vector<std::uint8_t>>& records) {
  PalmDatabasePtr database = makeDatabase();
  ASSERT_EQ(database->setHeader("PalmQuillmer2 scenario file", "aSCN", "pQLR"), 0);
  // Fixes the first record's id, which the listing prints; otherwise the expected text could not
  // name it.
  database->nextUniqueId = 0x34F300;
  for (const auto& record : records) ASSERT_EQ(database->appendRecord(record), 0);
  ASSERT_TRUE(database->writeTo(path.string()).ok());
}

TEST(DumpScenarioCommand, ListsRecordsWithTextsInUtf8) {
  test::TempDir folder;
  // The text takes four bytes with its code and closing zero, so the number that follows is listed
  // at offset 0004.
  writeDatabase(folder / "qlrscn.pdb", {{0x0A, 0x82, 0xAA, 0x00, 0x10, 0x41, 0x24, 0x00}});  // が, 100
  const Outcome run = dumpScenario(folder / "qlrscn.pdb");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "no decode table record: texts show their code bytes\n"
            "record 0 = script row 1  unique id 0x34F300  8 bytes\n"
            "  0000  0A text \"\xE3\x81\x8C\"\n"
            "  0004  10 num value=100\n");
}

TEST(DumpScenarioCommand, DamagedRecordsAndFilesFailWithStatus1) {
  test::TempDir folder;
  // The record stops after two bytes, inside the instruction at offset 1.
  writeDatabase(folder / "damaged.pdb", {{0x01, 0x22}});
  const Outcome damaged = dumpScenario(folder / "damaged.pdb");
  EXPECT_EQ(damaged.status, 1);
  // Damage does not silence the listing: the place is shown on stdout, while stderr carries the
  // count.
  EXPECT_NE(damaged.out.find("  0001  damaged: the record ends inside an instruction\n"), std::string::npos)
      << damaged.out;
  EXPECT_NE(damaged.err.find("1 damaged record"), std::string::npos) << damaged.err;

  // Too short to be a database; the next line tries one that does not exist.
  std::ofstream(folder / "short.pdb") << "short";
  EXPECT_EQ(dumpScenario(folder / "short.pdb").status, 1);
  EXPECT_EQ(dumpScenario(folder / "missing.pdb").status, 1);
}

}  // namespace
}  // namespace vurovaz

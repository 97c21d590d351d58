// -q/--quiet on every command: only the errors and what the command was asked for.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Outcome = test::ProgramRun;

// The env text is NAME=value, set for this one run. The outcome keeps the exit status and the two
// streams apart, so a check can join them where the stream does not matter.
[[nodiscard]] Outcome vurovaz(const std::string& args, const std::string& env = "") {
  return test::runProgram(VUROVAZ_EXE, args, env);
}

TEST(Quiet, KeepsBackNotesWarningsAndReportsNotErrors) {
  test::TempDir folder;
  const std::string game = test::shellQuoted(folder / "game");
  const std::string out = test::shellQuoted(folder / "out");
  const Outcome made = vurovaz("make-sample -q " + game);
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out + made.err, "");
  // After a silent run only the file on disk shows that the sample was made. Every later step
  // needs it, so the test stops here if it is missing.
  ASSERT_TRUE(std::filesystem::exists(folder / "game" / "system" / "text_data.wbc"));

  // The order of the rows matters: the first conversion writes the qlrimg.pdb that the preview row
  // reads, and qlrscn.pdb is inspected after the loop.
  const struct {
    std::string args;
    std::string env = "";
    std::string shownOtherwise;  // what the run without -q says that -q keeps back
  } runs[] = {
      {"convert --game " + game + " --out " + out + " --jobs 100", "", "note: --jobs 100"},
      {"convert --game " + game + " --out " + out + " --files scenario", "VUROVAZ_VECTOR_LEVEL=mmx",
       "warning: VUROVAZ_VECTOR_LEVEL=mmx"},
      {"make-sample --force " + game, "", "Wrote a sample game"},
      {"preview " + test::shellQuoted(folder / "out" / "qlrimg.pdb") + " --out " +
           test::shellQuoted(folder / "png"),
       "", "Wrote 26 of 26 pictures"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.args);
    // The loud run comes first to prove that the text does appear without the flag; otherwise its
    // absence below would prove nothing.
    const Outcome loud = vurovaz(run.args, run.env);
    EXPECT_NE((loud.out + loud.err).find(run.shownOtherwise), std::string::npos) << loud.out << loud.err;
    for (const char* flag : {" -q", " --quiet"}) {
      const Outcome quiet = vurovaz(run.args + flag, run.env);
      EXPECT_EQ(quiet.status, loud.status) << quiet.err;
      EXPECT_EQ((quiet.out + quiet.err).find(run.shownOtherwise), std::string::npos)
          << quiet.out << quiet.err;
      // No note at all may be left, not just the one the row expects.
      EXPECT_EQ(quiet.err.find("note:"), std::string::npos) << quiet.err;
    }
  }
  // What was asked for, and the errors, stay.
  const Outcome listing = vurovaz("-q inspect " + test::shellQuoted(folder / "out" / "qlrscn.pdb"));
  EXPECT_EQ(listing.status, 0);
  EXPECT_NE(listing.out.find("records:"), std::string::npos) << listing.out;
  // The name of the written database is looked for on stderr, while the listing above is looked
  // for on stdout.
  const Outcome summary = vurovaz("convert -q --game " + game + " --out " + out + " --files scenario");
  EXPECT_NE(summary.err.find("qlrscn.pdb"), std::string::npos) << summary.err;
  const Outcome failed = vurovaz("inspect --quiet " + test::shellQuoted(folder / "missing.pdb"));
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("vurovaz: error: "), std::string::npos);
}

}  // namespace
}  // namespace vurovaz

// The shell completions: the files the package installs are what the program writes from its
// option tables, bash completes commands, options and their values with them, and zsh and fish
// read theirs.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Outcome = test::ProgramRun;
namespace fs = std::filesystem;

// Folder of the completion files, compiled in as a macro, so the tests read the files the package
// ships and not copies of them.
const fs::path kCompletions = VUROVAZ_COMPLETIONS;

// Splits at any white space into a set, so neither the order of the offers nor a repeated offer
// matters. An offer holding a space would come apart into several words, so the names used here
// have none.
[[nodiscard]] std::set<std::string> wordsOf(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

// What bash's completion offers for the words typed so far (the last one being completed), run
// in a fresh bash that sourced the installed file.
[[nodiscard]] std::set<std::string> bashOffers(const std::vector<std::string>& typed,
                                               const fs::path& in = {}) {
  // COMP_WORDS starts with the command's own name, so the typed words begin at index 1 and
  // typed.size() is the index of the last one: for {"--lang", "ja", "ins"} COMP_CWORD is 3, which
  // is "ins".
  std::string words = "vurovaz";
  for (const std::string& word : typed) {
    words += ' ';
    words += test::shellQuoted(word);
  }
  std::string script;
  // Relative names are completed against the working folder, so the shell moves there first. Every
  // step is joined with &&, so a failed cd or source shows in the exit status instead of as an
  // empty offer.
  if (!in.empty()) script = "cd " + test::shellQuoted(in) + " && ";
  script += "source " + test::shellQuoted(kCompletions / "vurovaz.bash");
  script += " && COMP_WORDS=(" + words + ") && COMP_CWORD=" + std::to_string(typed.size());
  // With no offers printf still prints one empty line, which wordsOf drops, so the result is an
  // empty set.
  script += " && { _vurovaz; printf '%s\\n' \"${COMPREPLY[@]}\"; }";
  // The finished script already holds quoted words and is quoted once more as a whole, to reach
  // bash as the single argument of -c.
  const Outcome run = test::runProgram("bash", "--norc -c " + test::shellQuoted(script));
  EXPECT_EQ(run.status, 0) << run.err;
  return wordsOf(run.out);
}

TEST(Completion, TheInstalledFilesAreWhatTheProgramWrites) {
  for (const auto& [shell, file] :
       {std::pair{"bash", "vurovaz.bash"}, {"zsh", "_vurovaz"}, {"fish", "vurovaz.fish"}}) {
    const Outcome run = test::runProgram(VUROVAZ_EXE, std::string("completion ") + shell);
    ASSERT_EQ(run.status, 0) << run.err;
    // Compared byte for byte, so a changed option table fails here until the file is written
    // again.
    EXPECT_EQ(run.out, test::readFileBytes(kCompletions / file))
        << file << " is out of date: run 'vurovaz completion " << shell << " > packaging/completions/" << file
        << "'";
  }
  // An unknown shell is refused with nothing on standard output, where its text would be taken for
  // a completion script.
  const Outcome other = test::runProgram(VUROVAZ_EXE, "completion tcsh");
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.out, "");
}

TEST(Completion, BashCompletesCommandsOptionsAndValues) {
  EXPECT_EQ(bashOffers({"con"}), (std::set<std::string>{"convert"}));
  // The option and its value stand before the command and must both be passed over; otherwise
  // "ins" would not be seen as the command's place.
  EXPECT_EQ(bashOffers({"--lang", "ja", "ins"}), (std::set<std::string>{"inspect"}));
  EXPECT_EQ(bashOffers({"convert", "--mo"}), (std::set<std::string>{"--mode"}));
  EXPECT_EQ(bashOffers({"convert", "--mode", "320"}),
            (std::set<std::string>{"320x320-4bpp", "320x320-8bpp"}));
  EXPECT_EQ(bashOffers({"convert", "--files", ""}), (std::set<std::string>{"all", "scenario", "images"}));
  EXPECT_EQ(bashOffers({"inspect", "--lang", ""}), (std::set<std::string>{"en", "ja"}));
  EXPECT_EQ(bashOffers({"help", "dump"}), (std::set<std::string>{"dump-scenario"}));
  EXPECT_EQ(bashOffers({"catalog", "-"}),
            (std::set<std::string>{"-h", "--help", "--game", "--json", "--lang", "-q", "--quiet"}));
  // One folder and one file, so that --game, which offers folders only, can be told from the plain
  // argument of inspect, which offers the file.
  test::TempDir folder;
  fs::create_directories(folder / "games" / "Quillmer2");
  std::ofstream(folder / "qlrimg.pdb") << "x";
  EXPECT_EQ(bashOffers({"convert", "--game", "games/Q"}, folder.path()),
            (std::set<std::string>{"games/Quillmer2"}));
  EXPECT_EQ(bashOffers({"convert", "--game", "ql"}, folder.path()),
            (std::set<std::string>{}));  // folders only
  EXPECT_EQ(bashOffers({"inspect", "ql"}, folder.path()), (std::set<std::string>{"qlrimg.pdb"}));
}

// Every long option of every command's help is offered for it.
TEST(Completion, BashOffersEveryOptionOfTheHelp) {
  const Outcome help = test::runProgram(VUROVAZ_EXE, "--help");
  std::vector<std::string> commands;
  bool inList = false;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    // A command row has exactly two blanks before the name. Deeper rows belong to the command
    // above and keep the list open, while a line without the two blanks, also an empty one, ends
    // it.
    if (line == "Commands:")
      inList = true;
    else if (inList && line.starts_with("  ") && line[2] != ' ')
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    else if (!line.starts_with("  "))
      inList = false;
  }
  // Without this floor a changed help layout would leave the list empty, and the loop below would
  // pass without checking anything.
  ASSERT_GE(commands.size(), 8u);
  for (const std::string& command : commands) {
    const std::set<std::string> offered = bashOffers({command, "--"});
    // The option rows of the help: "  -q, --quiet   ...", "  --game DIR   ...".
    std::istringstream rows(test::runProgram(VUROVAZ_EXE, "help " + command).out);
    std::size_t options = 0;
    for (std::string row; std::getline(rows, row);) {
      if (!row.starts_with("  -")) continue;
      std::istringstream names(row);
      // Reads names until the first word without a dash: in "  -q, --quiet   ..." it strips the
      // comma from "-q,", skips that short name, counts "--quiet" and stops at the description.
      for (std::string name; names >> name && name.starts_with('-');) {
        if (name.ends_with(',')) name.pop_back();
        if (!name.starts_with("--")) continue;
        ++options;
        EXPECT_TRUE(offered.contains(name)) << command << " " << name;
      }
    }
    EXPECT_GE(options, 3u) << command;  // its own or the common --help, --lang, --quiet
  }
}

TEST(Completion, ZshAndFishReadTheirFiles) {
  for (const auto& [shell, file] : {std::pair{"zsh", "_vurovaz"}, {"fish", "vurovaz.fish"}}) {
    // A shell that is not installed is skipped with a message, so the test passes on machines
    // without zsh or fish.
    if (test::runProgram("sh", std::string("-c 'command -v ") + shell + "'").status != 0) {
      std::printf("%s is not installed: its completion is not read\n", shell);
      continue;
    }
    // With -n the shell parses the file without running it, so this catches syntax errors but not
    // wrong offers.
    const Outcome run = test::runProgram(shell, "-n " + test::shellQuoted(kCompletions / file));
    EXPECT_EQ(run.status, 0) << shell << ": " << run.err;
  }
}

}  // namespace
}  // namespace vurovaz

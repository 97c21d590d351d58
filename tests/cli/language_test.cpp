// One language for the whole program: every command's help and every usage error, in English
// and in Japanese (by --lang before or after the command, or by the locale), with no English
// sentence left in the Japanese and no help line wider than 80 columns.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Outcome = test::ProgramRun;

// Runs the same command lines in English and in Japanese and judges the output with detectors
// instead of fixed translations. englishSentence drops quoted text, splits at Japanese characters
// and returns the first line with three prose words in a row. It must find nothing in the Japanese
// output. For help and command messages it must also find something in the English, which shows
// that the case has prose to translate. commands() reads the command list from the program's help,
// so the loops built on it follow that list; env carries the locale variables of a run.
[[nodiscard]] Outcome vurovaz(const std::string& args, const std::string& env = "") {
  return test::runProgram(VUROVAZ_EXE, args, env);
}

// A newline at the very end adds no empty line: "a\nb\n" gives two lines.
[[nodiscard]] std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Text without what stands in quotes ('...', "...", 「...」): names and arguments as typed.
[[nodiscard]] std::string withoutQuoted(const std::string& line) {
  // Copies byte by byte and puts one space in place of a quoted span, so that the words on either
  // side of it do not run together.
  std::string out;
  for (std::size_t at = 0; at < line.size();) {
    const std::string_view rest = std::string_view(line).substr(at);
    // An apostrophe inside a word (game's) opens no quote.
    const bool wordGoesOn = at > 0 && std::isalpha(static_cast<unsigned char>(line[at - 1]));
    // The closing mark that fits the opening one at this position, or null where no quote opens.
    const char* close = rest.starts_with('\'') && !wordGoesOn ? "'"
                        : rest.starts_with('"')               ? "\""
                        : rest.starts_with("「")              ? "」"
                                                              : nullptr;
    if (close == nullptr) {
      out += line[at++];
      continue;
    }
    // The corner bracket is three bytes in UTF-8. The search for the end must start after the
    // opening mark, because a plain quote would otherwise find itself.
    const std::size_t open = rest.starts_with("「") ? 3 : 1;
    const std::size_t end = line.find(close, at + open);
    // A quote that is never closed takes the rest of the line with it.
    if (end == std::string::npos) return out;
    out += ' ';
    at = end + std::string_view(close).size();
  }
  return out;
}

// The program's name and its commands' are names in any language.
const std::set<std::string> kNames = {"vurovaz", "help",    "convert",     "check",         "catalog",
                                      "inspect", "preview", "make-sample", "dump-scenario", "write-empty-db"};

// A word of English prose: letters (and apostrophes) with a lower-case one, so that the
// metavariables (DIR, FILE) are not taken for words, and not a name.
[[nodiscard]] bool isProseWord(std::string word) {
  // Punctuation goes before the name test, so that "check." is still known as a command and
  // "folder," still counts as a word.
  while (!word.empty() && std::string_view(",.;:?!)").find(word.back()) != std::string_view::npos)
    word.pop_back();
  while (!word.empty() && word.front() == '(') word.erase(0, 1);
  if (word.empty() || kNames.contains(word)) return false;
  bool lower = false;
  for (const char c : word) {
    // Any other character rules the word out, which drops "--game", "a.pdb" and "0x10". The cast
    // is needed because isalpha is undefined for negative values.
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '\'') return false;
    lower = lower || std::islower(static_cast<unsigned char>(c));
  }
  // "The" passes and "DIR" does not.
  return lower;
}

// The first run of three English words in text, or empty. Example lines (a command line after
// two spaces) are commands, not prose.
[[nodiscard]] std::string englishSentence(const std::string& text) {
  for (const std::string& line : linesOf(text)) {
    if (line.starts_with("  vurovaz ")) continue;
    // Words with Japanese between them are names in a Japanese sentence, not English prose.
    std::string plain;
    // A byte of 0x80 or more becomes a bar standing alone, which is no prose word and so breaks
    // the run. A Japanese character of three bytes gives three bars.
    for (const char c : withoutQuoted(line))
      plain += static_cast<unsigned char>(c) >= 0x80 ? std::string(" | ") : std::string(1, c);
    std::istringstream words(plain);
    // Declared inside the loop over lines, so a run never continues from one line to the next.
    std::vector<std::string> run;
    for (std::string word; words >> word;) {
      if (!isProseWord(word)) {
        // An option, a metavariable or a command name between two words starts the count again:
        // "the game DIR folder" is no hit, "the game folder" is one.
        run.clear();
        continue;
      }
      run.push_back(word);
      if (run.size() == 3) return line;
    }
  }
  return {};
}

// Measured in columns, not bytes: "ゲームab" is 11 bytes long but 8 columns wide. The line itself is
// returned so that a failed comparison with "" prints it.
[[nodiscard]] std::string wideLine(const std::string& text) {
  for (const std::string& line : linesOf(text))
    if (cli::displayWidth(line) > 80) return line;
  return {};
}

// The commands the program's help lists, so that a new command is covered without a change here.
[[nodiscard]] std::vector<std::string> commands() {
  // Run without a language option, since the list is recognised by its English heading.
  const Outcome help = vurovaz("--help");
  std::vector<std::string> names;
  bool inList = false;
  for (const std::string& line : linesOf(help.out)) {
    if (line == "Commands:") {
      // Exactly two spaces of indentation mark a command; deeper lines continue a description and
      // are passed over. Reading line[2] is defined even for a line of two spaces, where it is the
      // terminating zero.
      inList = true;
    } else if (inList && line.starts_with("  ") && line[2] != ' ') {
      // In "  check  Text" the next space is at 7, and 7 - 2 leaves the five letters of "check".
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (inList && !line.starts_with("  ")) {
      // The first line without the indentation, an empty one included, ends the list.
      inList = false;
    }
  }
  return names;
}

// The tests below expect an empty result from Japanese text, which a detector that never fires
// would also give. The first case therefore must be found, with its apostrophe kept inside the
// word; the others are quotes, metavariables, an example line and names set between Japanese
// characters.
TEST(Language, TheDetectorsFindWhatTheyLookFor) {
  EXPECT_NE(englishSentence("vurovaz: エラー: the game's folder"), "");
  EXPECT_EQ(englishSentence("vurovaz: エラー: 'the game folder' DIR FILE --game"), "");
  EXPECT_EQ(englishSentence("  vurovaz help convert"), "");
  EXPECT_EQ(englishSentence("（convert、catalog、preview、check。"), "");
  EXPECT_EQ(englishSentence("データベース: all、scenario、images（既定は all）"), "");
  // Three characters of two columns and two of one.
  EXPECT_EQ(cli::displayWidth("ゲームab"), 8u);
}

TEST(Language, EveryHelpInBothLanguagesWithin80Columns) {
  const std::vector<std::string> names = commands();
  // Fails if the command list was not recognised, as the loops below would then cover little or
  // nothing.
  ASSERT_GE(names.size(), 8u);
  std::vector<std::string> helps = {"--help", "help"};
  for (const std::string& name : names) {
    // The help of a command is reached in two ways, and both must be translated.
    helps.push_back("help " + name);
    helps.push_back(name + " --help");
  }
  for (const std::string& args : helps) {
    SCOPED_TRACE(args);
    const Outcome english = vurovaz(args);
    ASSERT_EQ(english.status, 0) << english.err;
    EXPECT_EQ(wideLine(english.out), "");
    // If the English had no prose that the detector sees, the empty result for the Japanese would
    // prove nothing.
    EXPECT_NE(englishSentence(english.out), "") << "the English help has no prose:\n" << english.out;
    // The option before and after the command, in both spellings, then the locale alone. In the
    // last case LC_MESSAGES must win over LANG=C.
    for (const auto& [how, env] : {std::pair<std::string, std::string>{"--lang ja " + args, ""},
                                   {args + " --lang=ja", ""},
                                   {args, "LANG=ja_JP.UTF-8"},
                                   {args, "LANG=C LC_MESSAGES=ja_JP.UTF-8"}}) {
      SCOPED_TRACE(how + " " + env);
      const Outcome japanese = vurovaz(how, env);
      ASSERT_EQ(japanese.status, 0) << japanese.err;
      EXPECT_EQ(englishSentence(japanese.out), "") << japanese.out;
      EXPECT_EQ(wideLine(japanese.out), "");
      // The same options are described: as many lines beginning with an option.
      std::size_t englishOptions = 0, japaneseOptions = 0;
      for (const std::string& line : linesOf(english.out)) englishOptions += line.starts_with("  -");
      for (const std::string& line : linesOf(japanese.out)) japaneseOptions += line.starts_with("  -");
      // Catches an option that was left out of one language's help.
      EXPECT_EQ(japaneseOptions, englishOptions);
    }
  }
  // --lang beats the locale.
  EXPECT_EQ(englishSentence(vurovaz("help convert --lang en", "LANG=ja_JP.UTF-8").out).empty(), false);
}

TEST(Language, EveryUsageErrorInBothLanguages) {
  test::TempDir folder;
  ASSERT_EQ(vurovaz("make-sample -q " + test::shellQuoted(folder / "game")).status, 0);
  const std::string game = test::shellQuoted(folder / "game");
  const std::string empty = test::shellQuoted(folder / "empty.pdb");
  // A real database, so that the cases naming it fail on their arguments with status 2; a missing
  // file gives status 1.
  ASSERT_EQ(vurovaz("write-empty-db " + empty).status, 0);
  // Misspellings near a real name (konvert, inpsect, --mdoe) stand beside one near none (xyzzy);
  // the rest are bad values, missing arguments and surplus ones.
  std::vector<std::string> errors = {
      "konvert",
      "xyzzy",
      "help inpsect",
      "convert --game " + game + " --jobs -1",
      "convert --game " + game + " --jobs many",
      "convert --game " + game + " --files pictures",
      "convert --game " + game + " --mode 640x480",
      "convert --game " + game + " --mode 10",
      "convert --game " + game + " --out ''",
      "convert --game",
      "convert --game " + game + " --mdoe 0x10",
      "inspect",
      "inspect a.pdb b.pdb",
      "check " + empty,
      "catalog",
      "dump-scenario",
      "make-sample",
      "make-sample " + test::shellQuoted(folder / "new") + " --pictures 3",
      "make-sample " + test::shellQuoted(folder / "new") + " --scripts 0",
      "preview",
      "preview " + empty + " --scale 17",
      "write-empty-db " + test::shellQuoted(folder / "x.pdb") + " --type abc",
      "write-empty-db",
      "help convert check",
      "--lang de help",
  };
  for (const std::string& name : commands()) errors.push_back(name + " --bogus-option");
  for (const std::string& args : errors) {
    SCOPED_TRACE(args);
    const Outcome english = vurovaz(args);
    EXPECT_EQ(english.status, 2) << english.err;
    EXPECT_NE(english.err.find("vurovaz: error: "), std::string::npos) << english.err;
    EXPECT_EQ(english.err.find("The following"), std::string::npos) << english.err;  // no stock texts
    EXPECT_EQ(english.err.find("could not convert"), std::string::npos) << english.err;
    // The language must be found even where parsing fails before reaching it. "convert --game"
    // becomes "convert --game --lang ja", with the option that lacks its value right before
    // --lang, and "--lang de help" must answer in Japanese although it also names an unknown
    // language.
    for (const auto& [how, env] : {std::pair<std::string, std::string>{args + " --lang ja", ""},
                                   {"--lang ja " + args, ""},
                                   {args, "LC_ALL=ja_JP.UTF-8"}}) {
      SCOPED_TRACE(how + " " + env);
      const Outcome japanese = vurovaz(how, env);
      EXPECT_EQ(japanese.status, 2) << japanese.err;
      EXPECT_NE(japanese.err.find("vurovaz: エラー: "), std::string::npos) << japanese.err;
      EXPECT_EQ(englishSentence(japanese.err), "") << japanese.err;
      // The message belongs on standard error alone.
      EXPECT_EQ(japanese.out, "");
    }
  }
}

TEST(Language, NotesAndErrorsOfTheCommandsInJapanese) {
  test::TempDir folder;
  const std::string game = test::shellQuoted(folder / "game");
  const std::string out = test::shellQuoted(folder / "out");
  ASSERT_EQ(vurovaz("make-sample " + game).status, 0);
  // The cases run in this order on one folder: the first convert writes the databases that the
  // preview, inspect, dump-scenario and check cases read, and make-sample on the game folder fails
  // because that folder is already filled. preview appears twice so that both of its output
  // streams are looked at.
  const struct {
    std::string args;
    int status;
    bool report = false;  // what the command says is on standard output
  } runs[] = {
      {"convert --game " + game + " --out " + out + " --jobs 100", 0},
      {"preview " + test::shellQuoted(folder / "out" / "qlrimg.pdb") + " --out " +
           test::shellQuoted(folder / "png"),
       0},
      {"preview " + test::shellQuoted(folder / "out" / "qlrimg.pdb") + " --out " +
           test::shellQuoted(folder / "png"),
       0, true},
      {"make-sample " + game, 1},
      {"make-sample --force " + test::shellQuoted(folder / "other"), 0, true},
      {"inspect " + test::shellQuoted(folder / "out" / "qlrimg.pdb"), 0, true},
      {"inspect " + test::shellQuoted(folder / "out" / "qlrscn.pdb") + " --game " + game, 0, true},
      {"inspect " + test::shellQuoted(folder / "missing.pdb"), 1},
      {"inspect " + test::shellQuoted(folder / "game" / "system" / "text_data.wbc"), 1},
      {"dump-scenario " + test::shellQuoted(folder / "out" / "qlrscn.pdb") + " --images " +
           test::shellQuoted(folder / "out" / "qlrscn.pdb"),
       1},
      {"check " + test::shellQuoted(folder / "out" / "qlrscn.pdb") + " " +
           test::shellQuoted(folder / "out" / "qlrscn.pdb"),
       1},
      {"catalog --game " + test::shellQuoted(folder / "missing"), 1},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.args);
    const Outcome japanese = vurovaz(run.args + " --lang ja");
    EXPECT_EQ(japanese.status, run.status) << japanese.err;
    const std::string said = run.report ? japanese.out : japanese.err;
    // Silence would pass the search for English, so a case that prints nothing has to fail here.
    EXPECT_NE(said, "") << "the case shows no message";
    EXPECT_EQ(englishSentence(said), "") << said;
    // The second run finds what the Japanese one left behind, so a case must give its message on a
    // repeat as well.
    const Outcome english = vurovaz(run.args);
    EXPECT_NE(englishSentence(run.report ? english.out : english.err), "") << english.err;
  }
}

// A damaged picture record is told in the user's words by both commands that decode it.
TEST(Language, DamagedPicturesAreToldInJapanese) {
  test::TempDir folder;
  const std::string game = test::shellQuoted(folder / "game");
  const std::string out = test::shellQuoted(folder / "out");
  ASSERT_EQ(vurovaz("make-sample " + game).status, 0);
  ASSERT_EQ(vurovaz("convert -q --game " + game + " --out " + out).status, 0);
  // The first record's format byte names no compression method.
  const std::filesystem::path damaged = folder / "damaged.pdb";
  {
    std::string bytes = test::readFileBytes(folder / "out" / "qlrimg.pdb");
    // Makes sure that the four bytes read next exist.
    ASSERT_GT(bytes.size(), 82u);
    std::size_t offset = 0;
    // In a Palm database the record list starts at byte 78, and its first four bytes are the first
    // record's offset, high byte first: 00 00 01 20 gives 0x120, byte 288.
    for (std::size_t i = 78; i < 82; ++i) offset = offset << 8 | static_cast<unsigned char>(bytes[i]);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = static_cast<char>(0xFF);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the program opens it.
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  // The scenario given to check is the intact one, which leaves the picture record as the only
  // thing changed.
  const std::string runs[] = {
      "preview " + test::shellQuoted(damaged) + " --out " + test::shellQuoted(folder / "png"),
      "check " + test::shellQuoted(damaged) + " " + test::shellQuoted(folder / "out" / "qlrscn.pdb"),
  };
  for (const std::string& args : runs) {
    SCOPED_TRACE(args);
    const Outcome japanese = vurovaz(args + " --lang ja");
    EXPECT_EQ(japanese.status, 1);
    // Joined so that it does not matter which stream a command uses for the message.
    const std::string said = japanese.out + japanese.err;
    // Records count from 0, so the damaged first record is number 0 in the message.
    EXPECT_NE(said.find("レコード 0 = "), std::string::npos) << said;
    EXPECT_EQ(englishSentence(said), "") << said;
    const Outcome english = vurovaz(args);
    EXPECT_NE((english.out + english.err).find("unknown compression method"), std::string::npos)
        << english.err;
  }
}

}  // namespace
}  // namespace vurovaz

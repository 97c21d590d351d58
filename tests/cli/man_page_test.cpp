// The man page against the program's own help: the same commands, and for each command the same
// long options, so that neither can change without the other.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

using Options = std::set<std::string>;

// roff writes a hyphen as \-.
[[nodiscard]] std::string withoutRoffHyphens(std::string text) {
  for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
    text.erase(at, 1);
  return text;
}

[[nodiscard]] bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Long options named in a text: "--out" in help output, "\-\-out" in roff.
[[nodiscard]] Options longOptions(const std::string& source) {
  const std::string text = withoutRoffHyphens(source);
  Options found;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) {
    std::size_t end = at + 2;
    while (end < text.size() && isNameCharacter(text[end])) ++end;
    std::string name = text.substr(at + 2, end - at - 2);
    while (!name.empty() && name.back() == '-') name.pop_back();
    if (!name.empty() && name.front() >= 'a' && name.front() <= 'z') found.insert(name);
    at = end;
  }
  found.erase("help");  // every command takes it; the OPTIONS section says so once
  return found;
}

// The man page's commands (".SS vurovaz NAME") with the options of their sections.
[[nodiscard]] std::map<std::string, Options> manPageCommands(const std::string& page) {
  constexpr std::string_view kHeading = ".SS vurovaz ";
  std::map<std::string, Options> commands;
  std::istringstream lines(page);
  std::string line, current, section;
  const auto close = [&] {
    if (!current.empty()) commands[current] = longOptions(section);
    section.clear();
  };
  while (std::getline(lines, line)) {
    if (line.starts_with(kHeading)) {
      close();
      current = withoutRoffHyphens(line.substr(kHeading.size()));
    } else if (line.starts_with(".SH")) {
      close();
      current.clear();
    } else {
      section += line + "\n";
    }
  }
  close();
  return commands;
}

// The commands the program's help lists: lines indented by two or more spaces that begin with a
// lower-case word, followed by two or more spaces and its description.
[[nodiscard]] std::set<std::string> helpCommands(const std::string& help) {
  std::set<std::string> commands;
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start < 2 || start == std::string::npos || line[start] < 'a' || line[start] > 'z') continue;
    std::size_t end = start;
    while (end < line.size() && isNameCharacter(line[end])) ++end;
    if (line.compare(end, 2, "  ") != 0 || line.find_first_not_of(' ', end) == std::string::npos) continue;
    commands.insert(line.substr(start, end - start));
  }
  return commands;
}

TEST(ManPage, NamesEveryCommandAndOptionOfTheHelp) {
  const std::string page = test::readFileBytes(VUROVAZ_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << VUROVAZ_MAN_PAGE;
  const auto documented = manPageCommands(page);

  const test::ProgramRun help = test::runProgram(VUROVAZ_EXE, "--help");
  ASSERT_EQ(help.status, 0) << help.err;
  const auto listed = helpCommands(help.out);
  ASSERT_GE(listed.size(), 5u) << "the help's command list was not recognised:\n" << help.out;

  std::set<std::string> documentedNames;
  for (const auto& [name, options] : documented) documentedNames.insert(name);
  EXPECT_EQ(documentedNames, listed) << "the man page's commands (.SS vurovaz NAME) and --help differ";

  // The program-wide options: the man page's OPTIONS section, the help's first block. Every
  // command takes them too, so the commands' sections need not repeat them.
  const std::size_t options = page.find(".SH OPTIONS");
  ASSERT_NE(options, std::string::npos);
  const std::size_t helpOptions = help.out.find("Options:");
  ASSERT_NE(helpOptions, std::string::npos) << help.out;
  const Options programWide = longOptions(page.substr(options, page.find(".SH COMMANDS") - options));
  EXPECT_EQ(programWide,
            longOptions(help.out.substr(helpOptions, help.out.find("\n\n", helpOptions) - helpOptions)));
  const auto ownOptions = [&programWide](Options all) {
    for (const std::string& name : programWide) all.erase(name);
    return all;
  };

  for (const auto& name : listed) {
    const test::ProgramRun commandHelp = test::runProgram(VUROVAZ_EXE, "help " + name);
    ASSERT_EQ(commandHelp.status, 0) << name << ": " << commandHelp.err;
    const auto it = documented.find(name);
    if (it == documented.end()) continue;
    EXPECT_EQ(ownOptions(it->second), ownOptions(longOptions(commandHelp.out))) << "options of " << name;
  }
}

// The man page's ranges ("28 to 2047") are the program's: the ends are taken, one past them is
// a usage error.
TEST(ManPage, RangesAreThoseOfTheProgram) {
  const std::string page = withoutRoffHyphens(test::readFileBytes(VUROVAZ_MAN_PAGE));
  const struct {
    const char* heading;  // the option's line in the man page
    const char* option;
    bool tryHigh;  // the upper end is run too (the largest sample game is slow to write)
  } ranges[] = {
      {".BI --pictures \" N\"\n", "--pictures", false},
      {".BI --scripts \" N\"\n", "--scripts", true},
  };
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.option);
    const std::size_t at = page.find(range.heading);
    ASSERT_NE(at, std::string::npos);
    const std::string text = page.substr(at + std::string(range.heading).size(), 200);
    const std::size_t to = text.find(" to ");
    ASSERT_NE(to, std::string::npos) << text;
    std::size_t low = to;
    while (low > 0 && std::isdigit(static_cast<unsigned char>(text[low - 1]))) --low;
    const int lowest = std::stoi(text.substr(low, to - low));
    const int highest = std::stoi(text.substr(to + 4));
    const test::ProgramRun help = test::runProgram(VUROVAZ_EXE, "help make-sample");
    EXPECT_NE(help.out.find(std::to_string(lowest) + " (the standard set) to " + std::to_string(highest)),
              std::string::npos)
        << help.out;
    std::vector<std::pair<int, int>> tries = {{lowest - 1, 2}, {lowest, 0}, {highest + 1, 2}};
    if (range.tryHigh) tries.push_back({highest, 0});
    for (const auto& [value, status] : tries) {
      test::TempDir dir;
      const test::ProgramRun run =
          test::runProgram(VUROVAZ_EXE, "make-sample " + test::shellQuoted(dir / "game") + " " +
                                            range.option + " " + std::to_string(value));
      EXPECT_EQ(run.status, status) << value << ": " << run.err;
    }
  }
}

TEST(ManPage, CarriesTheProgramsVersion) {
  const std::string page = test::readFileBytes(VUROVAZ_MAN_PAGE);
  const test::ProgramRun version = test::runProgram(VUROVAZ_EXE, "--version");
  ASSERT_EQ(version.status, 0);
  const std::string number = version.out.substr(0, version.out.find(' ', sizeof "vurovaz"));
  EXPECT_NE(page.find("\"" + number + "\""), std::string::npos) << number;
}

}  // namespace
}  // namespace vurovaz

// The man page against the program's own help: the same commands, and for each command the same
// long options, so that neither can change without the other.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/program_run.h"

namespace vurovaz {
namespace {

using Options = std::set<std::string>;

// Long options named in a text: "--out" in help output, "\-\-out" in roff.
[[nodiscard]] Options longOptions(const std::string& text) {
  Options found;
  const std::regex option(R"((?:--|\\-\\-)([a-z][a-z0-9]*(?:(?:-|\\-)[a-z0-9]+)*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    found.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
  }
  found.erase("help");  // every command takes it; the OPTIONS section says so once
  return found;
}

// The man page's commands (".SS vurovaz NAME") with the options of their sections.
[[nodiscard]] std::map<std::string, Options> manPageCommands(const std::string& page) {
  std::map<std::string, Options> commands;
  const std::regex heading(R"(^\.SS vurovaz ([a-z\\-]+)$)");
  std::istringstream lines(page);
  std::string line, current, section;
  const auto close = [&] {
    if (!current.empty()) commands[current] = longOptions(section);
    section.clear();
  };
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, heading)) {
      close();
      current = std::regex_replace(match[1].str(), std::regex(R"(\\-)"), "-");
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

// The commands the program's help lists: indented lines that begin with a lower-case word.
[[nodiscard]] std::set<std::string> helpCommands(const std::string& help) {
  std::set<std::string> commands;
  const std::regex row(R"(^  +([a-z][a-z0-9-]*)  +\S)");
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_search(line, match, row)) commands.insert(match[1].str());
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

  for (const auto& name : listed) {
    const test::ProgramRun commandHelp = test::runProgram(VUROVAZ_EXE, "help " + name);
    ASSERT_EQ(commandHelp.status, 0) << name << ": " << commandHelp.err;
    const auto it = documented.find(name);
    if (it == documented.end()) continue;
    EXPECT_EQ(it->second, longOptions(commandHelp.out)) << "options of " << name;
  }
  // The program-wide options: the man page's OPTIONS section, the help's first block.
  const std::size_t options = page.find(".SH OPTIONS");
  ASSERT_NE(options, std::string::npos);
  const std::size_t helpOptions = help.out.find("Options:");
  ASSERT_NE(helpOptions, std::string::npos) << help.out;
  EXPECT_EQ(longOptions(page.substr(options, page.find(".SH COMMANDS") - options)),
            longOptions(help.out.substr(helpOptions, help.out.find("\n\n", helpOptions) - helpOptions)));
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

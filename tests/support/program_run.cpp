/*
 * Builds one shell command line, runs it through std::system and hands back the exit status with
 * both output streams, which pass through files in a temporary folder that lives only for the
 * call.
 */
#include "support/program_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace vurovaz::test {

ProgramRun runProgram(const std::string& program, const std::string& args, const std::string& env) {
  TempDir capture;
  const std::string command = "env -u VUROVAZ_GAME_DIR -u LC_ALL -u LC_MESSAGES -u LANG " + env +
                              " timeout -k 5 " + std::to_string(kProgramTimeoutSeconds) + " " +
                              shellQuoted(program) + " " + args + " >" + shellQuoted(capture / "out") +
                              " 2>" + shellQuoted(capture / "err") + " </dev/null";
  const int raw = std::system(command.c_str());
  // Both files are read while capture still exists; its destructor runs after the result is built.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFileBytes(capture / "out"),
          readFileBytes(capture / "err")};
}

std::string shellQuoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so it's becomes 'it'\''s'.
  for (const char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace vurovaz::test

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "scenario/bytecode_reader.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {

// "vurovaz dump-scenario FILE": every record of a scenario database as readable text, texts in
// UTF-8. A damaged record is listed up to the damage and makes the exit status 1.
void addDumpScenarioCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("dump-scenario", "List the byte code of every record of qlrscn.pdb");
  auto path = std::make_shared<std::string>();
  command->add_option("file", *path, "The scenario database file")->required();
  command->callback([path, &exitCode] {
    std::ifstream in(*path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      std::fprintf(stderr, "vurovaz: %s: cannot read the file\n", path->c_str());
      exitCode = kExitFailure;
      return;
    }
    const ScenarioDump dump = dumpScenarioDatabase(bytes);
    if (!dump.readable) {
      std::fprintf(stderr, "vurovaz: %s: %s", path->c_str(), dump.text.c_str());
      exitCode = kExitFailure;
      return;
    }
    std::fputs(cp932ToUtf8(dump.text).c_str(), stdout);
    if (dump.damagedRecords > 0) {
      std::fprintf(stderr, "vurovaz: %s: %zu damaged record(s)\n", path->c_str(), dump.damagedRecords);
    }
    exitCode = dump.damagedRecords > 0 ? kExitFailure : kExitOk;
  });
}

}  // namespace vurovaz::cli

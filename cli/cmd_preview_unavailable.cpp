// The preview command of a build without libpng (the MinGW build has none): it is listed, and
// says why it cannot run.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "commands.h"

namespace vurovaz::cli {

void addPreviewCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("preview", "Write every picture of an image database as a PNG file");
  command->allow_extras();
  command->callback([&exitCode] {
    std::fputs("vurovaz: error: this build of vurovaz has no PNG support; preview is not available\n",
               stderr);
    exitCode = kExitFailure;
  });
}

}  // namespace vurovaz::cli

// The preview command of a build without libpng (the MinGW build has none): it is listed, and
// says why it cannot run.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "command_line.h"
#include "commands.h"

namespace vurovaz::cli {

void addPreviewCommand(CLI::App& app, int& exitCode, const Session& session) {
  auto* command =
      app.add_subcommand("preview", session.text("Write every picture of an image database as a PNG file",
                                                 "画像データベースの絵をすべて PNG ファイルに書き出す"));
  command->allow_extras();
  command->callback([&exitCode, &session] {
    session.error(session.text("this build has no PNG support; preview is not available",
                               "この版は PNG を書けないので、preview は使えません"));
    exitCode = kExitFailure;
  });
}

}  // namespace vurovaz::cli

// vurovaz_test_driver COMMAND ARGS...: one step of the Windows program's test, run under Wine
// next to the running vurovaz.exe. Prints every failed check; exit code 1 when any failed.
#include <cstdio>

#include "driver.h"

int main(int argc, char** argv) {
  using namespace vurovaz::windows_test;
  std::vector<std::pair<std::string, Command>> commands{
      {"resources", checkResources}, {"panel", checkPanel}, {"text-fits", checkTextFits}};
  registerScenarios(commands);

  const std::string name = argc > 1 ? argv[1] : "";
  const std::vector<std::string> args(argv + (argc > 1 ? 2 : 1), argv + argc);
  for (const auto& [commandName, command] : commands) {
    if (commandName != name) continue;
    Checks checks;
    command(checks, args);
    std::printf("%s: %d checks, %d failed\n", name.c_str(), checks.checks(), checks.failures());
    return checks.failures() == 0 && checks.checks() > 0 ? 0 : 1;
  }
  std::printf("unknown command \"%s\"; commands:", name.c_str());
  for (const auto& [commandName, command] : commands) std::printf(" %s", commandName.c_str());
  std::printf("\n");
  return 2;
}

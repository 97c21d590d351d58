// vurovaz_test_driver COMMAND ARGS...: one step of the Windows program's test, run under Wine
// next to the running vurovaz.exe. Prints every failed check; exit code 1 when any failed.
#include <cstdio>

#include "driver.h"

// wmain: the arguments (paths in any language) arrive whole whatever the prefix's code page.
int wmain(int argc, wchar_t** argv) {
  using namespace vurovaz::windows_test;
  // Sizes and fonts in real pixels at the screen's DPI, as the per-monitor aware program has them.
  SetProcessDPIAware();
  std::vector<std::pair<std::string, Command>> commands{
      {"resources", checkResources}, {"panel", checkPanel}, {"text-fits", checkTextFits}};
  registerScenarios(commands);

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(fromWide(argv[i]));
  const std::string name = args.empty() ? "" : args.front();
  if (!args.empty()) args.erase(args.begin());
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

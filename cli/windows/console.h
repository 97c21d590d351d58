// The console of the command line on Windows: the program's texts are UTF-8 (its manifest makes
// UTF-8 the process's code page, so argv and file names are UTF-8 too), and the console shows
// them as such only with its output code page switched to UTF-8; the progress line's erase
// sequence needs the console's terminal processing. Elsewhere the terminal takes the bytes as
// they are, and this is nothing.
#pragma once

namespace vurovaz::cli {

#ifdef _WIN32
// Switches the console for the program's run and restores it afterwards.
class ConsoleSetup {
 public:
  ConsoleSetup();
  ~ConsoleSetup();
  ConsoleSetup(const ConsoleSetup&) = delete;
  ConsoleSetup& operator=(const ConsoleSetup&) = delete;

 private:
  unsigned previousOutputPage_ = 0;
  unsigned long previousErrorMode_ = 0;
  bool errorModeChanged_ = false;
};
#else
class ConsoleSetup {};
#endif

}  // namespace vurovaz::cli

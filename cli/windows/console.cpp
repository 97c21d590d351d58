#include "windows/console.h"

#include <windows.h>

namespace vurovaz::cli {

ConsoleSetup::ConsoleSetup() : previousOutputPage_(GetConsoleOutputCP()) {
  // 0 when there is no console (output to a file or a pipe): then nothing is changed.
  if (previousOutputPage_ != 0) SetConsoleOutputCP(CP_UTF8);
  // Standard error is where the progress line goes.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
    previousErrorMode_ = mode;
    errorModeChanged_ = SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
}

ConsoleSetup::~ConsoleSetup() {
  if (previousOutputPage_ != 0) SetConsoleOutputCP(previousOutputPage_);
  if (errorModeChanged_) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), previousErrorMode_);
}

}  // namespace vurovaz::cli

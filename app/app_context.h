// What the program knows about itself, written once at start-up on the user-interface thread
// and read afterwards.
#pragma once

#include <string>

#include "app/win32.h"

namespace vurovaz::app {

struct AppContext {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;  // owner of the compressor's warning box
  std::wstring modulePath;    // the program's own executable
  bool hasMmx = false;        // shown in the About box only
  bool has3DNow = false;
  bool hasSse = false;
};

// Fills the context, probes the processor and initialises the common controls (the panel's
// progress bar) and COM (the folder browser). Runs once, before the panel is created.
void probeCpu(HINSTANCE instance, HWND mainWindow, AppContext& context);

}  // namespace vurovaz::app

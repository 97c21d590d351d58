// The About box, dialog 105: the version from the program's own version resource and the
// processor features found at start-up, shown as check boxes the user cannot change.
#pragma once

#include "app/app_context.h"

namespace vurovaz::app {

class AboutBox {
 public:
  explicit AboutBox(const AppContext& context) noexcept : context_(context) {}

  // Modal, owned by the main window; returns when the user closes it.
  void run();

  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void showVersion(HWND dialog) const;

  const AppContext& context_;
};

}  // namespace vurovaz::app

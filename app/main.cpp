// The Windows program: the main window with the converter panel, run until the window closes.
#include "app/app_context.h"
#include "app/main_window.h"
#include "app/panel_dialog.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace vurovaz::app;
  AppContext context;
  MainWindow mainWindow(context);
  if (!mainWindow.create(instance)) return 0;
  probeCpu(instance, mainWindow.handle(), context);

  PanelDialog panel(context);
  if (!mainWindow.attachPanel(panel)) return 0;
  ShowWindow(mainWindow.handle(), SW_SHOW);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (panel.handle() != nullptr && IsDialogMessageW(panel.handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A job still running is cancelled and waited for by the panel's destructor.
  return 0;
}

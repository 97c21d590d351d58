// The main window: a fixed-size frame with the menu, whose whole client area is the converter
// panel. Its procedure handles the menu commands and ends the message loop when it is destroyed.
#pragma once

#include "app/app_context.h"

namespace vurovaz::app {

class PanelDialog;

class MainWindow {
 public:
  explicit MainWindow(AppContext& context) noexcept : context_(context) {}
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Registers the window class and creates the window, not yet shown. False when it fails.
  [[nodiscard]] bool create(HINSTANCE instance);
  [[nodiscard]] HWND handle() const noexcept { return window_; }

  // Creates the panel inside the window and fits the frame around it.
  [[nodiscard]] bool attachPanel(PanelDialog& panel);

  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void onCommand(WORD command);
  void fitFrameToPanel();
  void fitFrameToScaledPanel();

  AppContext& context_;
  HWND window_ = nullptr;
  HWND panel_ = nullptr;
};

}  // namespace vurovaz::app

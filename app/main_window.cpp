#include "app/main_window.h"

#include "app/about_box.h"
#include "app/app_text.h"
#include "app/home_page.h"
#include "app/panel_dialog.h"
#include "app/resource_ids.h"

namespace vurovaz::app {
namespace {

constexpr wchar_t kClassName[] = L"PalmQuillmer2Class";
constexpr wchar_t kTitle[] = L"PalmQuillmer2 converter";
constexpr DWORD kStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kProvisionalSize = 128;  // pixels, until the frame is fitted to the panel

}  // namespace

bool MainWindow::create(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0) return false;

  UniqueMenu menu(LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MENU)));
  if (!isWebAddress(kHomePage)) EnableMenuItem(menu.get(), IDM_HOMEPAGE, MF_BYCOMMAND | MF_GRAYED);
  // windowProc records window_ at WM_NCCREATE, before CreateWindowExW returns.
  if (CreateWindowExW(WS_EX_ACCEPTFILES, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                      kProvisionalSize, kProvisionalSize, nullptr, menu.get(), instance, this) == nullptr) {
    return false;
  }
  (void)menu.release();  // destroyed with the window from now on
  return true;
}

bool MainWindow::attachPanel(PanelDialog& panel) {
  panel_ = panel.create(window_);
  if (panel_ == nullptr) return false;
  fitFrameToPanel();
  return true;
}

// Outer size is the panel plus a border on both sides, the menu bar and the caption. With a
// 3-pixel border, a 20-pixel menu and a 23-pixel caption, a 400x300 panel needs 406x349.
// GetWindowRect gives screen coordinates, so only the differences are used.
void MainWindow::fitFrameToPanel() {
  RECT panel{};
  GetWindowRect(panel_, &panel);
  const int width = panel.right - panel.left;
  const int height = panel.bottom - panel.top;
  SetWindowPos(window_, nullptr, 0, 0, width + 2 * GetSystemMetrics(SM_CXDLGFRAME),
               height + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYMENU) +
                   GetSystemMetrics(SM_CYCAPTION),
               SWP_NOMOVE | SWP_NOZORDER);
  MoveWindow(panel_, 0, 0, width, height, TRUE);
}

void MainWindow::fitFrameToScaledPanel() {
  // The system metrics are those of the system's DPI, not the new screen's: the frame's own
  // edges are measured instead.
  RECT frame{}, client{}, panel{};
  GetWindowRect(window_, &frame);
  GetClientRect(window_, &client);
  GetWindowRect(panel_, &panel);
  const int width = (panel.right - panel.left) + (frame.right - frame.left) - client.right;
  const int height = (panel.bottom - panel.top) + (frame.bottom - frame.top) - client.bottom;
  SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MoveWindow(panel_, 0, 0, panel.right - panel.left, panel.bottom - panel.top, TRUE);
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // WM_GETMINMAXINFO comes even before WM_NCCREATE.
  return self != nullptr ? self->handleMessage(window, message, wParam, lParam)
                         : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      onCommand(LOWORD(wParam));
      return 0;
    case WM_DPICHANGED: {
      // Moved to a screen of another scaling: the panel has been laid out anew at its DPI; the
      // frame takes the place Windows suggests and is fitted around the panel again.
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      if (panel_ != nullptr) fitFrameToScaledPanel();
      return 0;
    }
    case WM_SETFOCUS:
      // The frame has no controls of its own; the panel puts the focus back on its control.
      if (panel_ != nullptr) SetFocus(panel_);
      return 0;
    case WM_DESTROY:
      if (panel_ != nullptr) DestroyWindow(panel_);
      panel_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void MainWindow::onCommand(WORD command) {
  switch (command) {
    case IDM_ABOUT:
      AboutBox(context_).run();
      break;
    case IDM_EXIT:
      DestroyWindow(window_);
      break;
    case IDM_HOMEPAGE:
      if (isWebAddress(kHomePage))
        ShellExecuteW(nullptr, nullptr, wideFromUtf8(kHomePage).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      break;
    default:
      break;
  }
}

}  // namespace vurovaz::app

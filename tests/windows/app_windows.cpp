#include <array>

#include "driver.h"

namespace vurovaz::windows_test {
namespace {

constexpr UINT kAnswerWaitMs = 5'000;
constexpr int kMessageBoxTextId = 0xFFFF;  // the text static of a message box
constexpr std::array kInputIds{1001, 1002, 1004, 1005, 1006, 1007};

// Input and result of one EnumWindows pass, handed to the callback through its LPARAM. The title
// is compared with textOf(), so it has to be CP932.
struct TopLevelSearch {
  DWORD processId;
  const char* className;
  std::string title;
  HWND found = nullptr;
};

BOOL CALLBACK matchTopLevel(HWND window, LPARAM lParam) {
  auto& search = *reinterpret_cast<TopLevelSearch*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // Returning TRUE goes on to the next window. The process is compared first, so that textOf()
  // below sends its messages only to visible windows of the wanted process and class.
  if (processId != search.processId || !IsWindowVisible(window)) return TRUE;
  if (classOf(window) != search.className || textOf(window) != search.title) return TRUE;
  search.found = window;
  return FALSE;
}

BOOL CALLBACK collectChild(HWND window, LPARAM lParam) {
  auto& children = *reinterpret_cast<std::vector<HWND>*>(lParam);
  children.push_back(window);
  return TRUE;
}

}  // namespace

LRESULT sendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A timeout gives the same 0 as a real answer of 0, so callers cannot tell the two apart.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerWaitMs, &result))
    return 0;
  return static_cast<LRESULT>(result);
}

LRESULT sendWideTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerWaitMs, &result))
    return 0;
  return static_cast<LRESULT>(result);
}

std::string textOf(HWND window) {
  // GetWindowTextA does not ask a control of another process; WM_GETTEXT does. The UTF-16 form
  // is asked for because Wine hands some texts across processes unconverted.
  const auto length = static_cast<std::size_t>(sendWideTo(window, WM_GETTEXTLENGTH));
  // The extra unit holds the terminating null, which WM_GETTEXT counts in the buffer size but not
  // in its answer: 変換開始 needs a buffer of 5, reports 4 copied and is cut to 4.
  std::wstring text(length + 1, L'\0');
  const auto copied = sendWideTo(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied));
  return fromWide(text);
}

std::string classOf(HWND window) {
  std::array<char, 256> name{};
  return std::string(name.data(), static_cast<std::size_t>(GetClassNameA(window, name.data(), name.size())));
}

void setText(HWND window, const std::string& text) {
  const std::wstring wide = toWide(text);
  sendWideTo(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string comboRowText(HWND combo, std::size_t row) {
  // For a row that does not exist the combo answers CB_ERR, which is -1: the buffer gets length 0,
  // the second message fails too, and the result is an empty string.
  std::wstring text(static_cast<std::size_t>(sendWideTo(combo, CB_GETLBTEXTLEN, row)) + 1, L'\0');
  const auto copied = sendWideTo(combo, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return fromWide(text);
}

std::vector<HWND> childrenOf(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&children));
  // EnumChildWindows also walks the children of children, so everything whose direct parent is
  // another window is dropped.
  std::erase_if(children, [parent](HWND child) { return GetParent(child) != parent; });
  return children;
}

void postCommand(HWND dialog, int id) {
  // Sending instead of posting would hold the driver until the handler returns, and a handler that
  // shows a modal message box returns only once that box is closed.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

App findApp(Checks& checks) {
  App app;
  const bool found = waitFor(
      [&] {
        // Both handles are looked up afresh on each poll, so a main window that appears before its
        // panel is simply tried again.
        app.main = FindWindowA("PalmQuillmer2Class", "PalmQuillmer2 converter");
        app.panel = app.main != nullptr ? FindWindowExA(app.main, nullptr, "#32770", nullptr) : nullptr;
        return app.panel != nullptr && IsWindowVisible(app.main);
      },
      kShortWaitMs * 3);
  if (!found) checks.fatal("the main window \"PalmQuillmer2 converter\" with its panel did not appear");
  app.threadId = GetWindowThreadProcessId(app.main, &app.processId);
  return app;
}

HWND findTopLevel(DWORD processId, const char* className, const std::string& title) {
  TopLevelSearch search{processId, className, title};
  EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND expectMessageBox(Checks& checks, const App& app, const std::string& expectedUtf8, int timeoutMs) {
  HWND box = nullptr;
  if (!waitFor([&] { return (box = findTopLevel(app.processId, "#32770", "vurovaz")) != nullptr; },
               timeoutMs)) {
    checks.expect(false,
                  "no message box \"" + expectedUtf8 + "\" within " + std::to_string(timeoutMs) + " ms");
    return nullptr;
  }
  checks.expectText(textOf(GetDlgItem(box, kMessageBoxTextId)), expectedUtf8, "message box text");
  checks.expect(GetWindow(box, GW_OWNER) == app.main, "the message box is owned by the main window");
  return box;
}

void dismiss(Checks& checks, HWND box) {
  if (box == nullptr) return;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  checks.expect(waitFor([box] { return !IsWindow(box); }, kShortWaitMs), "the message box closes on OK");
}

void expectIdle(Checks& checks, const App& app) {
  const std::string start = "変換開始";
  const bool idle = waitFor(
      [&] {
        for (const int id : kInputIds) {
          if (!IsWindowEnabled(app.control(id))) return false;
        }
        return textOf(app.control(IDOK)) == start;
      },
      kShortWaitMs);
  checks.expect(idle, "the panel is idle again: every input enabled, the button reads 変換開始");
}

}  // namespace vurovaz::windows_test

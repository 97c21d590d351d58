// The test driver's shared pieces: it works the windows of a running vurovaz.exe from another
// process with ordinary window messages, every wait bounded, and reports each check it makes.
// The driver reads and writes the program's texts as UTF-16 (WM_GETTEXT, WM_SETTEXT) and keeps
// them as UTF-8, as its own literals and arguments are.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vurovaz::windows_test {

inline constexpr int kShortWaitMs = 10'000;
inline constexpr int kConversionWaitMs = 90'000;

[[nodiscard]] std::wstring toWide(std::string_view utf8Text);
[[nodiscard]] std::string fromWide(std::wstring_view wide);

// Counts checks and prints every failure as it happens.
class Checks {
 public:
  void expect(bool ok, const std::string& what);
  // Both texts UTF-8.
  void expectText(const std::string& actual, const std::string& expected, const std::string& what);
  void expectNumber(long long actual, long long expected, const std::string& what);
  // Stops the command: a later check would only repeat this failure.
  [[noreturn]] void fatal(const std::string& what);
  [[nodiscard]] int checks() const noexcept { return checks_; }
  [[nodiscard]] int failures() const noexcept { return failures_; }

 private:
  int checks_ = 0;
  int failures_ = 0;
};

// Polls condition every 50 ms until it holds; false when timeoutMs passed first.
[[nodiscard]] bool waitFor(const std::function<bool()>& condition, int timeoutMs);

// SendMessage with a bound, for windows of the other process; 0 when it gets no answer.
LRESULT sendTo(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT sendWideTo(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
[[nodiscard]] std::string textOf(HWND window);
[[nodiscard]] std::string classOf(HWND window);
void setText(HWND window, const std::string& text);
[[nodiscard]] std::string comboRowText(HWND combo, std::size_t row);
[[nodiscard]] std::vector<HWND> childrenOf(HWND parent);
// Posts a button's command to its dialog, as a click does, without waiting for the handler.
void postCommand(HWND dialog, int id);

struct App {
  HWND main = nullptr;
  HWND panel = nullptr;
  DWORD processId = 0;
  DWORD threadId = 0;
  [[nodiscard]] HWND control(int id) const { return GetDlgItem(panel, id); }
};

// Waits for the program's main window and its panel; stops the command when they do not come.
[[nodiscard]] App findApp(Checks& checks);
// A visible top-level window of the process with this class and title, or null.
[[nodiscard]] HWND findTopLevel(DWORD processId, const char* className, const std::string& title);
// Waits for a "vurovaz" message box and checks its text and owner; null when none came.
HWND expectMessageBox(Checks& checks, const App& app, const std::string& expectedUtf8, int timeoutMs);
// Presses OK on a message box and waits until it is gone.
void dismiss(Checks& checks, HWND box);
// Waits for the idle panel: start caption, every input enabled.
void expectIdle(Checks& checks, const App& app);

using Command = std::function<void(Checks&, const std::vector<std::string>& args)>;
void checkResources(Checks& checks, const std::vector<std::string>& args);
void checkPanel(Checks& checks, const std::vector<std::string>& args);
void checkTextFits(Checks& checks, const std::vector<std::string>& args);
void registerScenarios(std::vector<std::pair<std::string, Command>>& commands);

}  // namespace vurovaz::windows_test

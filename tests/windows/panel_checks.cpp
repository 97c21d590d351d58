// The running program as it opens: the main window, the panel's controls with their texts, the
// combos' rows and item data, the defaults, the game folder from the registry and the focus.
#include "driver.h"

#include <commctrl.h>

namespace vurovaz::windows_test {
namespace {

// The entry's place in the array is its key: checkControls compares entry i with the i-th child
// window of the panel, so a control added to the dialog needs its entry at the same place here.
struct LiveControl {
  int id;
  const char* className;
  const char* text;  // UTF-8; nullptr: checked apart (the folder fields)
};

// These are the 17 controls of kPanelItems in resource_checks.cpp, in the same order, as live
// windows instead of template records. The combos carry no text either; checkCombo reads their
// rows. 0xFFFF marks a control without an id of its own.
const LiveControl kControls[] = {
    {1, "Button", "変換開始"},
    {0xFFFF, "Static", ""},
    {0xFFFF, "Static", "Quillmer2のインストールされているフォルダ"},
    {1001, "Edit", nullptr},
    {1004, "Button", "参照"},
    {0xFFFF, "Static", "PDBを出力するフォルダ"},
    {1002, "Edit", nullptr},
    {1005, "Button", "参照"},
    {0xFFFF, "Button", "変換設定"},
    {0xFFFF, "Static", "解像度と色数"},
    {1006, "ComboBox", nullptr},
    {0xFFFF, "Static", "変換するファイル"},
    {1007, "ComboBox", nullptr},
    {1010, "Static", ""},
    {0xFFFF, "Static", ""},
    {1003, "msctls_progress32", ""},
    {1008, "Static", "0.0%"},
};

// The value is the item data stored with the row, compared apart from the text, so a row with the
// right words and the wrong number still fails.
struct Row {
  const char* text;  // UTF-8
  LRESULT value;
};

const Row kModeRows[] = {
    {"160x160 , 4bpp(monochrome)", 0x00}, {"160x160 , 8bpp(color)", 0x10}, {"160x160 , 16bpp(color)", 0x20},
    {"320x320 , 4bpp(monochrome)", 0x80}, {"320x320 , 8bpp(color)", 0x90}, {"320x320 , 16bpp(color)", 0xA0},
    {"240x320 , 4bpp(monochrome)", 0xC0},
};
const Row kFileSetRows[] = {{"全て", 0}, {"シナリオファイルのみ", 1}, {"画像ファイルのみ", 2}};

void checkMainWindow(Checks& checks, const App& app) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(app.main, GWL_STYLE));
  const DWORD wanted = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // The mask is wider than the wanted bits: a sizing border, a maximize box or the child style
  // would survive the masking and make the number differ from wanted, so their absence is checked
  // too.
  checks.expectNumber(style & (wanted | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CHILD), wanted,
                      "main window style");
  checks.expect(GetWindowLongPtrA(app.main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, "main window accepts files");
  checks.expect(GetClassLongPtrA(app.main, GCL_STYLE) & CS_OWNDC, "main window class has CS_OWNDC");
  checks.expect(GetMenu(app.main) != nullptr, "main window has a menu");

  // The frame is fitted to the panel, which sits at the client area's origin.
  RECT frame{}, panel{}, client{};
  GetWindowRect(app.main, &frame);
  GetWindowRect(app.panel, &panel);
  GetClientRect(app.main, &client);
  // The panel's size is taken from the live window, so the sums below hold at whatever DPI it was
  // laid out. With a dialog frame 3 pixels thick, a panel 334 wide needs a frame of 334 + 2 * 3 =
  // 340.
  const int width = panel.right - panel.left, height = panel.bottom - panel.top;
  checks.expectNumber(frame.right - frame.left, width + 2 * GetSystemMetrics(SM_CXDLGFRAME), "frame width");
  checks.expectNumber(frame.bottom - frame.top,
                      height + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYMENU) +
                          GetSystemMetrics(SM_CYCAPTION),
                      "frame height");
  // GetWindowRect gave the panel in screen coordinates, so the client origin has to be converted
  // before the two can be compared.
  POINT origin{0, 0};
  ClientToScreen(app.main, &origin);
  checks.expect(origin.x == panel.left && origin.y == panel.top,
                "the panel sits at the client area's origin");
  checks.expect(client.right == width && client.bottom == height, "the client area is exactly the panel");

  const auto panelStyle = static_cast<DWORD>(GetWindowLongPtrA(app.panel, GWL_STYLE));
  checks.expectNumber(panelStyle & (WS_CHILD | WS_VISIBLE | WS_CAPTION), WS_CHILD | WS_VISIBLE,
                      "panel style");
  checks.expect(GetWindowLongPtrA(app.panel, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, "panel accepts files");
}

void checkControls(Checks& checks, const App& app, const std::string& gameFolder,
                   const std::string& outputFolder) {
  // The count is checked first and the loop stops at the shorter of the two lists, so a missing or
  // extra control is reported without reading past either end.
  const std::vector<HWND> children = childrenOf(app.panel);
  checks.expectNumber(static_cast<long long>(children.size()), std::size(kControls), "panel control count");
  for (std::size_t i = 0; i < std::size(kControls) && i < children.size(); ++i) {
    const LiveControl& want = kControls[i];
    const std::string where = "panel control " + std::to_string(i) + " (" + want.className + ")";
    // GetDlgCtrlID returns an int, and a control without an id may come back as -1; the mask turns
    // that into 0xFFFF, the value in the table.
    checks.expectNumber(GetDlgCtrlID(children[i]) & 0xFFFF, want.id, where + " id");
    checks.expectText(classOf(children[i]), want.className, where + " class");
    if (want.text != nullptr) checks.expectText(textOf(children[i]), want.text, where + " text");
    checks.expect(IsWindowEnabled(children[i]), where + " enabled");
  }
  checks.expectText(textOf(app.control(1001)), gameFolder, "game folder field (from the registry)");
  checks.expectText(textOf(app.control(1002)), outputFolder, "output folder field (the program's folder)");
}

// N comes from the table itself, so adding a row there also raises the expected row count.
template <std::size_t N>
void checkCombo(Checks& checks, HWND combo, const Row (&rows)[N], int selected, const std::string& name) {
  checks.expectNumber(sendTo(combo, CB_GETCOUNT), N, name + " rows");
  for (std::size_t i = 0; i < N; ++i) {
    const std::string text = comboRowText(combo, i);
    checks.expectText(text, rows[i].text, name + " row " + std::to_string(i) + " text");
    checks.expectNumber(sendTo(combo, CB_GETITEMDATA, i), rows[i].value,
                        name + " row " + std::to_string(i) + " data");
  }
  // With no row selected the message returns CB_ERR, which is -1 and matches no expected row.
  checks.expectNumber(sendTo(combo, CB_GETCURSEL), selected, name + " selected row");
}

void checkProgressAndFocus(Checks& checks, const App& app) {
  const HWND progress = app.control(1003);
  // wParam chooses the limit that PBM_GETRANGE returns: TRUE the low one, FALSE the high one.
  checks.expectNumber(sendTo(progress, PBM_GETRANGE, TRUE, 0), 0, "progress range low");
  checks.expectNumber(sendTo(progress, PBM_GETRANGE, FALSE, 0), 100, "progress range high");
  checks.expectNumber(sendTo(progress, PBM_GETPOS), 0, "progress position");
  GUITHREADINFO thread{};
  // GetGUIThreadInfo fails unless cbSize holds the structure's size.
  thread.cbSize = sizeof thread;
  // The focus belongs to the program's thread, where the driver's own GetFocus would not see it.
  // It is polled because the window can be found before the focus has settled.
  const bool focused = waitFor(
      [&] { return GetGUIThreadInfo(app.threadId, &thread) && thread.hwndFocus == app.control(IDOK); },
      kShortWaitMs);
  checks.expect(focused, "the start button has the focus");
}

}  // namespace

void checkPanel(Checks& checks, const std::vector<std::string>& args) {
  // Both arguments are indexed below without another test, so this line has to end the command
  // when the count is wrong.
  if (args.size() != 2) checks.fatal("usage: panel EXPECTED-GAME-FOLDER EXPECTED-OUTPUT-FOLDER");
  const App app = findApp(checks);
  checkMainWindow(checks, app);
  checkControls(checks, app, args[0], args[1]);
  // The number after the table is the row selected at start, counted from 0: row 1 is "160x160 ,
  // 8bpp(color)" with data 0x10.
  checkCombo(checks, app.control(1006), kModeRows, 1, "resolution combo");
  checkCombo(checks, app.control(1007), kFileSetRows, 0, "file combo");
  checkProgressAndFocus(checks, app);
}

}  // namespace vurovaz::windows_test

// What the user does with the running program: start, cancel and refused starts, the keyboard,
// both folder browsers, the About box and closing the window during a job.
#include "driver.h"

#include <commctrl.h>
#include <cpuid.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace vurovaz::windows_test {
namespace {

constexpr int kModeCombo = 1006;
constexpr int kFileCombo = 1007;
constexpr int kDefaultModeRow = 1;
constexpr const char* kAboutTitle = "About qlrconv utility...";

void expectRunning(Checks& checks, const App& app) {
  const std::string cancel = "変換中止";
  checks.expect(waitFor([&] { return textOf(app.control(IDOK)) == cancel; }, kShortWaitMs),
                "a started job shows 変換中止 on the button");
  for (const int id : {1001, 1002, 1004, 1005, 1006, 1007}) {
    checks.expect(!IsWindowEnabled(app.control(id)),
                  "input " + std::to_string(id) + " disabled during the job");
  }
}

// A top-level dialog of the program owned by the main window, other than the panel's message
// boxes and the About box: the open-file dialog or the folder browser.
[[nodiscard]] HWND waitForChooser(Checks& checks, const App& app) {
  HWND chooser = nullptr;
  const auto find = [&] {
    for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr); window != nullptr;
         window = FindWindowExA(nullptr, window, "#32770", nullptr)) {
      DWORD processId = 0;
      GetWindowThreadProcessId(window, &processId);
      if (processId == app.processId && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == app.main) {
        chooser = window;
        return true;
      }
    }
    return false;
  };
  if (!waitFor(find, kShortWaitMs)) checks.expect(false, "the chooser dialog did not open");
  return chooser;
}

void closeChooser(Checks& checks, HWND chooser, int command) {
  if (chooser == nullptr) return;
  PostMessageA(chooser, WM_COMMAND, command, 0);
  checks.expect(waitFor([chooser] { return !IsWindow(chooser); }, kShortWaitMs), "the chooser dialog closes");
}

void pressKey(Checks& checks, const App& app, BYTE key) {
  SetForegroundWindow(app.main);
  checks.expect(waitFor([&] { return GetForegroundWindow() == app.main; }, kShortWaitMs),
                "the main window comes to the foreground");
  keybd_event(key, 0, 0, 0);
  keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
}

// refused-modes DEFAULT-OUTPUT: rows 5 and 6 are refused; an emptied output folder field
// falls back to the program's folder.
void refusedModes(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 1) checks.fatal("usage: refused-modes DEFAULT-OUTPUT-FOLDER");
  const App app = findApp(checks);
  setText(app.control(1002), "");
  for (const int row : {5, 6}) {
    sendTo(app.control(kModeCombo), CB_SETCURSEL, row);
    postCommand(app.panel, IDOK);
    dismiss(checks, expectMessageBox(checks, app, "まだ未対応です\nすまぬ", kShortWaitMs));
    expectIdle(checks, app);
  }
  checks.expectText(textOf(app.control(1002)), args[0], "an empty output folder is the program's folder");
  sendTo(app.control(kModeCombo), CB_SETCURSEL, kDefaultModeRow);
}

// The start command and the Enter key with an empty game folder; Escape leaves the panel.
void noGameFolder(Checks& checks, const std::vector<std::string>&) {
  const App app = findApp(checks);
  const std::string folder = textOf(app.control(1001));
  setText(app.control(1001), "");
  postCommand(app.panel, IDOK);
  dismiss(checks, expectMessageBox(checks, app, "quillmer2.exe のパスを指定して下さい", kShortWaitMs));
  expectIdle(checks, app);

  pressKey(checks, app, VK_ESCAPE);
  pressKey(checks, app, VK_RETURN);
  dismiss(checks, expectMessageBox(checks, app, "quillmer2.exe のパスを指定して下さい", kShortWaitMs));
  checks.expect(IsWindowVisible(app.panel) && IsWindowVisible(app.main), "Escape leaves the panel in place");
  setText(app.control(1001), folder);
}

// no-game-data FOLDER OUT: a game folder without any of the game's files is refused with one
// message box naming it, and no job starts; the fields are put back as they were.
void noGameData(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 2) checks.fatal("usage: no-game-data FOLDER OUT");
  const App app = findApp(checks);
  const std::string game = textOf(app.control(1001));
  const std::string out = textOf(app.control(1002));
  setText(app.control(1001), args[0]);
  setText(app.control(1002), args[1]);
  postCommand(app.panel, IDOK);
  dismiss(checks,
          expectMessageBox(checks, app, args[0] + "\\ にゲームのデータが見つかりません", kShortWaitMs));
  expectIdle(checks, app);
  setText(app.control(1001), game);
  setText(app.control(1002), out);
}

// convert GAME OUT MODE-ROW FILE-ROW [about]: runs a job to its final message and leaves that
// box open; with "about", the About box is open while the job runs.
void convert(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() < 4) checks.fatal("usage: convert GAME OUT MODE-ROW FILE-ROW [about]");
  const App app = findApp(checks);
  setText(app.control(1001), args[0]);
  setText(app.control(1002), args[1]);
  sendTo(app.control(kModeCombo), CB_SETCURSEL, std::stoi(args[2]));
  sendTo(app.control(kFileCombo), CB_SETCURSEL, std::stoi(args[3]));
  postCommand(app.panel, IDOK);
  expectRunning(checks, app);
  if (args.size() > 4 && args[4] == "about") {
    PostMessageA(app.main, WM_COMMAND, 103, 0);
    HWND about = nullptr;
    checks.expect(
        waitFor([&] { return (about = findTopLevel(app.processId, "#32770", kAboutTitle)) != nullptr; },
                kShortWaitMs),
        "the About box opens during the job");
    closeChooser(checks, about, IDOK);
  }
  HWND box = expectMessageBox(checks, app, "変換終了しました", kConversionWaitMs);
  checks.expectNumber(sendTo(app.control(1003), PBM_GETPOS), 100, "progress bar at the end");
  checks.expectText(textOf(app.control(1008)), "100.0%", "percentage at the end");
  checks.expectText(textOf(app.control(1010)), "output PDB", "status line at the end");
  checks.expect(!IsWindowEnabled(app.control(1001)), "inputs stay disabled until the final box is dismissed");
  if (box != nullptr) Sleep(500);  // let the box and the panel paint before a screenshot
}

// start GAME OUT: starts a job (320x320 8-bit, images only) and returns while it runs, once the
// progress bar has moved, so that a screenshot shows the panel at work.
void startJob(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 2) checks.fatal("usage: start GAME OUT");
  const App app = findApp(checks);
  setText(app.control(1001), args[0]);
  setText(app.control(1002), args[1]);
  sendTo(app.control(kModeCombo), CB_SETCURSEL, 4);
  sendTo(app.control(kFileCombo), CB_SETCURSEL, 2);
  postCommand(app.panel, IDOK);
  expectRunning(checks, app);
  checks.expect(waitFor([&] { return sendTo(app.control(1003), PBM_GETPOS) >= 5; }, kConversionWaitMs),
                "the progress bar moves");
  checks.expect(!textOf(app.control(1010)).empty(), "the status line names the stage or picture");
}

// dismiss TEXT: waits for the final message box, closes it and waits for the idle panel.
void dismissFinal(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 1) checks.fatal("usage: dismiss TEXT");
  const App app = findApp(checks);
  dismiss(checks, expectMessageBox(checks, app, args[0], kConversionWaitMs));
  expectIdle(checks, app);
}

// cancel GAME OUT: a second press right after the first cancels the job.
void cancelJob(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 2) checks.fatal("usage: cancel GAME OUT");
  const App app = findApp(checks);
  setText(app.control(1001), args[0]);
  setText(app.control(1002), args[1]);
  sendTo(app.control(kModeCombo), CB_SETCURSEL, kDefaultModeRow);
  sendTo(app.control(kFileCombo), CB_SETCURSEL, 0);
  postCommand(app.panel, IDOK);
  postCommand(app.panel, IDOK);
  dismiss(checks, expectMessageBox(checks, app, "中止しました", kConversionWaitMs));
  expectIdle(checks, app);
}

// browse-game FOLDER: FOLDER holds quillmer2.exe; choosing it there, then cancelling from the
// folder typed without its backslash.
void browseGame(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 1) checks.fatal("usage: browse-game FOLDER");
  const App app = findApp(checks);
  const std::string saved = textOf(app.control(1001));
  setText(app.control(1001), "");
  postCommand(app.panel, 1004);
  HWND chooser = waitForChooser(checks, app);
  if (chooser != nullptr) {
    constexpr int kFileNameCombo = 0x47C;  // cmb13, the file name box of the Explorer-style dialog
    setText(GetDlgItem(chooser, kFileNameCombo), args[0] + "\\quillmer2.exe");
    closeChooser(checks, chooser, IDOK);
  }
  checks.expectText(textOf(app.control(1001)), args[0] + "\\", "game folder after choosing quillmer2.exe");

  setText(app.control(1001), args[0]);
  postCommand(app.panel, 1004);
  closeChooser(checks, waitForChooser(checks, app), IDCANCEL);
  checks.expectText(textOf(app.control(1001)), args[0] + "\\", "game folder after cancelling");
  setText(app.control(1001), saved);
}

// browse-long-folder FOLDER: a folder so long that quillmer2.exe does not fit after it in the
// dialog's buffer; cancelling the file dialog leaves it in the field.
void browseLongFolder(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 1) checks.fatal("usage: browse-long-folder FOLDER");
  const App app = findApp(checks);
  const std::string saved = textOf(app.control(1001));
  const std::string folder = args[0] + "\\";
  checks.expect(folder.size() + std::strlen("quillmer2.exe") >= MAX_PATH && folder.size() < MAX_PATH,
                "the folder leaves no room for quillmer2.exe (" + std::to_string(folder.size()) + " bytes)");
  setText(app.control(1001), folder);
  postCommand(app.panel, 1004);
  closeChooser(checks, waitForChooser(checks, app), IDCANCEL);
  checks.expectText(textOf(app.control(1001)), folder, "the long folder after cancelling");
  setText(app.control(1001), saved);
}

// game-folder EXPECTED: the game folder field as the program opened.
void gameFolderField(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 1) checks.fatal("usage: game-folder EXPECTED");
  const App app = findApp(checks);
  checks.expectText(textOf(app.control(1001)), args[0], "game folder field (from the registry)");
}

// browse-output FOLDER: the typed folder is preselected, so OK keeps it (without a backslash);
// cancelling changes nothing. Wine's browser does not always reach a preselected folder before
// it shows; such a try is logged with what it chose and made again.
void browseOutput(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 1) checks.fatal("usage: browse-output FOLDER");
  const App app = findApp(checks);
  const std::string saved = textOf(app.control(1002));
  constexpr int kTries = 3;
  std::string chosen;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    setText(app.control(1002), args[0] + "\\");
    postCommand(app.panel, 1005);
    HWND chooser = waitForChooser(checks, app);
    if (chooser == nullptr) break;
    // The selection is made once the browser has filled its tree; give it a moment.
    Sleep(1000);
    closeChooser(checks, chooser, IDOK);
    chosen = textOf(app.control(1002));
    if (chosen == args[0]) break;
    std::printf("  try %d of %d: the browser had not reached the preselected folder and chose \"%s\"\n",
                attempt, kTries, chosen.c_str());
  }
  checks.expectText(chosen, args[0], "output folder chosen from the preselection");

  postCommand(app.panel, 1005);
  closeChooser(checks, waitForChooser(checks, app), IDCANCEL);
  checks.expectText(textOf(app.control(1002)), args[0], "output folder after cancelling");
  setText(app.control(1002), saved);
}

struct ExpectedCpu {
  bool mmx = false, has3DNow = false, sse = false;
};

[[nodiscard]] ExpectedCpu hostCpu() {
  ExpectedCpu cpu;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || (d & bit_MMX) == 0) return cpu;
  cpu.mmx = true;
  cpu.sse = (d & bit_SSE) != 0;
  if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000001 && __get_cpuid(0x80000001, &a, &b, &c, &d)) {
    cpu.has3DNow = (d & bit_3DNOW) != 0;
  }
  return cpu;
}

// about: opens the About box and leaves it open.
void about(Checks& checks, const std::vector<std::string>&) {
  const App app = findApp(checks);
  PostMessageA(app.main, WM_COMMAND, 103, 0);
  HWND box = nullptr;
  if (!waitFor([&] { return (box = findTopLevel(app.processId, "#32770", kAboutTitle)) != nullptr; },
               kShortWaitMs)) {
    checks.fatal("the About box did not open");
  }
  checks.expect(GetWindow(box, GW_OWNER) == app.main, "the About box is owned by the main window");
  // Every text as the box shows it, read in UTF-16; the icon's is its resource number.
  const char* const texts[] = {
      "OK", nullptr,       "vurovaz",        VUROVAZ_VERSION_LABEL, "Copyright (C) vurovaz developers",
      "",   "MMX support", "3DNow! support", "SSE support"};
  const std::vector<HWND> children = childrenOf(box);
  checks.expectNumber(static_cast<long long>(children.size()), std::size(texts), "About box control count");
  for (std::size_t i = 0; i < children.size() && i < std::size(texts); ++i) {
    if (texts[i] != nullptr)
      checks.expectText(textOf(children[i]), texts[i], "About box control " + std::to_string(i) + " text");
  }
  const ExpectedCpu cpu = hostCpu();
  const struct {
    int id;
    bool set;
    const char* name;
  } boxes[] = {{1001, cpu.mmx, "MMX"}, {1002, cpu.has3DNow, "3DNow!"}, {1003, cpu.sse, "SSE"}};
  for (const auto& check : boxes) {
    const LRESULT state = check.set ? BST_CHECKED : BST_UNCHECKED;
    checks.expectNumber(sendTo(GetDlgItem(box, check.id), BM_GETCHECK), state,
                        std::string(check.name) + " box");
    sendTo(GetDlgItem(box, check.id), BM_CLICK);
    checks.expectNumber(sendTo(GetDlgItem(box, check.id), BM_GETCHECK), state,
                        std::string(check.name) + " box after a click");
  }
  // Wine leaves a dialog that opens over its owner's frame unpainted on the X screen; moved
  // beside the main window, it shows in the screenshot.
  RECT frame{};
  GetWindowRect(app.main, &frame);
  SetWindowPos(box, nullptr, frame.right + 16, frame.top + 48, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Sleep(500);  // let it paint before a screenshot
}

void closeAbout(Checks& checks, const std::vector<std::string>&) {
  const App app = findApp(checks);
  closeChooser(checks, findTopLevel(app.processId, "#32770", kAboutTitle), IDOK);
}

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};

// The names in folder, "." and ".." left out.
std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(toWide(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = fromWide(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// close-during-job GAME OUT: closing the window cancels the job and ends the program soon, with
// exit code 0, leaving no temporary file (only whole databases) in the output folder.
void closeDuringJob(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 2) checks.fatal("usage: close-during-job GAME OUT");
  const App app = findApp(checks);
  const std::unique_ptr<void, HandleCloser> process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, app.processId));
  if (!process) checks.fatal("cannot open the program's process");
  setText(app.control(1001), args[0]);
  setText(app.control(1002), args[1]);
  postCommand(app.panel, IDOK);
  expectRunning(checks, app);
  PostMessageA(app.main, WM_CLOSE, 0, 0);
  checks.expect(WaitForSingleObject(process.get(), kShortWaitMs) == WAIT_OBJECT_0,
                "the program ends when closed");
  DWORD exitCode = STILL_ACTIVE;
  GetExitCodeProcess(process.get(), &exitCode);
  checks.expectNumber(exitCode, 0, "exit code");
  for (const std::string& name : folderEntries(args[1])) {
    checks.expect(name == "qlrimg.pdb" || name == "qlrscn.pdb", "only databases are left, not " + name);
  }
}

// convert-shown: a job from what the panel shows as it opens (the registry's game folder, the
// program's own folder for the databases), run to its final message, which is dismissed.
void convertShown(Checks& checks, const std::vector<std::string>&) {
  const App app = findApp(checks);
  postCommand(app.panel, IDOK);
  expectRunning(checks, app);
  dismiss(checks, expectMessageBox(checks, app, "変換終了しました", kConversionWaitMs));
  expectIdle(checks, app);
}

// quit: closes the idle program and waits for it to end with exit code 0.
void quit(Checks& checks, const std::vector<std::string>&) {
  const App app = findApp(checks);
  const std::unique_ptr<void, HandleCloser> process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, app.processId));
  if (!process) checks.fatal("cannot open the program's process");
  PostMessageW(app.main, WM_CLOSE, 0, 0);
  checks.expect(WaitForSingleObject(process.get(), kShortWaitMs) == WAIT_OBJECT_0,
                "the program ends when closed");
  DWORD exitCode = STILL_ACTIVE;
  GetExitCodeProcess(process.get(), &exitCode);
  checks.expectNumber(exitCode, 0, "exit code");
}

// frame [about]: prints "X Y W H", the screen rectangle of the main window, or of the open
// About box, for cropping a screenshot.
void frame(Checks& checks, const std::vector<std::string>& args) {
  const App app = findApp(checks);
  RECT all{};
  GetWindowRect(app.main, &all);
  if (!args.empty() && args[0] == "about") {
    const HWND box = findTopLevel(app.processId, "#32770", kAboutTitle);
    if (box == nullptr) checks.fatal("the About box is not open");
    GetWindowRect(box, &all);
  }
  checks.expect(all.right > all.left && all.bottom > all.top, "the windows have a size");
  std::printf("frame: %ld %ld %ld %ld\n", all.left, all.top, all.right - all.left, all.bottom - all.top);
}

}  // namespace

void registerScenarios(std::vector<std::pair<std::string, Command>>& commands) {
  commands.emplace_back("refused-modes", refusedModes);
  commands.emplace_back("no-game-folder", noGameFolder);
  commands.emplace_back("no-game-data", noGameData);
  commands.emplace_back("convert", convert);
  commands.emplace_back("start", startJob);
  commands.emplace_back("dismiss", dismissFinal);
  commands.emplace_back("cancel", cancelJob);
  commands.emplace_back("browse-game", browseGame);
  commands.emplace_back("browse-output", browseOutput);
  commands.emplace_back("browse-long-folder", browseLongFolder);
  commands.emplace_back("game-folder", gameFolderField);
  commands.emplace_back("about", about);
  commands.emplace_back("close-about", closeAbout);
  commands.emplace_back("close-during-job", closeDuringJob);
  commands.emplace_back("convert-shown", convertShown);
  commands.emplace_back("quit", quit);
  commands.emplace_back("frame", frame);
}

}  // namespace vurovaz::windows_test

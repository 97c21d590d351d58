#include "app/panel_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <array>
#include <cstring>

#include "app/app_text.h"
#include "app/panel_choices.h"
#include "app/resource_ids.h"
#include "base/paths.h"
#include "job/job_steps.h"
#include "jobapi/settings.h"

namespace vurovaz::app {
namespace {

// Carries a const std::function<void()>* from the worker to the dialog procedure.
constexpr UINT kRunOperation = WM_APP + 1;

constexpr char kMessageTitle[] = "vurovaz";
constexpr char kGameKey[] = "SOFTWARE\\marten\\Quillmer2";
constexpr char kGameValue[] = "DataDirectory";
constexpr char kGameExecutable[] = "quillmer2.exe";
// Description and pattern, each ended by a NUL; the literal's own NUL ends the list.
constexpr char kGameFilter[] = "quillmer2.exe\0quillmer2.exe\0";
// 出力フォルダの選択
constexpr char kOutputBrowserTitle[] = "\x8fo\x97\xcd\x83t\x83H\x83\x8b\x83_\x82\xcc\x91I\x91\xf0";
// ファイルを保存できるフォルダを指定して下さい
constexpr char kNotAFileFolder[] =
    "\x83t\x83@\x83"
    "C\x83\x8b\x82\xf0\x95\xdb\x91\xb6\x82\xc5\x82\xab\x82\xe9\x83t\x83H\x83\x8b\x83_\x82\xf0\x8ew\x92\xe8"
    "\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2";

constexpr std::array kInputIds{IDC_GAME_FOLDER,   IDC_OUTPUT_FOLDER, IDC_BROWSE_GAME,
                               IDC_BROWSE_OUTPUT, IDC_MODE,          IDC_FILE_SET};

template <std::size_t N>
void fillCombo(HWND combo, const std::array<ComboRow, N>& rows, int selected) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const ComboRow& row : rows) {
    const std::string text(row.text);
    const LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(row.value));
  }
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The item data of the selected row; fallback when no row is selected.
[[nodiscard]] std::uint32_t selectedValue(HWND combo, std::uint32_t fallback) {
  const LRESULT row = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (row == CB_ERR) return fallback;
  return static_cast<std::uint32_t>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
}

// A REG_EXPAND_SZ value with its %VARIABLES% expanded; empty when the expansion does not fit in
// a path buffer.
[[nodiscard]] std::string expanded(const std::string& value) {
  std::array<char, MAX_PATH> buffer{};
  const DWORD length = ExpandEnvironmentStringsA(value.c_str(), buffer.data(), buffer.size());
  if (length == 0 || length > buffer.size()) return {};
  return buffer.data();
}

// The game folder recorded by the game's installer, or empty. The installer is a 32-bit program,
// so on 64-bit Windows its key lives in the 32-bit view; the native view is the fallback. A
// REG_EXPAND_SZ value, as an installer may write one, is expanded.
[[nodiscard]] std::string gameFolderFromRegistry() {
  for (const REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{0}}) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) continue;
    const UniqueRegKey key(opened);
    std::array<char, MAX_PATH> value{};
    DWORD type = 0;
    DWORD size = value.size();
    if (RegQueryValueExA(key.get(), kGameValue, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      continue;
    }
    // The stored bytes need not end with a terminator.
    std::string folder(value.data(), strnlen(value.data(), size));
    if (type == REG_EXPAND_SZ) folder = expanded(folder);
    addTrailingSeparator(folder);
    return folder;
  }
  return {};
}

int CALLBACK preselectFolder(HWND browser, UINT message, LPARAM, LPARAM folder) {
  if (message == BFFM_INITIALIZED) SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, folder);
  return 0;
}

}  // namespace

PanelDialog::PanelDialog(const AppContext& context)
    : context_(context),
      arrowCursor_(LoadCursorA(nullptr, IDC_ARROW)),
      waitCursor_(LoadCursorA(nullptr, IDC_WAIT)),
      job_(*this, productionSteps()) {}

PanelDialog::~PanelDialog() {
  job_.closeWhileRunning([] {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  });
}

HWND PanelDialog::create(HWND parent) {
  return CreateDialogParamA(context_.instance, MAKEINTRESOURCEA(IDD_PANEL), parent,
                            dispatchDialog<PanelDialog>, reinterpret_cast<LPARAM>(this));
}

INT_PTR PanelDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initPanel(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          (void)job_.startOrCancel();
          return TRUE;
        case IDC_BROWSE_GAME:
          browseGameFolder();
          return TRUE;
        case IDC_BROWSE_OUTPUT:
          browseOutputFolder();
          return TRUE;
        case IDCANCEL:  // Escape: the panel is the whole window and stays.
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      closed_ = true;
      return FALSE;
    case WM_DROPFILES:
      DragFinish(reinterpret_cast<HDROP>(wParam));  // dropped files are not used
      return TRUE;
    case kRunOperation:
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return TRUE;
    default:
      return FALSE;
  }
}

void PanelDialog::initPanel(HWND dialog) {
  dialog_ = dialog;
  fillCombo(GetDlgItem(dialog_, IDC_MODE), kModeRows, kDefaultModeRow);
  fillCombo(GetDlgItem(dialog_, IDC_FILE_SET), kFileSetRows, kDefaultFileSetRow);
  SendDlgItemMessageA(dialog_, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SetDlgItemTextA(dialog_, IDC_GAME_FOLDER, gameFolderFromRegistry().c_str());
  SetDlgItemTextA(dialog_, IDC_OUTPUT_FOLDER, defaultOutputFolder().c_str());
}

std::string PanelDialog::defaultOutputFolder() const { return driveAndDirectory(context_.modulePath); }

std::string PanelDialog::controlText(int id) const {
  const HWND control = GetDlgItem(dialog_, id);
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void PanelDialog::readInputs(JobSettings& settings) {
  settings.gameFolder = controlText(IDC_GAME_FOLDER);
  addTrailingSeparator(settings.gameFolder);
  settings.outputFolder = controlText(IDC_OUTPUT_FOLDER);
  if (settings.outputFolder.empty()) {
    // An empty folder would put the databases at the root of the current drive.
    settings.outputFolder = defaultOutputFolder();
    SetDlgItemTextA(dialog_, IDC_OUTPUT_FOLDER, settings.outputFolder.c_str());
  }
  settings.modeCode = selectedValue(GetDlgItem(dialog_, IDC_MODE), kModeRows[kDefaultModeRow].value);
  settings.fileSet = selectedValue(GetDlgItem(dialog_, IDC_FILE_SET), kFileSetRows[kDefaultFileSetRow].value);
}

void PanelDialog::browseGameFolder() {
  std::array<char, MAX_PATH> file{};
  std::string start = controlText(IDC_GAME_FOLDER);
  addTrailingSeparator(start);
  // The dialog opens on the game's executable in that folder when the name fits after it, else
  // on the folder alone, which cancelling then leaves in the field as it was.
  if (!start.empty() && start.size() + std::strlen(kGameExecutable) < file.size()) start += kGameExecutable;
  if (start.size() < file.size()) std::memcpy(file.data(), start.data(), start.size());

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_;
  dialog.lpstrFilter = kGameFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = file.size();
  dialog.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // Confirmed or cancelled, the field shows the folder of what the buffer holds afterwards; a
  // field too long for the buffer stays as it was when the dialog is cancelled.
  if (!GetOpenFileNameA(&dialog) && file[0] == '\0') return;
  SetDlgItemTextA(dialog_, IDC_GAME_FOLDER, driveAndDirectory(file.data()).c_str());
}

void PanelDialog::browseOutputFolder() {
  const std::string preselected = controlText(IDC_OUTPUT_FOLDER);
  std::array<char, MAX_PATH> displayName{};
  BROWSEINFOA browser{};
  browser.hwndOwner = dialog_;
  browser.pszDisplayName = displayName.data();
  browser.lpszTitle = kOutputBrowserTitle;
  browser.lpfn = preselectFolder;
  browser.lParam = reinterpret_cast<LPARAM>(preselected.c_str());
  const UniqueItemIdList chosen(SHBrowseForFolderA(&browser));
  if (!chosen) return;
  std::array<char, MAX_PATH> path{};
  // A virtual folder (Control Panel, a printer) has no file-system path to write into.
  if (!SHGetPathFromIDListA(chosen.get(), path.data())) {
    showMessage(kNotAFileFolder);
    return;
  }
  SetDlgItemTextA(dialog_, IDC_OUTPUT_FOLDER, path.data());
}

void PanelDialog::onUiThread(const std::function<void()>& operation) {
  // SendMessage runs the operation on the dialog's thread and returns after it; once the
  // dialog is gone (the program is closing) it does nothing.
  if (closed_) return;
  SendMessageA(dialog_, kRunOperation, 0, reinterpret_cast<LPARAM>(&operation));
}

void PanelDialog::setStatusText(std::string_view text) {
  const std::string line(text);
  onUiThread([&] { SetDlgItemTextA(dialog_, IDC_STATUS, line.c_str()); });
}

void PanelDialog::showMessage(std::string_view text) {
  // Runs its own modal loop on the calling thread, so the worker waits here, not the panel.
  if (closed_) return;
  const std::string message(text);
  MessageBoxA(dialog_, message.c_str(), kMessageTitle, MB_OK);
}

void PanelDialog::showProgress(int barPosition, std::string_view percentText) {
  const std::string percent(percentText);
  onUiThread([&] {
    SendDlgItemMessageA(dialog_, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(barPosition), 0);
    SetDlgItemTextA(dialog_, IDC_PERCENT, percent.c_str());
  });
}

void PanelDialog::showWarning(std::string_view text, std::string_view title) {
  if (closed_) return;
  const std::string message(text);
  const std::string caption(title);
  MessageBoxA(context_.mainWindow, message.c_str(), caption.c_str(), MB_OK);
}

void PanelDialog::setBusyCursor(bool busy) {
  onUiThread([&] { SetCursor(busy ? waitCursor_ : arrowCursor_); });
}

void PanelDialog::setInputsEnabled(bool enabled) {
  onUiThread([&] {
    for (const int id : kInputIds) EnableWindow(GetDlgItem(dialog_, id), enabled);
    // A disabled control that keeps the focus would swallow the keyboard, Enter included.
    const HWND focus = GetFocus();
    if (!enabled && focus != nullptr && !IsWindowEnabled(focus)) {
      SendMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, IDOK)), TRUE);
    }
  });
}

void PanelDialog::setStartCaption(std::string_view caption) {
  const std::string text(caption);
  onUiThread([&] { SetDlgItemTextA(dialog_, IDOK, text.c_str()); });
}

}  // namespace vurovaz::app

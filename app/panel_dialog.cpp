#include "app/panel_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <optional>

#include "app/app_text.h"
#include "app/panel_choices.h"
#include "app/resource_ids.h"
#include "base/paths.h"
#include "job/job_steps.h"
#include "jobapi/diagnostic.h"
#include "jobapi/settings.h"
#include "pdb/native_path.h"

namespace vurovaz::app {
namespace {

// Carries a const std::function<void()>* from the worker to the dialog procedure.
constexpr UINT kRunOperation = WM_APP + 1;

constexpr wchar_t kMessageTitle[] = L"vurovaz";
constexpr wchar_t kGameKey[] = L"SOFTWARE\\marten\\Quillmer2";
constexpr wchar_t kGameValue[] = L"DataDirectory";
constexpr std::wstring_view kGameExecutable = L"quillmer2.exe";
// Description and pattern, each ended by a NUL; the literal's own NUL ends the list.
constexpr wchar_t kGameFilter[] = L"quillmer2.exe\0quillmer2.exe\0";
// The file chooser's buffer, in UTF-16 units: the game folder with quillmer2.exe after it must
// fit for the chooser to open on the game's program.
constexpr std::size_t kChooserUnits = MAX_PATH;
// Marks where a diagnostic's path goes in its CP932 text; the path itself is UTF-8.
constexpr char kPathMarker = '\x01';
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
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const ComboRow& row : rows) {
    const std::wstring text = wideText(row.text);
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(row.value));
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The item data of the selected row; fallback when no row is selected.
[[nodiscard]] std::uint32_t selectedValue(HWND combo, std::uint32_t fallback) {
  const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (row == CB_ERR) return fallback;
  return static_cast<std::uint32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
}

// A REG_EXPAND_SZ value with its %VARIABLES% expanded; empty when the expansion fails.
[[nodiscard]] std::wstring expanded(const std::wstring& value) {
  const DWORD needed = ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
  if (needed == 0) return {};
  std::wstring buffer(needed, L'\0');
  const DWORD length = ExpandEnvironmentStringsW(value.c_str(), buffer.data(), needed);
  if (length == 0 || length > needed) return {};
  buffer.resize(length - 1);  // the count includes the terminator
  return buffer;
}

// The game folder recorded by the game's installer, or empty. The installer is a 32-bit program,
// so on 64-bit Windows its key lives in the 32-bit view; the native view is the fallback. A
// REG_EXPAND_SZ value, as an installer may write one, is expanded.
[[nodiscard]] std::wstring gameFolderFromRegistry() {
  for (const REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{0}}) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) continue;
    const UniqueRegKey key(opened);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), kGameValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      continue;
    }
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), kGameValue, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      continue;
    }
    // The stored bytes need not end with a terminator.
    value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
    if (type == REG_EXPAND_SZ) value = expanded(value);
    if (!value.empty() && value.back() != L'\\') value.push_back(L'\\');
    return value;
  }
  return {};
}

int CALLBACK preselectFolder(HWND browser, UINT message, LPARAM, LPARAM folder) {
  if (message == BFFM_INITIALIZED) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, folder);
  return 0;
}

}  // namespace

PanelDialog::PanelDialog(const AppContext& context)
    : context_(context),
      arrowCursor_(LoadCursorW(nullptr, IDC_ARROW)),
      waitCursor_(LoadCursorW(nullptr, IDC_WAIT)),
      job_(*this, productionSteps()) {}

PanelDialog::~PanelDialog() {
  job_.closeWhileRunning([] {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  });
}

HWND PanelDialog::create(HWND parent) {
  return CreateDialogParamW(context_.instance, MAKEINTRESOURCEW(IDD_PANEL), parent,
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
  SendDlgItemMessageW(dialog_, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SetDlgItemTextW(dialog_, IDC_GAME_FOLDER, gameFolderFromRegistry().c_str());
  SetDlgItemTextW(dialog_, IDC_OUTPUT_FOLDER, defaultOutputFolder().c_str());
}

std::wstring PanelDialog::defaultOutputFolder() const { return driveAndDirectory(context_.modulePath); }

std::wstring PanelDialog::controlText(int id) const {
  const HWND control = GetDlgItem(dialog_, id);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void PanelDialog::readInputs(JobSettings& settings) {
  // The core's paths are UTF-8; its file layer hands them to Windows as UTF-16 again. An edit
  // control holds at most 30,000 characters, well inside the core's folder limit.
  settings.gameFolder = utf8FromWide(controlText(IDC_GAME_FOLDER));
  addTrailingSeparator(settings.gameFolder);
  std::wstring output = controlText(IDC_OUTPUT_FOLDER);
  if (output.empty()) {
    // An empty folder would put the databases at the root of the current drive.
    output = defaultOutputFolder();
    SetDlgItemTextW(dialog_, IDC_OUTPUT_FOLDER, output.c_str());
  }
  settings.outputFolder = utf8FromWide(output);
  settings.modeCode = selectedValue(GetDlgItem(dialog_, IDC_MODE), kModeRows[kDefaultModeRow].value);
  settings.fileSet = selectedValue(GetDlgItem(dialog_, IDC_FILE_SET), kFileSetRows[kDefaultFileSetRow].value);
}

void PanelDialog::browseGameFolder() {
  std::array<wchar_t, kChooserUnits> file{};
  std::wstring start = controlText(IDC_GAME_FOLDER);
  if (!start.empty() && start.back() != L'\\' && start.back() != L'/') start.push_back(L'\\');
  // The dialog opens on the game's executable in that folder when the name fits after it, else
  // on the folder alone, which cancelling then leaves in the field as it was.
  if (!start.empty() && start.size() + kGameExecutable.size() < file.size()) start += kGameExecutable;
  if (start.size() < file.size()) std::copy(start.begin(), start.end(), file.begin());

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_;
  dialog.lpstrFilter = kGameFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = file.size();
  dialog.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // Confirmed or cancelled, the field shows the folder of what the buffer holds afterwards; a
  // field too long for the buffer stays as it was when the dialog is cancelled.
  if (!GetOpenFileNameW(&dialog) && file[0] == L'\0') return;
  SetDlgItemTextW(dialog_, IDC_GAME_FOLDER, driveAndDirectory(file.data()).c_str());
}

void PanelDialog::browseOutputFolder() {
  const std::wstring preselected = controlText(IDC_OUTPUT_FOLDER);
  std::array<wchar_t, MAX_PATH> displayName{};
  BROWSEINFOW browser{};
  browser.hwndOwner = dialog_;
  browser.pszDisplayName = displayName.data();
  const std::wstring title = wideText(kOutputBrowserTitle);
  browser.lpszTitle = title.c_str();
  browser.lpfn = preselectFolder;
  browser.lParam = reinterpret_cast<LPARAM>(preselected.c_str());
  const UniqueItemIdList chosen(SHBrowseForFolderW(&browser));
  if (!chosen) return;
  std::array<wchar_t, MAX_PATH> path{};
  // A virtual folder (Control Panel, a printer) has no file-system path to write into.
  if (!SHGetPathFromIDListW(chosen.get(), path.data())) {
    showMessage(kNotAFileFolder);
    return;
  }
  SetDlgItemTextW(dialog_, IDC_OUTPUT_FOLDER, path.data());
}

void PanelDialog::onUiThread(const std::function<void()>& operation) {
  // SendMessage runs the operation on the dialog's thread and returns after it; once the
  // dialog is gone (the program is closing) it does nothing.
  if (closed_) return;
  SendMessageW(dialog_, kRunOperation, 0, reinterpret_cast<LPARAM>(&operation));
}

void PanelDialog::report(const Diagnostic& diagnostic) {
  if (diagnostic.path.empty()) {
    ConverterPanel::report(diagnostic);
    return;
  }
  // The text is CP932 around a UTF-8 path: each part is converted from its own encoding.
  Diagnostic marked = diagnostic;
  marked.path.assign(1, kPathMarker);
  const std::optional<PanelText> shown = panelText(marked);
  if (!shown) return;
  const std::string_view cp932 = shown->text;
  const std::size_t at = cp932.find(kPathMarker);
  std::wstring text = wideText(cp932.substr(0, at));
  if (at != std::string_view::npos) {
    text.append(wideFromUtf8(diagnostic.path));
    text.append(wideText(cp932.substr(at + 1)));
  }
  if (shown->title.empty()) {
    showWideMessage(dialog_, text, kMessageTitle);
  } else {
    showWideMessage(context_.mainWindow, text, wideText(shown->title).c_str());
  }
}

void PanelDialog::showWideMessage(HWND owner, const std::wstring& text, const wchar_t* title) {
  // Runs its own modal loop on the calling thread, so the worker waits here, not the panel.
  if (closed_) return;
  MessageBoxW(owner, text.c_str(), title, MB_OK);
}

void PanelDialog::setStatusText(std::string_view text) {
  const std::wstring line = wideText(text);
  onUiThread([&] { SetDlgItemTextW(dialog_, IDC_STATUS, line.c_str()); });
}

void PanelDialog::showMessage(std::string_view text) {
  showWideMessage(dialog_, wideText(text), kMessageTitle);
}

void PanelDialog::showProgress(int barPosition, std::string_view percentText) {
  const std::wstring percent = wideText(percentText);
  onUiThread([&] {
    SendDlgItemMessageW(dialog_, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(barPosition), 0);
    SetDlgItemTextW(dialog_, IDC_PERCENT, percent.c_str());
  });
}

void PanelDialog::showWarning(std::string_view text, std::string_view title) {
  showWideMessage(context_.mainWindow, wideText(text), wideText(title).c_str());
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
      SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, IDOK)), TRUE);
    }
  });
}

void PanelDialog::setStartCaption(std::string_view caption) {
  const std::wstring text = wideText(caption);
  onUiThread([&] { SetDlgItemTextW(dialog_, IDOK, text.c_str()); });
}

}  // namespace vurovaz::app

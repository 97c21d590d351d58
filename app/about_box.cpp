/*
 * Shows the modal About dialog and fills its label and check boxes once, as it opens. run hands
 * this object to the dialog as its creation parameter, handleMessage answers the messages, and
 * showVersion reads the version resource. The context is only read here, so probeCpu must have
 * filled it first.
 */
#include "app/about_box.h"

#include "app/app_text.h"
#include "app/resource_ids.h"

namespace vurovaz::app {
namespace {

constexpr WORD kVersionResourceId = 1;

[[nodiscard]] UINT checkState(bool set) { return set ? BST_CHECKED : BST_UNCHECKED; }

}  // namespace

void AboutBox::run() {
  // Blocks until the dialog has ended, so the object may be a temporary, as in
  // MainWindow::onCommand.
  DialogBoxParamW(context_.instance, MAKEINTRESOURCEW(IDD_ABOUT), context_.mainWindow,
                  dispatchDialog<AboutBox>, reinterpret_cast<LPARAM>(this));
}

INT_PTR AboutBox::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      showVersion(dialog);
      CheckDlgButton(dialog, IDC_HAS_MMX, checkState(context_.hasMmx));
      CheckDlgButton(dialog, IDC_HAS_3DNOW, checkState(context_.has3DNow));
      CheckDlgButton(dialog, IDC_HAS_SSE, checkState(context_.hasSse));
      return TRUE;
    case WM_COMMAND:
      // OK or Enter, Escape or the close box. Clicks on the plain check boxes arrive here too
      // and change nothing.
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dialog, static_cast<INT_PTR>(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

void AboutBox::showVersion(HWND dialog) const {
  const HRSRC found = FindResourceW(context_.instance, MAKEINTRESOURCEW(kVersionResourceId), RT_VERSION);
  // Without a version resource the label keeps the text of the dialog template.
  if (found == nullptr) return;
  const HGLOBAL loaded = LoadResource(context_.instance, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return;
  const ByteSpan resource(static_cast<const std::uint8_t*>(bytes), SizeofResource(context_.instance, found));
  if (const auto text = versionTextFromResource(resource))
    SetDlgItemTextW(dialog, IDC_VERSION, wideText(*text).c_str());
}

}  // namespace vurovaz::app

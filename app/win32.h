// The Win32 pieces shared by the program's windows: owners for the handles the program releases
// itself, and the dispatch from a dialog procedure to the object behind the dialog.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <type_traits>

namespace vurovaz::app {

struct RegKeyCloser {
  void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
using UniqueRegKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegKeyCloser>;

struct ItemIdListFree {
  void operator()(PIDLIST_ABSOLUTE list) const noexcept { CoTaskMemFree(list); }
};
using UniqueItemIdList = std::unique_ptr<std::remove_pointer_t<PIDLIST_ABSOLUTE>, ItemIdListFree>;

struct MenuDestroyer {
  void operator()(HMENU menu) const noexcept { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

// Dialog procedure for an Owner whose address is the dialog's creation parameter: stores it at
// WM_INITDIALOG and hands every later message to Owner::handleMessage.
template <class Owner>
INT_PTR CALLBACK dispatchDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // WM_SETFONT and a few others arrive before WM_INITDIALOG, while the pointer is still unset.
  return owner != nullptr ? owner->handleMessage(dialog, message, wParam, lParam) : FALSE;
}

}  // namespace vurovaz::app

// The panel's texts against the room their controls give them: every text the percentage label
// and the two combos can show is measured in the dialog font (GetTextExtentPoint32A) and must
// fit in the control, so that no digit or word is cut off.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

#include "driver.h"

namespace vurovaz::windows_test {
namespace {

struct FontDeleter {
  void operator()(HFONT font) const noexcept { DeleteObject(font); }
};

// The panel's font as the dialog manager makes it from the template: 9 point ＭＳ Ｐゴシック
// (the prefix maps the face to its Japanese font, for the program and the driver alike).
[[nodiscard]] std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> dialogFont() {
  const HDC screen = GetDC(nullptr);
  LOGFONTW font{};
  font.lfHeight = -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72);
  font.lfCharSet = DEFAULT_CHARSET;
  ReleaseDC(nullptr, screen);
  const std::wstring face = toWide("ＭＳ Ｐゴシック");
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>(CreateFontIndirectW(&font));
}

class TextMeasure {
 public:
  explicit TextMeasure(HFONT font) : dc_(CreateCompatibleDC(nullptr)), previous_(SelectObject(dc_, font)) {}
  ~TextMeasure() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  [[nodiscard]] int width(const std::string& text) const {
    const std::wstring wide = toWide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size);
    return size.cx;
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

[[nodiscard]] int clientWidth(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  return client.right - client.left;
}

void expectFits(Checks& checks, const TextMeasure& measure, const std::string& text, int room,
                const std::string& where) {
  const int needed = measure.width(text);
  std::printf("  %s: \"%s\" needs %d px of %d\n", where.c_str(), text.c_str(), needed, room);
  checks.expect(needed <= room, where + ": \"" + text + "\" needs " + std::to_string(needed) +
                                    " px, the control gives " + std::to_string(room));
}

}  // namespace

void checkTextFits(Checks& checks, const std::vector<std::string>&) {
  const App app = findApp(checks);
  const auto font = dialogFont();
  if (!font) checks.fatal("cannot create the dialog font");
  const TextMeasure measure(font.get());
  checks.expect(measure.width("0") > 0, "the dialog font measures text");

  // The widest values the percentage label shows; digits need not be equally wide.
  for (const char* percent : {"100.0%", "88.8%", "99.9%", "44.4%", "0.0%"})
    expectFits(checks, measure, percent, clientWidth(app.control(1008)), "percentage label");

  // A closed drop-down list shows its row left of the arrow button, inside its edges.
  for (const int id : {1006, 1007}) {
    const HWND combo = app.control(id);
    const int room =
        clientWidth(combo) - GetSystemMetrics(SM_CXVSCROLL) - 2 * GetSystemMetrics(SM_CXEDGE) - 2;
    const auto rows = static_cast<std::size_t>(sendTo(combo, CB_GETCOUNT));
    checks.expect(rows > 0, "combo " + std::to_string(id) + " has rows");
    for (std::size_t row = 0; row < rows; ++row)
      expectFits(checks, measure, comboRowText(combo, row), room, "combo " + std::to_string(id));
  }
}

}  // namespace vurovaz::windows_test

// Every text of the panel and the About box against the room its control gives it, in the
// dialog's font at the screen's DPI (the prefix's LogPixels): labels, captions, button and check
// box texts, the combos' rows, the percentage and the status line. A text that is wider than
// its control would wrap or be cut; one whose ink reaches below the control (an underscore in a
// short static) is cut at the bottom. Run once per DPI.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "driver.h"

namespace vurovaz::windows_test {
namespace {

constexpr const char* kAboutTitle = "About qlrconv utility...";

struct FontDeleter {
  void operator()(HFONT font) const noexcept { DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The dialogs' font as the dialog manager makes it from the template: 9 point ＭＳ Ｐゴシック at
// the screen's DPI. Where the face is missing, the system substitutes the same font for the
// program and the driver.
[[nodiscard]] UniqueFont dialogFont(int dpi) {
  LOGFONTW font{};
  font.lfHeight = -MulDiv(9, dpi, 72);
  font.lfCharSet = DEFAULT_CHARSET;
  const std::wstring face = toWide("ＭＳ Ｐゴシック");
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return UniqueFont(CreateFontIndirectW(&font));
}

struct Extent {
  int width = 0;
  int height = 0;  // from the top of the line to the lowest ink or the font's descent
};

class TextMeasure {
 public:
  explicit TextMeasure(HFONT font) : dc_(CreateCompatibleDC(nullptr)), previous_(SelectObject(dc_, font)) {
    GetTextMetricsW(dc_, &metrics_);
  }
  ~TextMeasure() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  [[nodiscard]] Extent extent(const std::string& text) const {
    const std::wstring wide = toWide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size);
    int below = metrics_.tmDescent;
    for (const wchar_t c : wide) {
      GLYPHMETRICS glyph{};
      constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
      if (GetGlyphOutlineW(dc_, c, GGO_METRICS, &glyph, 0, nullptr, &kIdentity) == GDI_ERROR) continue;
      below =
          std::max(below, static_cast<int>(glyph.gmBlackBoxY) - static_cast<int>(glyph.gmptGlyphOrigin.y));
    }
    return {static_cast<int>(size.cx), metrics_.tmAscent + below};
  }
  [[nodiscard]] const TEXTMETRICW& metrics() const noexcept { return metrics_; }
  [[nodiscard]] std::string face() const {
    wchar_t name[LF_FACESIZE]{};
    GetTextFaceW(dc_, LF_FACESIZE, name);
    return fromWide(name);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
  TEXTMETRICW metrics_{};
};

[[nodiscard]] SIZE clientSize(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  return {client.right - client.left, client.bottom - client.top};
}

void expectFits(Checks& checks, const TextMeasure& measure, const std::string& text, SIZE room,
                const std::string& where) {
  const Extent needed = measure.extent(text);
  const bool fits = needed.width <= room.cx && needed.height <= room.cy;
  std::printf("  %s: \"%s\" needs %dx%d px of %ldx%ld\n", where.c_str(), text.c_str(), needed.width,
              needed.height, room.cx, room.cy);
  checks.expect(fits, where + ": \"" + text + "\" needs " + std::to_string(needed.width) + "x" +
                          std::to_string(needed.height) + " px, the control gives " +
                          std::to_string(room.cx) + "x" + std::to_string(room.cy));
}

// The room a control gives its text, or nothing for controls without one (lines, icons, edits,
// the progress bar).
[[nodiscard]] std::optional<SIZE> textRoom(HWND control, const TextMeasure& measure) {
  const std::string kind = classOf(control);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  SIZE room = clientSize(control);
  if (kind == "Static") {
    const DWORD type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_RIGHT && type != SS_CENTER) return std::nullopt;
    return room;
  }
  if (kind == "Button") {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        // Inside the raised edge and the focus rectangle.
        room.cx -= 2 * (GetSystemMetrics(SM_CXEDGE) + 2);
        room.cy -= 2 * (GetSystemMetrics(SM_CYEDGE) + 1);
        return room;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
        // Right of the box and its gap; the box is as tall as the text.
        room.cx -= measure.metrics().tmHeight + measure.metrics().tmAveCharWidth / 2 + 2;
        return room;
      case BS_GROUPBOX:
        // The caption sits in the frame's top edge, indented by about a character each side.
        room.cx -= 2 * measure.metrics().tmAveCharWidth;
        return room;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

void checkDialogTexts(Checks& checks, const TextMeasure& measure, HWND dialog, const std::string& name) {
  int measured = 0;
  for (const HWND control : childrenOf(dialog)) {
    const std::string text = textOf(control);
    const auto room = textRoom(control, measure);
    if (!room || text.empty()) continue;
    const int id = GetDlgCtrlID(control) & 0xFFFF;
    expectFits(checks, measure, text, *room, name + " control " + (id == 0xFFFF ? "-1" : std::to_string(id)));
    ++measured;
  }
  checks.expect(measured > 0, name + ": texts measured");
}

}  // namespace

void checkTextFits(Checks& checks, const std::vector<std::string>&) {
  const App app = findApp(checks);
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  std::printf("  screen: %d DPI\n", dpi);
  const auto font = dialogFont(dpi);
  if (!font) checks.fatal("cannot create the dialog font");
  const TextMeasure measure(font.get());
  std::printf("  font: %s\n", measure.face().c_str());
  checks.expect(measure.extent("0").width > 0, "the dialog font measures text");

  checkDialogTexts(checks, measure, app.panel, "panel");

  // The widest values the percentage label shows; digits need not be equally wide.
  for (const char* percent : {"100.0%", "88.8%", "99.9%", "44.4%", "0.0%"})
    expectFits(checks, measure, percent, clientSize(app.control(1008)), "percentage label");
  // The status line's stages, a script number, and picture names with underscores and
  // descenders.
  for (const char* status :
       {"pre-process...", "extract...", "0123", "convert end", "output PDB", "Event_c/イベント/夕焼け",
        "sys_c/移動画面/キャラ絵/祐美2", "Chr_c/祐美/制服１/通常"})
    expectFits(checks, measure, status, clientSize(app.control(1010)), "status line");
  // The start button's other caption.
  expectFits(checks, measure, "変換中止", *textRoom(app.control(IDOK), measure), "start button");

  // A closed drop-down list shows its row left of the arrow button, inside its edges.
  for (const int id : {1006, 1007}) {
    const HWND combo = app.control(id);
    SIZE room = clientSize(combo);
    room.cx -= GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE) + 2;
    room.cy -= 2 * GetSystemMetrics(SM_CYEDGE);
    const auto rows = static_cast<std::size_t>(sendTo(combo, CB_GETCOUNT));
    checks.expect(rows > 0, "combo " + std::to_string(id) + " has rows");
    for (std::size_t row = 0; row < rows; ++row)
      expectFits(checks, measure, comboRowText(combo, row), room, "combo " + std::to_string(id));
  }

  // The About box, opened for the measure and closed again.
  PostMessageW(app.main, WM_COMMAND, 103, 0);
  HWND about = nullptr;
  if (!waitFor([&] { return (about = findTopLevel(app.processId, "#32770", kAboutTitle)) != nullptr; },
               kShortWaitMs))
    checks.fatal("the About box did not open");
  checkDialogTexts(checks, measure, about, "About box");
  PostMessageW(about, WM_COMMAND, IDOK, 0);
  checks.expect(waitFor([about] { return !IsWindow(about); }, kShortWaitMs), "the About box closes");
}

}  // namespace vurovaz::windows_test

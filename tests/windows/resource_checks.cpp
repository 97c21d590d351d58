// The resources of vurovaz.exe as the file holds them: both dialog templates control by control
// in dialog units, the menu, the icon and the version record.
#include <array>
#include <cctype>
#include <memory>

#include "base/bytes.h"
#include "driver.h"

namespace vurovaz::windows_test {
namespace {

struct DialogItem {
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  int id = 0;
  std::string className;
  std::string text;  // "#102" for a resource ordinal
};

// pointSize stays 0 and font stays empty when the style lacks DS_SETFONT, because the template
// then has no font record to read.
struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  int pointSize = 0;
  std::string font;
  std::vector<DialogItem> items;
};

// Reads the template's UTF-16 strings and ordinals and 16-bit numbers, little-endian.
class TemplateReader {
 public:
  explicit TemplateReader(ByteSpan bytes) : cursor_(bytes) {}
  [[nodiscard]] bool ok() const { return cursor_.ok(); }
  std::uint16_t word() { return cursor_.u16(); }
  std::uint32_t dword() { return cursor_.u32(); }
  // Coordinates are signed: the word 0xFFFF becomes -1, not 65535.
  short number() { return static_cast<short>(cursor_.u16()); }
  // Skips to the next multiple of four counted from the start of the template. At position 18, the
  // end of the fixed header, it skips (4 - 2) % 4 = 2 bytes; at 20 the outer remainder turns 4
  // into 0 and nothing is skipped.
  void alignDword() { cursor_.skip((4 - cursor_.position() % 4) % 4); }
  void skip(std::size_t count) { cursor_.skip(count); }
  std::string text() {
    std::wstring wide;
    // The closing zero is consumed, so the next read starts right behind the string. The test of
    // ok() ends the loop when the data runs out before a zero is found.
    for (std::uint16_t c = word(); c != 0 && cursor_.ok(); c = word())
      wide.push_back(static_cast<wchar_t>(c));
    return fromWide(wide);
  }
  // A string, or 0xFFFF and an ordinal, or nothing.
  std::string textOrOrdinal() {
    // The first word is only looked at, because it may already be the first character of a string.
    // The words 0xFFFF, 102 give "#102"; a single 0 goes to text(), which consumes it and returns
    // an empty string.
    const std::uint16_t first = peekWord();
    if (first == 0xFFFF) {
      word();
      std::string ordinal = "#";  // appended: GCC 12 warns falsely about "#" + string at -O3
      ordinal += std::to_string(word());
      return ordinal;
    }
    return text();
  }

 private:
  std::uint16_t peekWord() {
    // Reading from a copy leaves the position of cursor_ where it was.
    LeCursor copy = cursor_;
    return copy.u16();
  }
  LeCursor cursor_;
};

// Window class names are compared without case, as Windows does (windres writes named classes
// in capitals).
[[nodiscard]] std::string lowered(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which the bytes of non-ASCII UTF-8 text can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Turns the ordinals of the predefined window classes into names, so the tables can spell out the
// class. "#128" gives 128 - 0x80 = 0, "Button", and "#133" gives 5, "ComboBox". Names and ordinals
// outside the six entries come back unchanged. The order of kAtoms is the system's numbering and
// must stay.
[[nodiscard]] std::string atomClass(const std::string& name) {
  static const std::array<const char*, 6> kAtoms{"Button",  "Edit",      "Static",
                                                 "ListBox", "ScrollBar", "ComboBox"};
  const int atom = name.starts_with("#") ? std::stoi(name.substr(1)) - 0x80 : -1;
  return atom >= 0 && atom < static_cast<int>(kAtoms.size()) ? kAtoms[atom] : name;
}

// A DLGTEMPLATE (not the extended form, which the checks below would reject by its style).
[[nodiscard]] std::optional<DialogTemplate> parseDialog(ByteSpan bytes) {
  // The format has no offsets, so every field must be read in file order, even those whose value
  // is dropped; leaving one out would shift everything behind it.
  TemplateReader in(bytes);
  DialogTemplate dialog;
  dialog.style = in.dword();
  dialog.exStyle = in.dword();
  const std::uint16_t count = in.word();
  // The comma operator fixes the order of the four reads from left to right.
  dialog.x = in.number(), dialog.y = in.number(), dialog.cx = in.number(), dialog.cy = in.number();
  (void)in.textOrOrdinal();  // menu
  (void)in.textOrOrdinal();  // class
  dialog.caption = in.text();
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = in.word();
    dialog.font = in.text();
  }
  // The count comes from the data, so ok() also ends the loop if the template stops before that
  // many items have been read.
  for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
    // Items start on a four-byte boundary, while the strings before them may end at any even
    // position.
    in.alignDword();
    DialogItem item;
    item.style = in.dword();
    (void)in.dword();  // extended style
    item.x = in.number(), item.y = in.number(), item.cx = in.number(), item.cy = in.number();
    item.id = in.word();
    item.className = atomClass(in.textOrOrdinal());
    item.text = in.textOrOrdinal();
    in.skip(in.word());  // creation data
    dialog.items.push_back(item);
  }
  // One test at the end covers the reads above: a template that was cut short is rejected whole,
  // not compared in part.
  if (!in.ok()) return std::nullopt;
  return dialog;
}

// A style is right when item.style & mask equals bits. A bit in both must be set, a bit only in
// mask must be clear, and a bit in neither is not compared.
struct ExpectedItem {
  int id;  // 0xFFFF: no id
  const char* className;
  const char* text;  // UTF-8
  DWORD mask;        // the style bits that must equal bits
  DWORD bits;
  short x, y, cx, cy;
};

constexpr int kNoId = 0xFFFF;
constexpr DWORD kTab = WS_TABSTOP;
// The button kinds are numbers and not flags: BS_AUTOCHECKBOX is 3, which contains the bits of
// BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). So the whole type field has to be masked and compared;
// the same goes for kStatic.
constexpr DWORD kButton = BS_TYPEMASK;
constexpr DWORD kStatic = SS_TYPEMASK;
// CBS_SORT is in the mask but not in the expected bits of the combos, so a sorted combo fails.
// Sorting could move the rows away from the order that checkPanel expects.
constexpr DWORD kCombo = 0x3 | CBS_SORT | WS_VSCROLL | WS_TABSTOP;  // 0x3: the kind of combo
// Serves as both mask and bits, so all three styles must be set.
constexpr DWORD kEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;

// The order is part of the check: items are compared by index, and the tab order below follows
// from it. The positions depend on each other: the progress bar ends at 5 + 188 = 193, where the
// percentage label starts, and the label ends at 193 + 27 = 220, in line with the buttons above.
// Changing one width means moving its neighbour.
const ExpectedItem kPanelItems[] = {
    {1, "Button", "変換開始", kButton | kTab, BS_DEFPUSHBUTTON | kTab, 5, 145, 215, 20},
    {kNoId, "Static", "", kStatic, SS_ETCHEDHORZ, 0, 0, 222, 1},
    {kNoId, "Static", "Quillmer2のインストールされているフォルダ", kStatic, SS_LEFT, 5, 10, 210, 10},
    {1001, "Edit", "", kEdit, kEdit, 5, 20, 185, 14},
    {1004, "Button", "参照", kButton | kTab, BS_PUSHBUTTON | kTab, 195, 20, 25, 14},
    {kNoId, "Static", "PDBを出力するフォルダ", kStatic, SS_LEFT, 5, 45, 210, 10},
    {1002, "Edit", "", kEdit, kEdit, 5, 55, 185, 14},
    {1005, "Button", "参照", kButton | kTab, BS_PUSHBUTTON | kTab, 195, 55, 25, 14},
    {kNoId, "Button", "変換設定", kButton, BS_GROUPBOX, 5, 75, 215, 55},
    {kNoId, "Static", "解像度と色数", kStatic, SS_RIGHT, 20, 90, 40, 12},
    // Widened from 100: "160x160 , 4bpp(monochrome)" needs 121 in the font that stands in for
    // the dialog font where it is missing (text-fits).
    {1006, "ComboBox", "", kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 70, 90, 121, 95},
    {kNoId, "Static", "変換するファイル", kStatic, SS_RIGHT, 10, 110, 52, 12},
    {1007, "ComboBox", "", kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 70, 110, 100, 95},
    {1010, "Static", "", kStatic, SS_LEFT, 5, 135, 215, 8},
    {kNoId, "Static", "", kStatic, SS_ETCHEDHORZ, 5, 170, 212, 1},
    // The percentage label widened from 18 so that "100.0%" fits in either font, the bar shortened
    // to make room.
    {1003, "msctls_progress32", "", WS_BORDER, WS_BORDER, 5, 175, 188, 10},
    {1008, "Static", "0.0%", kStatic, SS_RIGHT, 193, 175, 27, 10},
};

// "#102" is the form textOrOrdinal gives an ordinal; here it names the icon that checkIcon
// examines. The masks leave out kTab, so tab stops are not compared in this dialog. BS_CHECKBOX,
// unlike BS_AUTOCHECKBOX, does not change its mark by itself when clicked.
const ExpectedItem kAboutItems[] = {
    {1, "Button", "OK", kButton, BS_DEFPUSHBUTTON, 130, 45, 50, 14},
    {kNoId, "Static", "#102", kStatic, SS_ICON, 5, 5, 20, 20},
    {kNoId, "Static", "vurovaz", kStatic, SS_LEFT, 35, 5, 70, 10},
    {1000, "Static", "Version.0.00", kStatic, SS_LEFT, 115, 5, 50, 10},
    {kNoId, "Static", "Copyright (C) vurovaz developers", kStatic, SS_LEFT, 35, 20, 140, 10},
    {kNoId, "Static", "", SS_SUNKEN, SS_SUNKEN, 5, 35, 170, 1},
    {1001, "Button", "MMX support", kButton, BS_CHECKBOX, 10, 40, 75, 10},
    {1002, "Button", "3DNow! support", kButton, BS_CHECKBOX, 10, 50, 75, 10},
    {1003, "Button", "SSE support", kButton, BS_CHECKBOX, 10, 60, 75, 10},
};

template <std::size_t N>
void checkItems(Checks& checks, const DialogTemplate& dialog, const ExpectedItem (&expected)[N],
                const std::string& name) {
  // A wrong count is reported once, then the items both lists have are still compared. One item
  // inserted early therefore makes those after it fail as well.
  checks.expectNumber(static_cast<long long>(dialog.items.size()), N, name + " control count");
  for (std::size_t i = 0; i < N && i < dialog.items.size(); ++i) {
    const DialogItem& item = dialog.items[i];
    const ExpectedItem& want = expected[i];
    const std::string where =
        name + " control " + std::to_string(i) + " (" + want.className + " " + std::to_string(want.id) + ")";
    checks.expectNumber(item.id, want.id, where + " id");
    checks.expectText(lowered(item.className), lowered(want.className), where + " class");
    checks.expectText(item.text, want.text, where + " text");
    checks.expectNumber(item.style & want.mask, want.bits, where + " style bits");
    checks.expect((item.style & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE),
                  where + " is a visible child");
    // These are dialog units as stored in the template, so the result does not depend on the
    // screen's DPI or the fonts installed.
    checks.expect(item.x == want.x && item.y == want.y && item.cx == want.cx && item.cy == want.cy,
                  where + " at " + std::to_string(item.x) + "," + std::to_string(item.y) + " size " +
                      std::to_string(item.cx) + "x" + std::to_string(item.cy));
  }
}

// Returns a view into the loaded module, without a copy and with nothing to free; it must not be
// used after the module is released. A resource that is not found gives an empty span, which the
// callers report as a failed check.
[[nodiscard]] ByteSpan resourceBytes(HMODULE module, int id, LPCWSTR type) {
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  // SizeofResource takes the handle from FindResourceW, not the one from LoadResource.
  return ByteSpan(static_cast<const std::uint8_t*>(bytes), SizeofResource(module, found));
}

void checkPanelTemplate(Checks& checks, HMODULE module) {
  const auto dialog = parseDialog(resourceBytes(module, 101, RT_DIALOG));
  // A template that cannot be read counts as one failed check and ends only this function; the
  // remaining resources are still examined.
  if (!dialog) return checks.expect(false, "dialog 101 is a readable dialog template");
  const DWORD style = WS_CHILD | WS_VISIBLE | DS_SETFONT | DS_3DLOOK;
  // WS_CAPTION and WS_POPUP are in the mask to prove them absent: the panel has to be a plain
  // child window.
  checks.expectNumber(dialog->style & (style | WS_CAPTION | WS_POPUP), style, "dialog 101 style");
  checks.expectNumber(dialog->exStyle, WS_EX_ACCEPTFILES, "dialog 101 extended style");
  checks.expect(dialog->cx == 223 && dialog->cy == 191, "dialog 101 is 223 x 191 dialog units");
  checks.expectNumber(dialog->pointSize, 9, "dialog 101 font size");
  checks.expectText(dialog->font, "ＭＳ Ｐゴシック", "dialog 101 font");
  checkItems(checks, *dialog, kPanelItems, "dialog 101");

  // The Tab key follows the order of the items in the template, so collecting the ids with
  // WS_TABSTOP in that order gives the tab order. An item that wrongly had the style would add its
  // id, 65535 for one without an id. The expected text ends in a space because one follows each
  // id.
  std::string tabOrder;
  for (const DialogItem& item : dialog->items) {
    if (item.style & WS_TABSTOP) tabOrder += std::to_string(item.id) + " ";
  }
  checks.expectText(tabOrder, "1 1001 1004 1002 1005 1006 1007 ", "dialog 101 tab order");
}

void checkAboutTemplate(Checks& checks, HMODULE module) {
  const auto dialog = parseDialog(resourceBytes(module, 105, RT_DIALOG));
  if (!dialog) return checks.expect(false, "dialog 105 is a readable dialog template");
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  // The mask adds WS_CHILD and WS_THICKFRAME, so the box must be a top-level popup that cannot be
  // resized.
  checks.expectNumber(dialog->style & (style | WS_CHILD | WS_THICKFRAME), style, "dialog 105 style");
  checks.expect(dialog->cx == 183 && dialog->cy == 75, "dialog 105 is 183 x 75 dialog units");
  checks.expectText(dialog->caption, "About qlrconv utility...", "dialog 105 caption");
  checks.expectNumber(dialog->pointSize, 9, "dialog 105 font size");
  checks.expectText(dialog->font, "ＭＳ Ｐゴシック", "dialog 105 font");
  checkItems(checks, *dialog, kAboutItems, "dialog 105");
}

// The menu as lines: "popup TEXT", "item TEXT ID", "separator", "end".
void readMenu(TemplateReader& in, std::vector<std::string>& lines) {
  // One call reads one level of the menu, and a popup reads its own level by recursion. The guard
  // stops a level after 64 entries if no end flag turns up.
  for (int guard = 0; guard < 64 && in.ok(); ++guard) {
    const std::uint16_t flags = in.word();
    // The two kinds of entry differ in layout: a popup has its text right after the flags, an
    // ordinary item has an id word between them.
    if (flags & MF_POPUP) {
      lines.push_back("popup " + in.text());
      readMenu(in, lines);
      lines.emplace_back("end");
    } else {
      const std::uint16_t id = in.word();
      const std::string text = in.text();
      lines.push_back(id == 0 && text.empty() ? "separator" : "item " + text + " " + std::to_string(id));
    }
    // MF_END marks the last entry of a level. For a popup it is tested after its children have
    // been read, because they lie between its text and the next entry of this level. A last popup
    // has the flags 0x10 | 0x80 = 0x90: its submenu is read first, then this level ends.
    if (flags & MF_END) return;
  }
}

void checkMenu(Checks& checks, HMODULE module) {
  TemplateReader in(resourceBytes(module, 104, RT_MENU));
  in.skip(4);  // version and header size, both 0
  std::vector<std::string> lines;
  readMenu(in, lines);
  // Joining the lines makes one comparison cover texts, ids, order and nesting. The id 103 in the
  // expected text is the command that checkTextFits posts to open the About box.
  std::string menu;
  for (const std::string& line : lines) menu += line + "\n";
  checks.expectText(menu,
                    "popup &File\nitem E&xit\tAlt+F4 40002\nend\n"
                    "popup &About\nitem &HomePage... 40023\nseparator\nitem &About... 103\nend\n",
                    "menu 104");
}

void checkIcon(Checks& checks, HMODULE module) {
  const ByteSpan group = resourceBytes(module, 102, RT_GROUP_ICON);
  LeCursor in(group);
  // The directory has a header of 6 bytes, then 14 bytes for each image: 3 read, 3 skipped, 2 read
  // and 6 skipped in the loop. The skips must keep that sum, or the second image is read from the
  // wrong place.
  in.skip(4);  // reserved, type
  const std::uint16_t count = in.u16();
  std::string images;
  for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
    const std::uint8_t width = in.u8(), height = in.u8(), colours = in.u8();
    in.skip(3);  // reserved, planes
    const std::uint16_t bits = in.u16();
    in.skip(6);  // size, resource id
    images += std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(colours) +
              " colours " + std::to_string(bits) + " bits; ";
  }
  // The order of the images counts too. A missing icon leaves the text empty and fails here.
  checks.expectText(images, "32x32 16 colours 4 bits; 16x16 16 colours 4 bits; ", "icon 102");
}

[[nodiscard]] std::string versionString(const std::vector<char>& info, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  // The block name is the language and code page in hexadecimal, 0411 and 04b0, the same pair that
  // checkVersion expects in the translation entry. If the language of the resource changes, both
  // places must change.
  const std::string path = std::string("\\StringFileInfo\\041104b0\\") + name;
  // The length counts the closing NUL, which the return below drops. A length of 0 has to be
  // caught first, since subtracting 1 from an unsigned 0 would give a huge size.
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || length == 0) return "<missing>";
  return std::string(static_cast<const char*>(value), length - 1);
}

void checkVersion(Checks& checks, const std::string& exe) {
  const std::wstring path = toWide(exe);
  // The size is 0 when the file has no version record, so the empty vector is tested before it is
  // used. The pointers fixed and translation, filled in below, point into this buffer, which must
  // neither be resized nor destroyed while they are in use.
  std::vector<char> info(GetFileVersionInfoSizeW(path.c_str(), nullptr));
  if (info.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data())) {
    return checks.expect(false, "the program has a version resource");
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr) {
    return checks.expect(false, "the version resource has fixed file information");
  }
  // The numbers of project() in CMakeLists.txt.
  checks.expectNumber(HIWORD(fixed->dwFileVersionMS), VUROVAZ_VERSION_MAJOR, "file version, major");
  checks.expectNumber(LOWORD(fixed->dwFileVersionMS), VUROVAZ_VERSION_MINOR, "file version, minor");
  checks.expectNumber(HIWORD(fixed->dwFileVersionLS), VUROVAZ_VERSION_PATCH, "file version, patch");
  checks.expectNumber(LOWORD(fixed->dwFileVersionLS), VUROVAZ_VERSION_TWEAK, "file version, build");
  checks.expect(fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0,
                "product version 1.0.0.0");
  checks.expectNumber(fixed->dwFileType, VFT_APP, "file type");
  WORD* translation = nullptr;
  // The entry is an array of language and code page pairs. At least 4 bytes are required because
  // two words are read; only the first pair is compared.
  if (VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                     &length) &&
      length >= 4) {
    checks.expect(translation[0] == 0x0411 && translation[1] == 0x04B0, "language 0x0411, code page 0x04B0");
  } else {
    checks.expect(false, "the version resource names its language");
  }
  checks.expectText(versionString(info, "FileVersion"),
                    std::to_string(VUROVAZ_VERSION_MAJOR) + ", " + std::to_string(VUROVAZ_VERSION_MINOR) +
                        ", " + std::to_string(VUROVAZ_VERSION_PATCH) + ", " +
                        std::to_string(VUROVAZ_VERSION_TWEAK),
                    "FileVersion");
  checks.expectText(versionString(info, "ProductVersion"), "1, 0, 0, 0", "ProductVersion");
  checks.expectText(versionString(info, "InternalName"), "vurovaz", "InternalName");
  checks.expectText(versionString(info, "OriginalFilename"), "vurovaz.exe", "OriginalFilename");
  checks.expectText(versionString(info, "ProductName"), "vurovaz", "ProductName");
}

// The application manifest: the entries that give the program themed controls, sharp text at
// any scaling, long paths and no elevation, on every Windows through 10 and 11.
void checkManifest(Checks& checks, HMODULE module) {
  const ByteSpan bytes = resourceBytes(module, 1, RT_MANIFEST);
  // The bytes are copied into a string to be searched as plain text, not parsed as XML. The
  // entries must therefore appear with exactly this spelling, spacing and attribute order, and
  // reformatting the manifest can fail the check without changing its meaning.
  const std::string manifest(bytes.begin(), bytes.end());
  checks.expect(!manifest.empty(), "the program has a manifest (resource 1)");
  for (const char* entry : {
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", ">true/pm</dpiAware>",
           ">PerMonitorV2,PerMonitor</dpiAwareness>", ">true</longPathAware>", "level=\"asInvoker\"",
           "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
       })
    checks.expect(manifest.find(entry) != std::string::npos, std::string("the manifest has ") + entry);
}

// Lets unique_ptr own the module handle, so it is released when checkResources ends, on an early
// exit by exception too.
struct ModuleFree {
  void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};

}  // namespace

void checkResources(Checks& checks, const std::vector<std::string>& args) {
  if (args.size() != 1) checks.fatal("usage: resources PROGRAM.exe");
  // Loaded as data, the program is mapped for its resources and none of its code runs.
  const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree> module(LoadLibraryExW(
      toWide(args[0]).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) checks.fatal("cannot load " + args[0] + " for its resources");
  // The checks down to checkManifest borrow memory from the module, which stays loaded until this
  // function returns. checkVersion takes the path instead, because the version functions open the
  // file by name.
  checkPanelTemplate(checks, module.get());
  checkAboutTemplate(checks, module.get());
  checkMenu(checks, module.get());
  checkIcon(checks, module.get());
  checkManifest(checks, module.get());
  checkVersion(checks, args[0]);
}

}  // namespace vurovaz::windows_test

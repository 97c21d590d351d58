// CP932 <-> UTF-8 on Windows, through the system's own code pages: MinGW has no iconv.
#include <windows.h>

#include <string>
#include <string_view>

#include "textconv/textconv.h"

namespace vurovaz {
namespace {

constexpr UINT kCp932 = 932;

// The length of the character at text[0] in code page `page` (1 when it is not a whole one).
[[nodiscard]] std::size_t characterLength(UINT page, std::string_view text) {
  const std::size_t most = std::min<std::size_t>(text.size(), page == CP_UTF8 ? 4 : 2);
  for (std::size_t length = 1; length <= most; ++length) {
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(length), nullptr, 0) >
        0)
      return length;
  }
  return 0;
}

[[nodiscard]] std::string fromWide(UINT page, std::wstring_view wide, const char* replacement) {
  if (wide.empty()) return {};
  BOOL usedDefault = FALSE;
  const int length =
      WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                          page == CP_UTF8 ? nullptr : replacement, page == CP_UTF8 ? nullptr : &usedDefault);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length,
                      page == CP_UTF8 ? nullptr : replacement, page == CP_UTF8 ? nullptr : &usedDefault);
  return out;
}

// Converts character by character, so that a sequence that is not valid in `from` becomes
// `replacement` and costs one byte, as the iconv version does; a character without a form in
// `to` becomes the replacement too.
[[nodiscard]] std::string convert(UINT from, UINT to, std::string_view input, std::string_view replacement) {
  std::string out;
  while (!input.empty()) {
    const std::size_t length = characterLength(from, input);
    if (length == 0) {
      out += replacement;
      input.remove_prefix(1);
      continue;
    }
    wchar_t wide[2];
    const int units = MultiByteToWideChar(from, 0, input.data(), static_cast<int>(length), wide, 2);
    out += fromWide(to, std::wstring_view(wide, static_cast<std::size_t>(units)),
                    std::string(replacement).c_str());
    input.remove_prefix(length);
  }
  return out;
}

}  // namespace

std::string cp932ToUtf8(std::string_view cp932) { return convert(kCp932, CP_UTF8, cp932, "\xEF\xBF\xBD"); }

std::string utf8ToCp932(std::string_view utf8) { return convert(CP_UTF8, kCp932, utf8, "?"); }

}  // namespace vurovaz

// Text from game data (names, script texts) and from the system (paths, file names) may hold
// control characters: printed raw, an ESC sequence clears the screen or retitles the window,
// and a CR, LF or TAB breaks a one-line message or a tab-separated row. Everything shown to a
// person passes through visibleText first.
//
// The rule is one for both encodings: every character that is valid and not a control is kept
// byte for byte; every other byte (C0 controls, DEL, C1 controls, and bytes that do not form a
// character) is written as \xNN, so the output is always valid text free of controls, one
// line long, and shows exactly which bytes were there. A backslash is kept as it is: it is the
// Windows folder separator and appears in paths.
//
// The core holds CP932; the command line escapes in CP932 and then converts to UTF-8, so an
// invalid byte shows as \xNN rather than as a replacement character, and the conversion only
// ever sees valid characters. Text that is UTF-8 already (paths from the command line, names
// read from a folder, strerror) takes the UTF-8 rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vurovaz {

enum class TextEncoding : std::uint8_t { cp932, utf8 };

namespace visible_text_detail {

inline void appendEscape(std::string& out, std::uint8_t b) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

[[nodiscard]] constexpr bool isControl(std::uint8_t b) noexcept { return b < 0x20 || b == 0x7F; }

// The length of the valid, non-control CP932 character at text[i], or 0.
[[nodiscard]] constexpr std::size_t cp932CharLength(std::string_view text, std::size_t i) noexcept {
  const auto b = static_cast<std::uint8_t>(text[i]);
  if (b < 0x80) return isControl(b) ? 0 : 1;
  if (b >= 0xA1 && b <= 0xDF) return 1;  // half-width katakana
  const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  if (!lead || i + 1 >= text.size()) return 0;
  const auto t = static_cast<std::uint8_t>(text[i + 1]);
  return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC) ? 2 : 0;
}

// The length of the valid, non-control UTF-8 character at text[i], or 0. Overlong forms,
// surrogates and values past U+10FFFF are not characters.
[[nodiscard]] constexpr std::size_t utf8CharLength(std::string_view text, std::size_t i) noexcept {
  const auto b = static_cast<std::uint8_t>(text[i]);
  if (b < 0x80) return isControl(b) ? 0 : 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t least = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    code = b & 0x1Fu;
    least = 0xA0;  // U+0080..U+009F are C1 controls
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    code = b & 0x0Fu;
    least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    code = b & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<std::uint8_t>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace visible_text_detail

// text with every byte that is not part of a valid, non-control character written as \xNN.
[[nodiscard]] inline std::string visibleText(std::string_view text, TextEncoding encoding) {
  using namespace visible_text_detail;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length =
        encoding == TextEncoding::cp932 ? cp932CharLength(text, i) : utf8CharLength(text, i);
    if (length == 0) {
      appendEscape(out, static_cast<std::uint8_t>(text[i]));
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace vurovaz

// Shift-JIS (CP932) byte classes. All texts of the system are CP932 bytes and are matched
// byte for byte; only a few rules need to know where a two-byte character begins.
#pragma once

#include <cstdint>
#include <string_view>

namespace vurovaz {

// A lead byte forms one character with the byte after it.
[[nodiscard]] constexpr bool isSjisLeadByte(std::uint8_t b) noexcept {
  return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}

// True when the last character of text, walking CP932 characters from the start, is the
// single byte c. The second byte of a two-byte character (which may be 0x5C) never counts.
[[nodiscard]] constexpr bool endsWithSjisChar(std::string_view text, char c) noexcept {
  bool last = false;
  for (std::size_t i = 0; i < text.size();) {
    if (isSjisLeadByte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size()) {
      last = false;
      i += 2;
    } else {
      last = text[i] == c;
      i += 1;
    }
  }
  return last;
}

}  // namespace vurovaz

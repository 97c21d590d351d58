// CP932 <-> UTF-8 at the terminal's edge (iconv). The core works on CP932 bytes only.
#pragma once

#include <string>
#include <string_view>

namespace vurovaz {

// Converts CP932 bytes to UTF-8; a byte sequence that is not CP932 becomes U+FFFD. When no
// converter can be had, the bytes beyond ASCII come out as \xNN.
[[nodiscard]] std::string cp932ToUtf8(std::string_view cp932);
// Converts UTF-8 to CP932; a character without a CP932 form becomes '?'.
[[nodiscard]] std::string utf8ToCp932(std::string_view utf8);

}  // namespace vurovaz

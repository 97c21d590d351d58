// Tests write their expectations in UTF-8 and compare CP932 bytes.
#pragma once

#include <string>
#include <string_view>

#include "textconv/textconv.h"

namespace vurovaz::test {

// UTF-8 text as CP932 bytes.
[[nodiscard]] inline std::string sj(std::string_view utf8) { return utf8ToCp932(utf8); }
// CP932 bytes as UTF-8, for readable failure messages.
[[nodiscard]] inline std::string u8(std::string_view cp932) { return cp932ToUtf8(cp932); }

}  // namespace vurovaz::test

// Paths in the core are UTF-8 text on every system. The calls below and the other Windows file
// calls of this layer take them as UTF-16 (the ...W functions, _wopen), so a path reaches Windows
// whole whatever the system's code page; one longer than the old MAX_PATH is made absolute and
// given the \\?\ form, which the system takes up to 32,767 UTF-16 units.
#pragma once

#include <string>
#include <string_view>

namespace vurovaz {

#ifdef _WIN32
// The UTF-16 form of a UTF-8 path; empty when it is not valid UTF-8, a name no file call finds.
[[nodiscard]] std::wstring nativePath(std::string_view utf8);
// A name Windows gave (a folder listing, a chooser) as UTF-8; unpaired surrogates become U+FFFD.
[[nodiscard]] std::string utf8FromWide(std::wstring_view wide);
#endif

// Whether path names a regular file, or a folder, following links.
[[nodiscard]] bool isRegularFile(const std::string& path);
[[nodiscard]] bool isFolder(const std::string& path);
// Makes one folder: 0, or the errno of the failure (EEXIST when the name is taken).
[[nodiscard]] int makeFolder(const std::string& path);

}  // namespace vurovaz

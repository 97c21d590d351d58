// Text rules of the Windows program that need no window: cutting a path down to its folder,
// the home page check and the About box's version label.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace vurovaz::app {

// The drive and directory of a path as Windows names it (UTF-16): everything up to its last
// backslash or slash, or only the drive ("C:") when there is none. "D:\Data\quillmer2.exe"
// gives "D:\Data\".
[[nodiscard]] std::wstring driveAndDirectory(std::wstring_view path);

// Where the core's bytes meet Windows: its texts are CP932 and its paths UTF-8; the ...W
// functions take both as UTF-16 (paths back from Windows: utf8FromWide of pdb/native_path.h).
[[nodiscard]] std::wstring wideText(std::string_view cp932);
[[nodiscard]] std::wstring wideFromUtf8(std::string_view utf8);

// True for an http:// or https:// address (scheme in any case) with a host after the scheme
// and no spaces or control characters.
[[nodiscard]] bool isWebAddress(std::string_view address);

// "Version.%d.%02d" of the major and minor file version in a version resource. The fixed file
// information is found by its signature, looked for in 4-byte steps from the resource's start;
// nothing when the signature and the version word after it are not inside the bytes.
[[nodiscard]] std::optional<std::string> versionTextFromResource(ByteSpan resource);

}  // namespace vurovaz::app

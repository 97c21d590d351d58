// The job's texts, CP932 bytes as the panel shows them.
#pragma once

#include <string_view>

namespace vurovaz::messages {

// 変換開始
inline constexpr std::string_view kStartCaption = "\x95\xcf\x8a\xb7\x8aJ\x8en";
// 変換中止
inline constexpr std::string_view kCancelCaption = "\x95\xcf\x8a\xb7\x92\x86\x8e~";
// quillmer2.exe のパスを指定して下さい
inline constexpr std::string_view kNoGameFolder =
    "quillmer2.exe \x82\xcc\x83p\x83X\x82\xf0\x8ew\x92\xe8\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2";
// まだ未対応です\nすまぬ
inline constexpr std::string_view kModeRefused =
    "\x82\xdc\x82\xbe\x96\xa2\x91\xce\x89\x9e\x82\xc5\x82\xb7\n\x82\xb7\x82\xdc\x82\xca";
// 中止しました
inline constexpr std::string_view kCancelled = "\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// 変換終了しました
inline constexpr std::string_view kFinished = "\x95\xcf\x8a\xb7\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

}  // namespace vurovaz::messages

// The rows of the panel's two combo boxes: the text shown and the value kept as item data.
#pragma once

#include <array>
#include <string_view>

#include "jobapi/settings.h"

namespace vurovaz::app {

struct ComboRow {
  std::string_view text;  // CP932
  std::uint32_t value;
};

inline constexpr std::array kModeRows{
    ComboRow{"160x160 , 4bpp(monochrome)", kModeGrey4},
    ComboRow{"160x160 , 8bpp(color)", kModeColour8},
    ComboRow{"160x160 , 16bpp(color)", kModeColour16},
    ComboRow{"320x320 , 4bpp(monochrome)", kModeWideScreen | kModeGrey4},
    ComboRow{"320x320 , 8bpp(color)", kModeWideScreen | kModeColour8},
    ComboRow{"320x320 , 16bpp(color)", kModeRefused320x16},
    ComboRow{"240x320 , 4bpp(monochrome)", kModeRefused240x4},
};
inline constexpr int kDefaultModeRow = 1;

inline constexpr std::array kFileSetRows{
    ComboRow{"\x91S\x82\xc4", kFileSetAll},                                        // 全て
    ComboRow{"\x83V\x83i\x83\x8a\x83I\x83t\x83@\x83\x43\x83\x8b\x82\xcc\x82\xdd",  // シナリオファイルのみ
             kFileSetScenarioOnly},
    ComboRow{"\x89\xe6\x91\x9c\x83t\x83@\x83\x43\x83\x8b\x82\xcc\x82\xdd",  // 画像ファイルのみ
             kFileSetImagesOnly},
};
inline constexpr int kDefaultFileSetRow = 0;

}  // namespace vurovaz::app

// The place, weekday and spot names that scripts give as strings and the handheld takes as
// small numbers: a name's number is its position in its list.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vurovaz {

inline constexpr std::array<std::string_view, 36> kPlaceNames = {
    "\x82u\x82h\x82o\x90\xc8",                       // ＶＩＰ席
    "\x83\x41\x83N\x83G\x83\x8a\x83\x41\x83X",       // アクエリアス
    "\x83R\x83~\x83t\x83@\x89\xef\x8f\xea\x82`",     // コミファ会場Ａ
    "\x83R\x83~\x83t\x83@\x89\xef\x8f\xea\x82\x61",  // コミファ会場Ｂ
    "\x83R\x83~\x83t\x83@\x89\xef\x8f\xea\x82\x62",  // コミファ会場Ｃ
    "\x83\x65\x81[\x83u\x83\x8b\x90\xc8\x82`",       // テーブル席Ａ
    "\x83\x65\x81[\x83u\x83\x8b\x90\xc8\x82\x63",    // テーブル席Ｄ
    "\x83\x65\x83\x89\x83X\x90\xc8",                 // テラス席
    "\x83g\x83\x43\x83\x8c",                         // トイレ
    "\x83o\x83\x62\x83N\x83\x84\x81[\x83h",          // バックヤード
    "\x83z\x83\x65\x83\x8b\x82`",                    // ホテルＡ
    "\x83z\x83\x65\x83\x8b\x82\x61",                 // ホテルＢ
    "\x83\x8c\x83W",                                 // レジ
    "\x83\x8c\x83X\x83g\x83\x89\x83\x93",            // レストラン
    "\x89@\x93\xe0\x8e\xf3\x95t",                    // 院内受付
    "\x89w\x91O",                                    // 駅前
    "\x89\xae\x8f\xe3",                              // 屋上
    "\x8a\x43\x90\x85\x97\x81\x8f\xea",              // 海水浴場
    "\x8aX\x8ap\x82`",                               // 街角Ａ
    "\x8aX\x8ap\x82\x61",                            // 街角Ｂ
    "\x8b\xb3\x8e\xba\x82`",                         // 教室Ａ
    "\x8c\x92\x8e\xa1\x95\x94\x89\xae",              // 健治部屋
    "\x8c\xf6\x89\x80\x91O",                         // 公園前
    "\x8c\xf6\x89\x80\x93\xe0",                      // 公園内
    "\x8f\xa4\x93X\x8aX",                            // 商店街
    "\x8f\xbb\x95\x94\x89\xae",                      // 晶部屋
    "\x93X\x93\xe0\x82\x62",                         // 店内Ｃ
    "\x93X\x95\xdc\x91O",                            // 店舗前
    "\x95\x61\x89@\x91O",                            // 病院前
    "\x95\x61\x8e\xba",                              // 病室
    "\x97S\x94\xfc\x83\x8a\x83r\x83\x93\x83O",       // 祐美リビング
    "\x97S\x94\xfc\x95\x94\x89\xae",                 // 祐美部屋
    "\x97T\x8e\xf7\x95\x94\x89\xae",                 // 裕樹部屋
    "\x97\x95\x95\x94\x89\xae",                      // 藍部屋
    "\x97\xcf\x8d\xec\x8b\xc6\x95\x94\x89\xae",      // 倫作業部屋
    "\x98L\x89\xba",                                 // 廊下
};

inline constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "\x8c\x8e",  // 月
    "\x89\xce",  // 火
    "\x90\x85",  // 水
    "\x96\xd8",  // 木
    "\x8b\xe0",  // 金
    "\x93y",     // 土
    "\x93\xfa",  // 日
};

inline constexpr std::array<std::string_view, 9> kSpotNames = {
    "\x83J\x83\x45\x83\x93\x83^\x81[",       // カウンター
    "\x83\x65\x81[\x83u\x83\x8b\x82P",       // テーブル１
    "\x83\x65\x81[\x83u\x83\x8b\x82Q",       // テーブル２
    "\x83g\x83\x43\x83\x8c",                 // トイレ
    "\x83\x8c\x83W",                         // レジ
    "\x8aO\x82\xd6",                         // 外へ
    "\x82u\x82h\x82o",                       // ＶＩＰ
    "\x83o\x83\x62\x83N\x83\x84\x81[\x83h",  // バックヤード
    "\x83\x65\x83\x89\x83X",                 // テラス
};

// Position of the first entry equal to name as a whole string; the list's length when none is.
[[nodiscard]] constexpr std::uint8_t nameNumber(std::span<const std::string_view> list,
                                                std::string_view name) noexcept {
  std::size_t i = 0;
  while (i < list.size() && list[i] != name) ++i;
  return static_cast<std::uint8_t>(i);
}

}  // namespace vurovaz

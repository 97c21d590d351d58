// The place, weekday and spot names that scripts give as strings and the handheld takes as
// small numbers: a name's number is its position in its list.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vurovaz {

inline constexpr std::array<std::string_view, 36> kPlaceNames = {
    "\x82\x75\x82\x68\x82\x6f\x90\xc8",                          // ＶＩＰ席
    "\x83\x41\x83\x4e\x83\x47\x83\x8a\x83\x41\x83\x58",          // アクエリアス
    "\x83\x52\x83\x7e\x83\x74\x83\x40\x89\xef\x8f\xea\x82\x60",  // コミファ会場Ａ
    "\x83\x52\x83\x7e\x83\x74\x83\x40\x89\xef\x8f\xea\x82\x61",  // コミファ会場Ｂ
    "\x83\x52\x83\x7e\x83\x74\x83\x40\x89\xef\x8f\xea\x82\x62",  // コミファ会場Ｃ
    "\x83\x65\x81\x5b\x83\x75\x83\x8b\x90\xc8\x82\x60",          // テーブル席Ａ
    "\x83\x65\x81\x5b\x83\x75\x83\x8b\x90\xc8\x82\x63",          // テーブル席Ｄ
    "\x83\x65\x83\x89\x83\x58\x90\xc8",                          // テラス席
    "\x83\x67\x83\x43\x83\x8c",                                  // トイレ
    "\x83\x6f\x83\x62\x83\x4e\x83\x84\x81\x5b\x83\x68",          // バックヤード
    "\x83\x7a\x83\x65\x83\x8b\x82\x60",                          // ホテルＡ
    "\x83\x7a\x83\x65\x83\x8b\x82\x61",                          // ホテルＢ
    "\x83\x8c\x83\x57",                                          // レジ
    "\x83\x8c\x83\x58\x83\x67\x83\x89\x83\x93",                  // レストラン
    "\x89\x40\x93\xe0\x8e\xf3\x95\x74",                          // 院内受付
    "\x89\x77\x91\x4f",                                          // 駅前
    "\x89\xae\x8f\xe3",                                          // 屋上
    "\x8a\x43\x90\x85\x97\x81\x8f\xea",                          // 海水浴場
    "\x8a\x58\x8a\x70\x82\x60",                                  // 街角Ａ
    "\x8a\x58\x8a\x70\x82\x61",                                  // 街角Ｂ
    "\x8b\xb3\x8e\xba\x82\x60",                                  // 教室Ａ
    "\x8c\x92\x8e\xa1\x95\x94\x89\xae",                          // 健治部屋
    "\x8c\xf6\x89\x80\x91\x4f",                                  // 公園前
    "\x8c\xf6\x89\x80\x93\xe0",                                  // 公園内
    "\x8f\xa4\x93\x58\x8a\x58",                                  // 商店街
    "\x8f\xbb\x95\x94\x89\xae",                                  // 晶部屋
    "\x93\x58\x93\xe0\x82\x62",                                  // 店内Ｃ
    "\x93\x58\x95\xdc\x91\x4f",                                  // 店舗前
    "\x95\x61\x89\x40\x91\x4f",                                  // 病院前
    "\x95\x61\x8e\xba",                                          // 病室
    "\x97\x53\x94\xfc\x83\x8a\x83\x72\x83\x93\x83\x4f",          // 祐美リビング
    "\x97\x53\x94\xfc\x95\x94\x89\xae",                          // 祐美部屋
    "\x97\x54\x8e\xf7\x95\x94\x89\xae",                          // 裕樹部屋
    "\x97\x95\x95\x94\x89\xae",                                  // 藍部屋
    "\x97\xcf\x8d\xec\x8b\xc6\x95\x94\x89\xae",                  // 倫作業部屋
    "\x98\x4c\x89\xba",                                          // 廊下
};

inline constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "\x8c\x8e",  // 月
    "\x89\xce",  // 火
    "\x90\x85",  // 水
    "\x96\xd8",  // 木
    "\x8b\xe0",  // 金
    "\x93\x79",  // 土
    "\x93\xfa",  // 日
};

inline constexpr std::array<std::string_view, 9> kSpotNames = {
    "\x83\x4a\x83\x45\x83\x93\x83\x5e\x81\x5b",          // カウンター
    "\x83\x65\x81\x5b\x83\x75\x83\x8b\x82\x50",          // テーブル１
    "\x83\x65\x81\x5b\x83\x75\x83\x8b\x82\x51",          // テーブル２
    "\x83\x67\x83\x43\x83\x8c",                          // トイレ
    "\x83\x8c\x83\x57",                                  // レジ
    "\x8a\x4f\x82\xd6",                                  // 外へ
    "\x82\x75\x82\x68\x82\x6f",                          // ＶＩＰ
    "\x83\x6f\x83\x62\x83\x4e\x83\x84\x81\x5b\x83\x68",  // バックヤード
    "\x83\x65\x83\x89\x83\x58",                          // テラス
};

// Position of the first entry equal to name as a whole string; the list's length when none is.
[[nodiscard]] constexpr std::uint8_t nameNumber(std::span<const std::string_view> list,
                                                std::string_view name) noexcept {
  std::size_t i = 0;
  while (i < list.size() && list[i] != name) ++i;
  return static_cast<std::uint8_t>(i);
}

}  // namespace vurovaz

// A small catalog for the scenario fuzzers: names the sample scripts look up, in the forms that
// are found at once, through a fallback, or not at all; and a small script table.
#pragma once

#include <initializer_list>
#include <string_view>

#include "image/catalog.h"
#include "scenario/scenario_archive.h"

namespace vurovaz::fuzz {

inline ImageCatalog smallCatalog() {
  // 背景/公園, 祐美/制服１/通常, 移動画面/キャラ絵/祐美1, アイキャッチ用立ち絵/祐美, イベント/夕焼け１
  const std::initializer_list<std::initializer_list<std::string_view>> names = {
      {"\x94\x77\x8c\x69", "\x8c\xf6\x89\x80"},
      {"\x97\x53\x94\xfc", "\x90\xa7\x95\x9e\x82\x50", "\x92\xca\x8f\xed"},
      {"\x88\xda\x93\xae\x89\xe6\x96\xca", "\x83\x4c\x83\x83\x83\x89\x8a\x47\x2f\x97\x53\x94\xfc\x31"},
      {"\x83\x41\x83\x43\x83\x4c\x83\x83\x83\x62\x83\x60\x97\x70\x97\xa7\x82\xbf\x8a\x47",
       "\x97\x53\x94\xfc"},
      {"\x83\x43\x83\x78\x83\x93\x83\x67", "\x97\x5b\x8f\xc4\x82\xaf\x82\x50"},
  };
  ImageCatalog catalog;
  catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
  std::size_t i = 0;
  for (const auto& parts : names)
    catalog.entries[i++].name = makePictureName(std::span(parts.begin(), parts.size()));
  return catalog;
}

// Script ids for the jumps of the scenario fuzzers: three rows, and an id twice.
inline ScriptTable smallScriptTable() {
  ScriptTable table;
  for (const std::int32_t id : {100, 110, 120, 100}) table.entries.push_back({id, 0, 0});
  table.entries.push_back(ScriptEntry{});
  return table;
}

}  // namespace vurovaz::fuzz

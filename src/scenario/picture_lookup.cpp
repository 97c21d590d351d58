#include "scenario/picture_lookup.h"

#include <algorithm>
#include <span>
#include <string>

#include "base/bytes.h"
#include "image/catalog_names.h"
#include "scenario/script_format.h"

namespace vurovaz {

namespace {

constexpr std::uint8_t kUniform[4] = {0x90, 0xa7, 0x95, 0x9e};  // 制服
constexpr std::uint8_t kFullWidthOne[2] = {0x82, 0x50};         // １

// Appends bytes to a name being built, dropping what would pass its 64 bytes.
struct NameWriter {
  PictureName name{};
  std::size_t size = 0;
  void put(std::span<const std::uint8_t> bytes) {
    for (const auto b : bytes) {
      if (size < name.size()) name[size++] = b;
    }
  }
};

PictureName withOneAfterUniform(const PictureName& name) {
  NameWriter out;
  for (std::size_t i = 0; i < name.size();) {
    if (startsWith(std::span(name).subspan(i), kUniform)) {
      out.put(kUniform);
      out.put(kFullWidthOne);
      i += sizeof kUniform;
    } else {
      out.put(std::span(name).subspan(i++, 1));
    }
  }
  return out.name;
}

// "１" just before the second zero byte, the end of part 2; the name unchanged without one.
PictureName withOneAfterPart2(const PictureName& name) {
  const auto first = std::find(name.begin(), name.end(), std::uint8_t{0});
  const auto second = first == name.end() ? name.end() : std::find(first + 1, name.end(), std::uint8_t{0});
  NameWriter out;
  out.put(std::span(name.begin(), second));
  if (second != name.end()) out.put(kFullWidthOne);
  out.put(std::span(second, name.end()));
  return out.name;
}

// Part 1, then "/" and each further part while the next one is not empty. Part 1 shows even
// when empty, so a name a script gives without it still shows the rest.
std::string nameForMessage(const PictureName& name) {
  const ByteSpan bytes(name);
  const auto firstEnd = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  std::string text(asText(ByteSpan(bytes.begin(), firstEnd)));
  if (firstEnd == bytes.end()) return text;
  for (const std::string_view part : pictureNameParts(ByteSpan(firstEnd + 1, bytes.end()))) {
    text += '/';
    text += part;
  }
  return text;
}

template <typename Find>
[[nodiscard]] std::uint16_t lookupWith(const Find& find, const PictureName& name,
                                       const ShowMessage& showMessage) {
  if (const int found = find(name)) return static_cast<std::uint16_t>(found);
  for (const auto& fallback : {withOneAfterUniform(name), withOneAfterPart2(name)}) {
    if (const int found = find(fallback)) {
      return static_cast<std::uint16_t>(found + script::kPictureFallbackMark);
    }
  }
  showMessage(nameForMessage(name));
  return 0;
}

}  // namespace

std::uint16_t lookupPicture(const ImageCatalog& catalog, const PictureName& name,
                            const ShowMessage& showMessage) {
  return lookupWith([&](const PictureName& n) { return findImage(catalog, n); }, name, showMessage);
}

std::uint16_t lookupPicture(const CatalogNames& names, const PictureName& name,
                            const ShowMessage& showMessage) {
  return lookupWith([&](const PictureName& n) { return names.find(n); }, name, showMessage);
}

}  // namespace vurovaz

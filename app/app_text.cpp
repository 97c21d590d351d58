/*
 * Converts, cuts and checks text, with no state kept between calls. wideText and wideFromUtf8
 * share widened and differ only in the code page. isWebAddress and versionTextFromResource check
 * lengths before they read, and answer unusable input with false or nullopt.
 */
#include "app/app_text.h"

#include <windows.h>

#include <cstdio>

namespace vurovaz::app {
namespace {

constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFileVersionHighOffset = 8;  // bytes from the signature to dwFileVersionMS

// Only text is folded to lower case, so prefix must already be lower case.
[[nodiscard]] bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

[[nodiscard]] std::wstring widened(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // This call only counts the UTF-16 units; with an explicit length no terminator is included.
  const int units = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), units);
  return wide;
}

}  // namespace

std::wstring driveAndDirectory(std::wstring_view path) {
  // With no separator, "C:a.exe" gives "C:" and "a.exe" gives an empty string.
  std::size_t end = path.size() >= 2 && path[1] == L':' ? 2 : 0;
  const std::size_t last = path.find_last_of(L"\\/");
  if (last != std::wstring_view::npos && last >= end) end = last + 1;
  return std::wstring(path.substr(0, end));
}

std::wstring wideText(std::string_view cp932) { return widened(cp932, 932); }
std::wstring wideFromUtf8(std::string_view utf8) { return widened(utf8, CP_UTF8); }

bool isWebAddress(std::string_view address) {
  std::size_t host = 0;
  if (startsWithNoCase(address, "https://")) {
    host = 8;
  } else if (startsWithNoCase(address, "http://")) {
    host = 7;
  } else {
    return false;
  }
  if (address.size() == host || address[host] == '/') return false;
  for (const char c : address) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  return true;
}

std::optional<std::string> versionTextFromResource(ByteSpan resource) {
  for (std::size_t at = 0; at + 4 <= resource.size(); at += 4) {
    if (loadLe32(resource.data() + at) != kFixedFileInfoSignature) continue;
    if (resource.size() - at < kFileVersionHighOffset + 4) return std::nullopt;
    const std::uint32_t high = loadLe32(resource.data() + at + kFileVersionHighOffset);
    char text[32];
    // A high of 0x00010005 gives "Version.1.05": major in the upper half, minor in the lower.
    std::snprintf(text, sizeof text, "Version.%u.%02u", static_cast<unsigned>(high >> 16),
                  static_cast<unsigned>(high & 0xFFFF));
    return std::string(text);
  }
  return std::nullopt;
}

}  // namespace vurovaz::app

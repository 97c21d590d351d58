// Byte-order helpers. Game files are little-endian, Palm databases big-endian; every
// multi-byte number crosses this boundary through these helpers, never through a struct cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vurovaz {

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

// The bytes as text, for comparisons with string literals; no copy.
[[nodiscard]] inline std::string_view asText(ByteSpan bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
[[nodiscard]] inline ByteSpan asBytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

[[nodiscard]] inline bool startsWith(ByteSpan bytes, ByteSpan prefix) noexcept {
  return asText(bytes).starts_with(asText(prefix));
}

[[nodiscard]] constexpr std::uint16_t loadLe16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
[[nodiscard]] constexpr std::uint32_t loadLe32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
[[nodiscard]] constexpr std::uint16_t loadBe16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
[[nodiscard]] constexpr std::uint32_t loadBe32(const std::uint8_t* p) noexcept {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
constexpr void storeBe16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
constexpr void storeBe32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
constexpr void storeLe16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void storeLe32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Reads little-endian values from untrusted bytes. The error is sticky: a read past the end
// returns 0, leaves the position where it was and marks the cursor failed, so a parser can
// read a whole record and check ok() once.
class LeCursor {
 public:
  explicit constexpr LeCursor(ByteSpan bytes, std::size_t position = 0) noexcept
      : bytes_(bytes), position_(position), failed_(position > bytes.size()) {}

  [[nodiscard]] constexpr bool ok() const noexcept { return !failed_; }
  [[nodiscard]] constexpr std::size_t position() const noexcept { return position_; }
  [[nodiscard]] constexpr std::size_t remaining() const noexcept {
    return failed_ ? 0 : bytes_.size() - position_;
  }
  [[nodiscard]] constexpr bool has(std::size_t count) const noexcept {
    return !failed_ && count <= bytes_.size() - position_;
  }

  constexpr std::uint8_t u8() noexcept { return has(1) ? bytes_[position_++] : fail<std::uint8_t>(); }
  constexpr std::uint16_t u16() noexcept {
    if (!has(2)) return fail<std::uint16_t>();
    const auto v = loadLe16(bytes_.data() + position_);
    position_ += 2;
    return v;
  }
  constexpr std::uint32_t u32() noexcept {
    if (!has(4)) return fail<std::uint32_t>();
    const auto v = loadLe32(bytes_.data() + position_);
    position_ += 4;
    return v;
  }
  constexpr std::int32_t i32() noexcept { return static_cast<std::int32_t>(u32()); }
  // The next count bytes, or an empty span (and the cursor failed) when fewer remain.
  constexpr ByteSpan bytes(std::size_t count) noexcept {
    if (!has(count)) return fail<ByteSpan>();
    const auto out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }
  constexpr void skip(std::size_t count) noexcept { (void)bytes(count); }

 private:
  template <typename T>
  constexpr T fail() noexcept {
    failed_ = true;
    return T{};
  }

  ByteSpan bytes_;
  std::size_t position_;
  bool failed_;
};

}  // namespace vurovaz

// Test data made by rule: counting runs, concatenation, and one fixed pseudo-random sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vurovaz::test {

// first, first + 1, ..., last.
[[nodiscard]] inline std::vector<std::uint8_t> counting(std::uint8_t first, std::uint8_t last) {
  std::vector<std::uint8_t> out;
  for (int v = first; v <= last; ++v) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// The parts one after another.
[[nodiscard]] inline std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The linear congruential sequence state * 1103515245 + 12345 (mod 2^32); next() returns each new
// state, of which a test takes the bits it needs. Golden values in the tests depend on it.
class Lcg {
 public:
  explicit constexpr Lcg(std::uint32_t seed) noexcept : state_(seed) {}
  constexpr std::uint32_t next() noexcept { return state_ = state_ * 1103515245u + 12345u; }

 private:
  std::uint32_t state_;
};

// size bytes of noise: the top byte of each step, which zlib and the compressors cannot shrink.
[[nodiscard]] inline std::vector<std::uint8_t> noise(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  Lcg lcg(seed);
  for (auto& b : out) b = static_cast<std::uint8_t>(lcg.next() >> 24);
  return out;
}

}  // namespace vurovaz::test

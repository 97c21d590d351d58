// What the fuzz targets share: options taken from the input's trailing bytes, so that a seed is
// an ordinary file with a few bytes appended and every mutation of those bytes picks other options;
// a check that stops the run loudly; and zlib wrapping, so that mutated pixels and scripts reach
// the stages behind the inflater instead of dying in it.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "base/bytes.h"

namespace vurovaz::fuzz {

// The input split into its body and optionCount trailing option bytes. An input shorter than that
// has an empty body and reads its missing options as zero.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size, std::size_t optionCount) noexcept
      : all_(data, size), optionCount_(optionCount) {}

  [[nodiscard]] ByteSpan body() const noexcept {
    return all_.size() > optionCount_ ? all_.first(all_.size() - optionCount_) : ByteSpan{};
  }
  // Option i, counted from the first trailing byte.
  [[nodiscard]] std::uint8_t option(std::size_t i) const noexcept {
    const std::size_t start = all_.size() > optionCount_ ? all_.size() - optionCount_ : 0;
    const std::size_t missing = optionCount_ - (all_.size() - start);
    if (i < missing) return 0;
    return all_[start + i - missing];
  }
  // Options i and i + 1 as a little-endian 16-bit value.
  [[nodiscard]] std::uint16_t option16(std::size_t i) const noexcept {
    return static_cast<std::uint16_t>(option(i) | (option(i + 1) << 8));
  }

 private:
  ByteSpan all_;
  std::size_t optionCount_;
};

// Appends the trailing options of a seed (the inverse of FuzzInput).
inline std::vector<std::uint8_t> withOptions(ByteSpan body, std::initializer_list<std::uint8_t> options) {
  std::vector<std::uint8_t> out(body.begin(), body.end());
  out.insert(out.end(), options.begin(), options.end());
  return out;
}

// A broken invariant: says which and aborts, which libFuzzer and the replay both report.
inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// headerBytes zero bytes, then bytes as one zlib stream (fastest level: the fuzzers call it on
// every input).
inline std::vector<std::uint8_t> zlibWrapped(ByteSpan bytes, std::size_t headerBytes) {
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(headerBytes + length, 0);
  const int status = compress2(out.data() + headerBytes, &length, bytes.data(),
                               static_cast<uLong>(bytes.size()), Z_BEST_SPEED);
  check(status == Z_OK, "compress2 of a fuzz input");
  out.resize(headerBytes + length);
  return out;
}

}  // namespace vurovaz::fuzz

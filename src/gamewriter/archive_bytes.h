// Byte helpers both archive writers share: little-endian words and whole zlib streams.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace vurovaz::gamewriter {

inline void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  storeLe32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

// data as one zlib stream at the given level; what names the archive in the error.
[[nodiscard]] inline std::vector<std::uint8_t> deflateAll(ByteSpan data, const char* what,
                                                          int level = Z_BEST_COMPRESSION) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error(std::string(what) + ": compress2 failed");
  }
  out.resize(size);
  return out;
}

}  // namespace vurovaz::gamewriter

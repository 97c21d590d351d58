// Where serialised bytes go: a file at the edge, a buffer in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace vurovaz {

// Receives the bytes of a serialised database; returns false when a write failed.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  [[nodiscard]] virtual bool write(ByteSpan bytes) = 0;
};

// Collects everything in memory.
class VectorSink final : public ByteSink {
 public:
  [[nodiscard]] bool write(ByteSpan bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vurovaz

// The converter's two factors without the general float loop. Scaling a whole plane whose sides
// are multiples of 5 by 0.2 averages 5 x 5 blocks, and by 0.4 weighs rows and columns by 1, 1, 1/2
// and 1/2, 1, 1; the float path's sums are exact there, so integer sums (in quarters for 0.4)
// followed by the same final multiplication give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vector_level.h"
#include "imaging/resample.h"

namespace vurovaz {

// Writes the scaled plane as resampleArea would and returns true, or returns false without
// writing anything when the call is not one of those cases. params has passed resampleArea's
// checks, and outWidth and outHeight are set. The loops are those of level (at most
// vectorLevel(); every level gives the same bytes).
[[nodiscard]] bool resampleAreaFast(const ResampleParams& params, VectorLevel level = vectorLevel());
// The same with the source rows from source and the output rows handed to rows; params.source
// and params.dest are not used.
[[nodiscard]] bool resampleAreaFast(const ResampleParams& params, SourceRows& source, ScaledRows& rows,
                                    VectorLevel level = vectorLevel());

// A plane in one buffer as the source or the destination of the calls above.
class BufferRows final : public SourceRows {
 public:
  BufferRows(const std::uint8_t* plane, std::size_t rowBytes) : plane_(plane), rowBytes_(rowBytes) {}
  const std::uint8_t* row(std::size_t y) override { return plane_ + y * rowBytes_; }

 private:
  const std::uint8_t* plane_;
  std::size_t rowBytes_;
};

class BufferScaledRows final : public ScaledRows {
 public:
  BufferScaledRows(std::uint8_t* plane, std::size_t rowBytes) : plane_(plane), rowBytes_(rowBytes) {}
  std::uint8_t* row(std::size_t r) override { return plane_ + r * rowBytes_; }
  void done(std::size_t) override {}

 private:
  std::uint8_t* plane_;
  std::size_t rowBytes_;
};

}  // namespace vurovaz

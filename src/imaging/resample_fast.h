// The converter's two factors without the general float loop. Scaling a whole plane whose sides
// are multiples of 5 by 0.2 averages 5 x 5 blocks, and by 0.4 weighs rows and columns by 1, 1, 1/2
// and 1/2, 1, 1; the float path's sums are exact there, so integer sums (in quarters for 0.4)
// followed by the same final multiplication give the same bytes.
#pragma once

#include "base/vector_level.h"
#include "imaging/resample.h"

namespace vurovaz {

// Writes the scaled plane as resampleArea would and returns true, or returns false without
// writing anything when the call is not one of those cases. params has passed resampleArea's
// checks, and outWidth and outHeight are set. The loops are those of level (at most
// vectorLevel(); every level gives the same bytes).
[[nodiscard]] bool resampleAreaFast(const ResampleParams& params, VectorLevel level = vectorLevel());
// The same with the rows handed to rows instead of written to params.dest, which is not used.
// Each source row is read before any output row below its block is handed over.
[[nodiscard]] bool resampleAreaFast(const ResampleParams& params, ScaledRows& rows,
                                    VectorLevel level = vectorLevel());

}  // namespace vurovaz

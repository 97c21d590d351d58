// The converter's two factors without the general float loop. Scaling a whole plane whose sides
// are multiples of 5 by 0.2 averages 5 x 5 blocks, and by 0.4 weighs rows and columns by 1, 1, 1/2
// and 1/2, 1, 1; the float path's sums are exact there, so integer sums (in quarters for 0.4)
// followed by the same final multiplication give the same bytes.
#pragma once

#include "imaging/resample.h"

namespace vurovaz {

// Writes the scaled plane as resampleArea would and returns true, or returns false without
// writing anything when the call is not one of those cases. params has passed resampleArea's
// checks, and outWidth and outHeight are set.
[[nodiscard]] bool resampleAreaFast(const ResampleParams& params);

}  // namespace vurovaz

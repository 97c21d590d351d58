// Internal to the fast match searches: the search of each vector level, so that tests and
// benchmarks can run every level this processor has in one binary. The writers use the widest
// (match_fast.h).
#pragma once

#include <optional>

#include "base/vector_level.h"
#include "imaging/match_reference.h"

// The wider levels are compiled with target attributes beside the SSE2 baseline (on Windows
// assembled with unaligned vector moves only, as the stack there is not aligned for their spills:
// cmake/mingw-w64-x86_64.cmake).
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define VUROVAZ_MATCH_WIDE 1
#endif

namespace vurovaz {

// Each level's search (match_fast_search.h over that level's instructions). Those of the wider
// levels may be called only where the processor runs them.
namespace match_sse2 {
[[nodiscard]] MatchSearch search();
}  // namespace match_sse2

#if defined(VUROVAZ_MATCH_WIDE)
namespace match_avx2 {
[[nodiscard]] MatchSearch search();
}  // namespace match_avx2
namespace match_avx512 {
[[nodiscard]] MatchSearch search();
}  // namespace match_avx512
#endif

// The search of that level, or nothing when this build or this processor lacks it.
[[nodiscard]] std::optional<MatchSearch> fastSearchAt(VectorLevel level);

}  // namespace vurovaz

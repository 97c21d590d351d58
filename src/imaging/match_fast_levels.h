// Internal to the fast match searches: the search of each vector level, so that tests and
// benchmarks can run every level this processor has in one binary. The writers use the widest
// (match_fast.h).
#pragma once

#include <optional>

#include "base/vector_level.h"
#include "imaging/match_reference.h"

// The wider levels are compiled with target attributes beside the SSE2 baseline. Not for Windows:
// its compilers do not keep the stack aligned for spilled 32- and 64-byte vectors.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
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

// Internal to the fast match searches: the search of each vector level, so that tests and
// benchmarks can run every level this processor has in one binary. The writers use the widest
// (match_fast.h).
#pragma once

#include <cstddef>
#include <optional>

#include "base/vector_level.h"
#include "imaging/match_reference.h"

// The wider levels are compiled with target attributes beside the SSE2 baseline. Not for Windows:
// its compilers do not keep the stack aligned for spilled 32- and 64-byte vectors.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define VUROVAZ_MATCH_AVX512 1
#endif

namespace vurovaz {

namespace match_sse2 {
[[nodiscard]] Match findMatchType2(const SearchPicture& picture, std::size_t position);
[[nodiscard]] Match findMatchType3(const SearchPicture& picture, std::size_t position);
}  // namespace match_sse2

#if defined(VUROVAZ_MATCH_AVX512)
namespace match_avx512 {
[[nodiscard]] Match findMatchType2(const SearchPicture& picture, std::size_t position);
[[nodiscard]] Match findMatchType3(const SearchPicture& picture, std::size_t position);
[[nodiscard]] NextMatch findNextMatchType3(const SearchPicture& picture, std::size_t position,
                                           SearchState& state);
}  // namespace match_avx512
#endif

// The search of that level, or nothing when this build or this processor lacks it.
[[nodiscard]] std::optional<MatchSearch> fastSearchAt(VectorLevel level);

}  // namespace vurovaz

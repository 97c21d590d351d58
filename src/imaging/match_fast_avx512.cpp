// The fast searches with AVX-512 (byte and word forms): a window of 48 lanes is one masked
// compare of bytes or two of words, and short agreements read exactly their bytes through
// masked loads, never past the buffer.
#include "imaging/match_fast_levels.h"

#if defined(VUROVAZ_MATCH_WIDE)

// GCC 12's AVX-512 intrinsics fill unused operands with a self-initialised variable, which its
// -Wmaybe-uninitialized reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/vector_level.h"
#include "imaging/match_fast_layout.h"
#include "imaging/match_reference.h"

// As with the other wide level, the shared search is compiled inside the region, so its templates
// and the struct's inline methods use the same instruction set.
VUROVAZ_TARGET_REGION_BEGIN(VUROVAZ_TARGET_AVX512)
#include "imaging/match_fast_search.h"

namespace vurovaz {
namespace {

using namespace match_layout;

// Offers the same members as the AVX2 struct, so searchOf can take either; masks come straight
// from the compares here, with no packing or reordering.
struct Avx512 {
  static constexpr std::size_t kFewLanes = 8;
  static constexpr bool kCompact = false;
  static constexpr bool kPopcount = true;
  static constexpr bool kSlide = true;
  static constexpr std::size_t kBlock = 64;
  using Value = __m512i;

  template <std::size_t Unit>
  [[nodiscard]] static Value broadcast(const std::uint8_t* unit) {
    const std::uint16_t value = unitValue<Unit>(unit);
    return Unit == 1 ? _mm512_set1_epi8(static_cast<char>(value))
                     : _mm512_set1_epi16(static_cast<short>(value));
  }

  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t equalLanes(const std::uint8_t* units, Value value) {
    if constexpr (Unit == 1) {
      // The load's mask keeps bytes 48 to 63 from being read at all, and the compare's mask keeps
      // their zeroed lanes from matching a zero value.
      return _mm512_mask_cmpeq_epi8_mask(kLaneMask, _mm512_maskz_loadu_epi8(kLaneMask, units), value);
    } else {
      // The upper 16 lanes, 0xFFFF: the second load reads 32 bytes and the whole window 96.
      constexpr __mmask32 kHigh = static_cast<__mmask32>(kLaneMask >> 32);
      const std::uint64_t low = _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(units), value);
      const std::uint64_t high =
          _mm512_mask_cmpeq_epi16_mask(kHigh, _mm512_maskz_loadu_epi16(kHigh, units + 64), value);
      return low | high << 32;
    }
  }

  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t agreeingLanes(const std::uint8_t* units, const Value* values,
                                                   std::size_t from, std::size_t to) {
    // The steps' compares stay independent of one another; only their masks are combined, each
    // in the width its compare gives.
    if constexpr (Unit == 1) {
      // Starting from the lane mask means an empty range returns all 48 lanes and no bit above 47
      // is ever set.
      __mmask64 agree = kLaneMask;
      for (std::size_t k = from; k < to; ++k)
        agree &=
            _mm512_mask_cmpeq_epi8_mask(kLaneMask, _mm512_maskz_loadu_epi8(kLaneMask, units + k), values[k]);
      return agree;
    } else {
      constexpr __mmask32 kHigh = static_cast<__mmask32>(kLaneMask >> 32);
      // The low half covers 32 lanes and the high half 16, so both start with just their own lanes
      // set.
      __mmask32 low = ~__mmask32{0}, high = kHigh;
      for (std::size_t k = from; k < to; ++k) {
        const std::uint8_t* at = units + 2 * k;
        low &= _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(at), values[k]);
        high &= _mm512_mask_cmpeq_epi16_mask(kHigh, _mm512_maskz_loadu_epi16(kHigh, at + 64), values[k]);
      }
      return low | std::uint64_t{high} << 32;
    }
  }

  // Handles at most 64 bytes, one vector. Both pointers need only that many readable bytes, which
  // is why end goes unused.
  [[nodiscard]] static std::size_t agreeingBytes(const std::uint8_t* earlier, const std::uint8_t* here,
                                                 std::size_t bytes, const std::uint8_t* /*end*/) {
    // Sets the low `bytes` bits. At 64 it gives all ones, where a plain shift by 64 would be
    // undefined; at 0 nothing is read and the result is 0.
    const __mmask64 read = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(bytes));
    const __mmask64 differ = _mm512_mask_cmpneq_epi8_mask(read, _mm512_maskz_loadu_epi8(read, earlier),
                                                          _mm512_maskz_loadu_epi8(read, here));
    // The lowest differing bit is the length of the common prefix: a first difference at bit 5
    // gives 5. No difference needs its own case, since tzcnt of zero is 64 and not bytes.
    return differ == 0 ? bytes : static_cast<std::size_t>(_tzcnt_u64(differ));
  }

  // Both sides are read in full, without masks, so 64 whole units must be readable at a and at b.
  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t equalUnits(const std::uint8_t* a, const std::uint8_t* b) {
    if constexpr (Unit == 1) {
      return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(a), _mm512_loadu_si512(b));
    } else {
      const std::uint64_t low = _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(a), _mm512_loadu_si512(b));
      const std::uint64_t high =
          _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(a + 64), _mm512_loadu_si512(b + 64));
      return low | high << 32;
    }
  }

  // Visits all eight windows instead of the open ones, so alive must hold zero for each closed
  // window. With no lane alive it returns 255, the same as for entry 255.
  [[nodiscard]] static std::size_t lowestEntry(const LaneMap& map, const Windows& windows) {
    const std::uint64_t* alive = windows.alive;
    __m512i lowest = _mm512_set1_epi8(static_cast<char>(0xFF));
    for (std::size_t w = 0; w < kWindows; ++w) {
      const __m512i entries = _mm512_maskz_loadu_epi8(kLaneMask, map.entry[w].data());
      // Lanes not alive keep the earlier minimum. An alive bit above 47 would bring in a zeroed
      // byte and win wrongly, so the alive words must stay within kLaneMask, as the compares above
      // ensure.
      lowest = _mm512_mask_min_epu8(lowest, alive[w], lowest, entries);
    }
    // Bytes 48 to 63 still hold 0xFF from the start, so folding them in cannot change the least.
    const __m256i half =
        _mm256_min_epu8(_mm512_castsi512_si256(lowest), _mm512_extracti64x4_epi64(lowest, 1));
    __m128i m = _mm_min_epu8(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    m = _mm_min_epu8(m, _mm_srli_epi16(m, 8));  // each word's low byte: the least of its two
    // Each word now has a zero high byte, so the unsigned word minimum is the entry number; the
    // mask removes the position returned above it.
    return static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(m)) & 0xFF);
  }
};

}  // namespace
}  // namespace vurovaz

VUROVAZ_TARGET_REGION_END

namespace vurovaz::match_avx512 {
// Stands outside the region; fastSearchAt calls it only after comparing the level with
// vectorLevel().
MatchSearch search() { return match_search::searchOf<Avx512>(); }
}  // namespace vurovaz::match_avx512

#endif

// The fast searches with AVX2: a window of 48 lanes is a 32-lane and a 16-lane compare (bytes) or
// three of 16 lanes (two-byte units), their masks gathered into the window's bits.
#include "imaging/match_fast_levels.h"

#if defined(VUROVAZ_MATCH_WIDE)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/vector_level.h"
#include "imaging/match_fast_layout.h"
#include "imaging/match_reference.h"

// The search templates are included inside the region so that they are built for AVX2 along with
// the struct they call; the standard headers stay before it.
VUROVAZ_TARGET_REGION_BEGIN(VUROVAZ_TARGET_AVX2)
#include "imaging/match_fast_search.h"

namespace vurovaz {
namespace {

using namespace match_layout;

// Unaligned, because a window or a step can start at any byte.
[[nodiscard]] inline __m256i load(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[nodiscard]] inline __m128i load128(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

[[nodiscard]] inline std::uint32_t mask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// Two vectors of 16 word masks as 32 bits, in lane order.
[[nodiscard]] inline std::uint32_t wordMask(__m256i low, __m256i high) {
  // The pack works in each 128-bit half, leaving the quarters as low 0, high 0, low 1, high 1;
  // 0xD8 picks quarters 0, 2, 1, 3 to restore lane order. Signed saturation keeps 0xFFFF as 0xFF
  // and 0 as 0.
  return mask(_mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8));
}

// One vector of 16 word masks as 16 bits.
[[nodiscard]] inline std::uint32_t wordMask(__m256i words) {
  // Packing the two halves as separate 128-bit vectors is already in lane order, so no permute is
  // needed.
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1))));
}

// Bytes that are 0xFF where bit i of the low 32 bits (16: of bits) is clear.
[[nodiscard]] inline __m256i deadBytes32(std::uint64_t bits) {
  // The shuffle cannot cross 128-bit halves, so the 32 bits are repeated in every dword; each
  // source byte is then copied to the eight result bytes that stand for its bits.
  const __m256i spread =
      _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits & 0xFFFFFFFF)),
                          _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
  // Each byte keeps just its own bit. Lane 10, for example, holds a copy of source byte 1 and
  // tests it with 0x04; a zero there becomes 0xFF.
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, _mm256_set1_epi64x(0x8040201008040201)),
                           _mm256_setzero_si256());
}

[[nodiscard]] inline __m128i deadBytes16(std::uint64_t bits) {
  const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits & 0xFFFF)),
                                          _mm_set_epi64x(0x0101010101010101, 0));
  return _mm_cmpeq_epi8(_mm_and_si128(spread, _mm_set1_epi64x(0x8040201008040201)), _mm_setzero_si128());
}

struct Avx2 {
  static constexpr std::size_t kFewLanes = 8;
  // Without compaction the steps maintain Windows::withLanes rather than the order list.
  static constexpr bool kCompact = false;
  static constexpr bool kPopcount = true;
  static constexpr bool kSlide = true;
  // Matches the 64 units that one equalUnits call compares, which fill one map word.
  static constexpr std::size_t kBlock = 64;
  using Value = __m256i;

  template <std::size_t Unit>
  [[nodiscard]] static Value broadcast(const std::uint8_t* unit) {
    const std::uint16_t value = unitValue<Unit>(unit);
    return Unit == 1 ? _mm256_set1_epi8(static_cast<char>(value))
                     : _mm256_set1_epi16(static_cast<short>(value));
  }

  // Reads exactly 48 units and leaves bits 48 to 63 clear. Lanes without an entry are compared
  // too, so a set bit alone does not name an entry.
  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t equalLanes(const std::uint8_t* units, Value value) {
    if constexpr (Unit == 1) {
      const std::uint32_t low = mask(_mm256_cmpeq_epi8(load(units), value));
      const auto high = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(load128(units + 32), _mm256_castsi256_si128(value))));
      return low | std::uint64_t{high} << 32;
    } else {
      const std::uint32_t low =
          wordMask(_mm256_cmpeq_epi16(load(units), value), _mm256_cmpeq_epi16(load(units + 32), value));
      const std::uint32_t high = wordMask(_mm256_cmpeq_epi16(load(units + 64), value));
      return low | std::uint64_t{high} << 32;
    }
  }

  // Lane j survives when unit j + k equals values[k] for every k from `from` up to, not including,
  // `to`; lane 5 at step 3 compares unit 8. Earlier steps are not rechecked, an empty range
  // returns all 48 lanes, and the last step reads to - 1 units past the window.
  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t agreeingLanes(const std::uint8_t* units, const Value* values,
                                                   std::size_t from, std::size_t to) {
    // Bytes: lanes 0-31 and 32-47. Words: lanes 0-15, 16-31 and 32-47.
    if constexpr (Unit == 1) {
      __m256i low = _mm256_set1_epi8(-1);
      __m128i high = _mm_set1_epi8(-1);
      for (std::size_t k = from; k < to; ++k) {
        low = _mm256_and_si256(low, _mm256_cmpeq_epi8(load(units + k), values[k]));
        high =
            _mm_and_si128(high, _mm_cmpeq_epi8(load128(units + k + 32), _mm256_castsi256_si128(values[k])));
      }
      return mask(low) | std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(high))} << 32;
    } else {
      __m256i a = _mm256_set1_epi8(-1), b = a, c = a;
      for (std::size_t k = from; k < to; ++k) {
        const std::uint8_t* at = units + 2 * k;
        a = _mm256_and_si256(a, _mm256_cmpeq_epi16(load(at), values[k]));
        b = _mm256_and_si256(b, _mm256_cmpeq_epi16(load(at + 32), values[k]));
        c = _mm256_and_si256(c, _mm256_cmpeq_epi16(load(at + 64), values[k]));
      }
      return wordMask(a, b) | std::uint64_t{wordMask(c)} << 32;
    }
  }

  // Returns the length of the common prefix, at most bytes. It needs bytes to fit before end, and
  // earlier to lie before here, so that a load that fits at here also fits at earlier.
  [[nodiscard]] static std::size_t agreeingBytes(const std::uint8_t* earlier, const std::uint8_t* here,
                                                 std::size_t bytes, const std::uint8_t* end) {
    const auto room = static_cast<std::size_t>(end - here);
    std::size_t i = 0;
    // A vector may reach past bytes but never past end; what is left near the end goes byte by
    // byte.
    for (; i < bytes && i + 32 <= room; i += 32) {
      const std::uint32_t equal = mask(_mm256_cmpeq_epi8(load(earlier + i), load(here + i)));
      // The run of ones from bit 0 is the count of equal bytes in this vector: at i = 32, a mask
      // of 0x1F gives 37. The minimum discards agreement beyond bytes.
      if (equal != 0xFFFFFFFF) return std::min(i + static_cast<std::size_t>(std::countr_one(equal)), bytes);
    }
    while (i < bytes && earlier[i] == here[i]) ++i;
    // The vector loop can overshoot: with bytes = 40 and enough room, i ends at 64 and is cut back
    // to 40.
    return std::min(i, bytes);
  }

  // Bit q is set when unit q of a equals unit q of b. Both sides must have 64 whole units to read,
  // 128 bytes for two-byte units.
  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t equalUnits(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t bits = 0;
    for (std::size_t v = 0; v < 2; ++v) {
      std::uint32_t equal;
      if constexpr (Unit == 1) {
        equal = mask(_mm256_cmpeq_epi8(load(a + 32 * v), load(b + 32 * v)));
      } else {
        equal = wordMask(_mm256_cmpeq_epi16(load(a + 64 * v), load(b + 64 * v)),
                         _mm256_cmpeq_epi16(load(a + 64 * v + 32), load(b + 64 * v + 32)));
      }
      bits |= std::uint64_t{equal} << (32 * v);
    }
    return bits;
  }

  // At least one lane must be alive: with none the result is 255, which is also a valid entry
  // number.
  [[nodiscard]] static std::size_t lowestEntry(const LaneMap& map, const Windows& windows) {
    const std::uint64_t* alive = windows.alive;
    __m256i low = _mm256_set1_epi8(static_cast<char>(0xFF));
    __m128i high = _mm_set1_epi8(static_cast<char>(0xFF));
    for (std::size_t o = 0; o < match_search::openWindowCount<Avx2>(windows); ++o) {
      const std::size_t w = match_search::openWindow<Avx2>(windows, o);
      const std::uint8_t* entries = map.entry[w].data();
      // Dead lanes are forced to 0xFF, so they cannot lower the minimum; lanes without an entry
      // already hold 0xFF.
      low = _mm256_min_epu8(low, _mm256_or_si256(load(entries), deadBytes32(alive[w])));
      high = _mm_min_epu8(high, _mm_or_si128(load128(entries + 32), deadBytes16(alive[w] >> 32)));
    }
    __m128i m =
        _mm_min_epu8(_mm_min_epu8(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1)), high);
    m = _mm_min_epu8(m, _mm_srli_epi16(m, 8));  // each word's low byte: the least of its two
    // The shift left every word's high byte zero, so the word minimum is the byte minimum: 0x0712
    // became 0x0007. The mask drops the word index that minpos puts above the value.
    return static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(m)) & 0xFF);
  }
};

}  // namespace
}  // namespace vurovaz

VUROVAZ_TARGET_REGION_END

namespace vurovaz::match_avx2 {
// Defined after the region ends, and reached from fastSearchAt only once vectorLevel() has been
// found to allow AVX2.
MatchSearch search() { return match_search::searchOf<Avx2>(); }
}  // namespace vurovaz::match_avx2

#endif

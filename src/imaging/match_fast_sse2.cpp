// The fast searches with SSE2, which every x86-64 processor runs: a window of 48 lanes is three
// 16-lane compares, their masks gathered into the window's bits.
#include "imaging/match_fast_levels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/match_fast_layout.h"
#include "imaging/match_reference.h"
// The baseline: no target region.
#include "imaging/match_fast_search.h"

namespace vurovaz {
namespace {

using namespace match_layout;

[[nodiscard]] inline __m128i load(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

[[nodiscard]] inline unsigned equalBytes(const std::uint8_t* a, const std::uint8_t* b) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(a), load(b))));
}

// The low 16 bits as bytes: byte i is 0xFF where bit i is clear.
[[nodiscard]] inline __m128i deadBytes(std::uint64_t bits) {
  // Each unpack of x with itself doubles the copies, until bytes 0 to 7 hold the low byte of the
  // bits and bytes 8 to 15 the high one.
  __m128i x = _mm_cvtsi32_si128(static_cast<int>(bits & 0xFFFF));
  x = _mm_unpacklo_epi8(x, x);
  x = _mm_unpacklo_epi16(x, x);
  x = _mm_unpacklo_epi32(x, x);
  // Byte i keeps just bit i % 8 of its copy, so a clear bit leaves zero and compares equal: bits
  // 0x0005 give 0x00 in bytes 0 and 2 and 0xFF in the other fourteen.
  return _mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi64x(0x8040201008040201)), _mm_setzero_si128());
}

struct Sse2 {
  static constexpr std::size_t kFewLanes = 4;
  static constexpr bool kCompact = true;
  // Population count is not part of SSE2, so atMostLanes clears set bits one at a time and gives
  // up at the fifth.
  static constexpr bool kPopcount = false;
  static constexpr bool kSlide = false;
  static constexpr std::size_t kBlock = 64;
  using Value = __m128i;

  template <std::size_t Unit>
  [[nodiscard]] static Value broadcast(const std::uint8_t* unit) {
    const std::uint16_t value = unitValue<Unit>(unit);
    return Unit == 1 ? _mm_set1_epi8(static_cast<char>(value)) : _mm_set1_epi16(static_cast<short>(value));
  }

  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t equalLanes(const std::uint8_t* units, Value value) {
    std::uint64_t bits = 0;
    for (std::size_t v = 0; v < kLanes / 16; ++v) {
      __m128i equal;
      if constexpr (Unit == 1) {
        equal = _mm_cmpeq_epi8(load(units + 16 * v), value);
      } else {
        // The signed pack keeps 0xFFFF as 0xFF and 0 as 0 and puts its first operand in the low
        // half, so byte i still belongs to lane i of these 16.
        equal = _mm_packs_epi16(_mm_cmpeq_epi16(load(units + 32 * v), value),
                                _mm_cmpeq_epi16(load(units + 32 * v + 16), value));
      }
      bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(equal))} << (16 * v);
    }
    return bits;
  }

  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t agreeingLanes(const std::uint8_t* units, const Value* values,
                                                   std::size_t from, std::size_t to) {
    // Sixteen lanes a vector: three of bytes, or six of words packed to three at the end.
    constexpr std::size_t kVectors = kLanes / 16 * Unit;
    __m128i agree[kVectors];
    for (auto& a : agree) a = _mm_set1_epi8(-1);
    for (std::size_t k = from; k < to; ++k) {
      // Moving on k units puts lane j at unit j + k, so the loads reach to - 1 units past the
      // window's 48.
      const std::uint8_t* at = units + k * Unit;
      for (std::size_t v = 0; v < kVectors; ++v) {
        const __m128i equal = Unit == 1 ? _mm_cmpeq_epi8(load(at + 16 * v), values[k])
                                        : _mm_cmpeq_epi16(load(at + 16 * v), values[k]);
        agree[v] = _mm_and_si128(agree[v], equal);
      }
    }
    std::uint64_t bits = 0;
    for (std::size_t v = 0; v < kLanes / 16; ++v) {
      const __m128i lanes = Unit == 1 ? agree[v] : _mm_packs_epi16(agree[2 * v], agree[2 * v + 1]);
      bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(lanes))} << (16 * v);
    }
    return bits;
  }

  [[nodiscard]] static std::size_t agreeingBytes(const std::uint8_t* earlier, const std::uint8_t* here,
                                                 std::size_t bytes, const std::uint8_t* end) {
    // Only the reads at here are held to end; earlier has to be readable just as far.
    const auto room = static_cast<std::size_t>(end - here);
    std::size_t i = 0;
    for (; i < bytes && i + 16 <= room; i += 16) {
      const unsigned equal = equalBytes(earlier + i, here + i);
      // The vector may run past bytes, and agreement there must not count: with bytes 19 and the
      // first difference at 25, 16 + 9 is cut to 19.
      if (equal != 0xFFFF) return std::min(i + static_cast<std::size_t>(std::countr_one(equal)), bytes);
    }
    while (i < bytes && earlier[i] == here[i]) ++i;
    return std::min(i, bytes);
  }

  template <std::size_t Unit>
  [[nodiscard]] static std::uint64_t equalUnits(const std::uint8_t* a, const std::uint8_t* b) {
    // Reads 64 units from both sides unchecked, so buildAgreement calls this for full groups of 64
    // alone and does the rest unit by unit.
    std::uint64_t bits = 0;
    for (std::size_t v = 0; v < 4; ++v) {
      unsigned equal;
      if constexpr (Unit == 1) {
        equal = equalBytes(a + 16 * v, b + 16 * v);
      } else {
        const __m128i low = _mm_cmpeq_epi16(load(a + 32 * v), load(b + 32 * v));
        const __m128i high = _mm_cmpeq_epi16(load(a + 32 * v + 16), load(b + 32 * v + 16));
        equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
      }
      bits |= std::uint64_t{equal} << (16 * v);
    }
    return bits;
  }

  // Needs a lane alive: with none the result is 255, the same as for entry 255. searchOpenWindows
  // asks only after atMostLanes has found more than kFewLanes.
  [[nodiscard]] static std::size_t lowestEntry(const LaneMap& map, const Windows& windows) {
    const std::uint64_t* alive = windows.alive;
    __m128i lowest = _mm_set1_epi8(static_cast<char>(0xFF));
    for (std::size_t o = 0; o < match_search::openWindowCount<Sse2>(windows); ++o) {
      const std::size_t w = match_search::openWindow<Sse2>(windows, o);
      for (std::size_t v = 0; v < kLanes / 16; ++v) {
        const __m128i dead = deadBytes(alive[w] >> (16 * v));
        // Dead lanes become 0xFF, which cannot lower an unsigned minimum.
        lowest = _mm_min_epu8(lowest, _mm_or_si128(load(map.entry[w].data() + 16 * v), dead));
      }
    }
    // Folds the upper half onto the lower until byte 0 holds the least of all 16. The shifts bring
    // in zeros from the top, which spoil the upper bytes but never reach byte 0.
    lowest = _mm_min_epu8(lowest, _mm_srli_si128(lowest, 8));
    lowest = _mm_min_epu8(lowest, _mm_srli_si128(lowest, 4));
    lowest = _mm_min_epu8(lowest, _mm_srli_si128(lowest, 2));
    lowest = _mm_min_epu8(lowest, _mm_srli_si128(lowest, 1));
    return static_cast<std::size_t>(_mm_cvtsi128_si32(lowest) & 0xFF);
  }
};

}  // namespace

namespace match_sse2 {
// Positions that prepareType2 or prepareType3 turn down still go to the reference, from within the
// functions bound here.
MatchSearch search() { return match_search::searchOf<Sse2>(); }
}  // namespace match_sse2

}  // namespace vurovaz

#else  // no SSE2: the reference answers

namespace vurovaz::match_sse2 {
MatchSearch search() { return kReferenceSearch; }
}  // namespace vurovaz::match_sse2

#endif

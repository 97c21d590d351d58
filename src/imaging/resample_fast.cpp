#include "imaging/resample_fast.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace vurovaz {
namespace {

constexpr std::uint32_t kBitsOfFifth = 0x3E4CCCCD;      // 0.2f
constexpr std::uint32_t kBitsOfTwoFifths = 0x3ECCCCCD;  // 0.4f
constexpr std::size_t kBlock = 5;                       // source lines per block of either factor
constexpr std::int32_t kMaxSide = 1 << 20;              // the float path's positions are exact far beyond
constexpr std::size_t kMaxSum = 25 * 255;               // of a block at 0.2; of quarters at 0.4

// The byte for every sum the blocks can give (quarters at 0.4): trunc(norm x sum) as the float
// path computes it, norm being the float nearest scaleX x scaleY.
using ByteOfSum = std::array<std::uint8_t, kMaxSum + 1>;

void fillBytes(ByteOfSum& table, float scale, double unit) {
  const auto norm = static_cast<double>(static_cast<float>(static_cast<double>(scale) * scale));
  for (std::size_t sum = 0; sum < table.size(); ++sum) {
    table[sum] =
        static_cast<std::uint8_t>(static_cast<std::int64_t>(std::trunc(norm * (double(sum) * unit))));
  }
}

// acc[j] = the weighted sum of the rows' bytes j: weights 1 (0.2, five rows) or 2, 2, 1 (0.4,
// three rows, in halves), known when compiled so that they cost additions only. The sums stay
// below 2^16.
template <std::uint16_t... Weights>
void sumRows(std::uint16_t* acc, const std::uint8_t* const* rows, std::size_t bytes) {
  static constexpr std::uint16_t kWeights[] = {Weights...};
  static_assert(((Weights == 1 || Weights == 2) && ...));
  std::size_t j = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; j + 16 <= bytes; j += 16) {
    __m128i low = zero, high = zero;
    for (std::size_t r = 0; r < std::size(kWeights); ++r) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + j));
      __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
      if (kWeights[r] == 2) {
        lo = _mm_add_epi16(lo, lo);
        hi = _mm_add_epi16(hi, hi);
      }
      low = _mm_add_epi16(low, lo);
      high = _mm_add_epi16(high, hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + j), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + j + 8), high);
  }
#endif
  for (; j < bytes; ++j) {
    unsigned sum = 0;
    for (std::size_t r = 0; r < std::size(kWeights); ++r) sum += kWeights[r] * rows[r][j];
    acc[j] = static_cast<std::uint16_t>(sum);
  }
}

#if defined(__SSE2__)
// (sum x 41944) >> 20 is the table's byte for every sum of either factor (checked for each call
// before it is used), which lets four-sample pixels be finished eight sums at a time.
constexpr std::uint16_t kSumMultiplier = 41944;

[[nodiscard]] bool multiplierGivesBytes(const ByteOfSum& bytes) {
  for (std::size_t sum = 0; sum < bytes.size(); ++sum)
    if (((sum * kSumMultiplier) >> 20) != bytes[sum]) return false;
  return true;
}

// The bytes of eight sums, stored at out.
void storeBytesOf(__m128i sums, std::uint8_t* out) {
  const __m128i bytes =
      _mm_srli_epi16(_mm_mulhi_epu16(sums, _mm_set1_epi16(static_cast<short>(kSumMultiplier))), 4);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(bytes, bytes));
}

// The five four-sample pixels of a block: [p0 | p1], [p2 | p3], [p4 | 0].
struct Block4 {
  __m128i p01, p23, p4;
};

[[nodiscard]] Block4 loadBlock4(const std::uint16_t* b) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8)),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 16))};
}

// 0.2, four samples: the sums of blocks k and k + 1, output pixels k and k + 1.
void fifthPair4(const std::uint16_t* acc, std::uint8_t* out) {
  __m128i sums[2];
  for (int half = 0; half < 2; ++half) {
    const Block4 b = loadBlock4(acc + half * 20);
    const __m128i s = _mm_add_epi16(_mm_add_epi16(b.p01, b.p23), b.p4);
    sums[half] = _mm_add_epi16(s, _mm_srli_si128(s, 8));
  }
  storeBytesOf(_mm_unpacklo_epi64(sums[0], sums[1]), out);
}

// 0.4, four samples: output pixels 2k and 2k + 1 of block k, 2 (p0 + p1) + p2 and p2 + 2 (p3 + p4).
void twoFifthsPair4(const std::uint16_t* acc, std::uint8_t* out) {
  const __m128i p01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc));
  const __m128i p34 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + 12));
  const __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc + 8));
  const __m128i p0p3 = _mm_unpacklo_epi64(p01, p34), p1p4 = _mm_unpackhi_epi64(p01, p34);
  storeBytesOf(_mm_add_epi16(_mm_slli_epi16(_mm_add_epi16(p0p3, p1p4), 1), _mm_unpacklo_epi64(p2, p2)), out);
}
#endif

// The loops of one vector level. The vertical sums of either factor: five rows with weight 1
// (0.2), or the two weightings of one block's five rows at 0.4, 2, 2, 1 (upper output line) and
// 1, 2, 2 (lower). twoFifths4, where a level has it, finishes the start of a row of four-sample
// pixels at 0.4 from its sums (accWords of them) and returns how many pixels it wrote (even).
struct VerticalSums {
  void (*five)(std::uint16_t* acc, const std::uint8_t* const* rows, std::size_t bytes);
  void (*block)(std::uint16_t* upper, std::uint16_t* lower, const std::uint8_t* const* rows,
                std::size_t bytes);
  std::size_t (*twoFifths4)(const std::uint16_t* acc, std::size_t accWords, std::size_t pixels,
                            std::uint8_t* out) = nullptr;
};

void blockSums(std::uint16_t* upper, std::uint16_t* lower, const std::uint8_t* const* rows,
               std::size_t bytes) {
  std::size_t j = 0;
#if defined(__SSE2__)
  // Both weightings in one pass, each row read and widened once.
  const __m128i zero = _mm_setzero_si128();
  for (; j + 16 <= bytes; j += 16) {
    __m128i lo[kBlock], hi[kBlock];
    for (std::size_t r = 0; r < kBlock; ++r) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + j));
      lo[r] = _mm_unpacklo_epi8(v, zero);
      hi[r] = _mm_unpackhi_epi8(v, zero);
    }
    const __m128i topLo = _mm_add_epi16(lo[0], lo[1]), topHi = _mm_add_epi16(hi[0], hi[1]);
    const __m128i bottomLo = _mm_add_epi16(lo[3], lo[4]), bottomHi = _mm_add_epi16(hi[3], hi[4]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + j),
                     _mm_add_epi16(_mm_add_epi16(topLo, topLo), lo[2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + j + 8),
                     _mm_add_epi16(_mm_add_epi16(topHi, topHi), hi[2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lower + j),
                     _mm_add_epi16(_mm_add_epi16(bottomLo, bottomLo), lo[2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lower + j + 8),
                     _mm_add_epi16(_mm_add_epi16(bottomHi, bottomHi), hi[2]));
  }
#endif
  for (; j < bytes; ++j) {
    upper[j] = static_cast<std::uint16_t>(2 * (rows[0][j] + rows[1][j]) + rows[2][j]);
    lower[j] = static_cast<std::uint16_t>(rows[2][j] + 2 * (rows[3][j] + rows[4][j]));
  }
}

constexpr VerticalSums kBaselineSums = {&sumRows<1, 1, 1, 1, 1>, &blockSums};

#if defined(__SSE2__)
[[gnu::target(VUROVAZ_TARGET_AVX2)]] __m256i widened(const std::uint8_t* row, std::size_t j) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)));
}

[[gnu::target(VUROVAZ_TARGET_AVX2)]] void fiveSumsAvx2(std::uint16_t* acc, const std::uint8_t* const* rows,
                                                       std::size_t bytes) {
  std::size_t j = 0;
  for (; j + 16 <= bytes; j += 16) {
    const __m256i top = _mm256_add_epi16(widened(rows[0], j), widened(rows[1], j));
    const __m256i bottom = _mm256_add_epi16(widened(rows[3], j), widened(rows[4], j));
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(top, bottom), widened(rows[2], j));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + j), sum);
  }
  for (; j < bytes; ++j)
    acc[j] = static_cast<std::uint16_t>(rows[0][j] + rows[1][j] + rows[2][j] + rows[3][j] + rows[4][j]);
}

[[gnu::target(VUROVAZ_TARGET_AVX2)]] void blockSumsAvx2(std::uint16_t* upper, std::uint16_t* lower,
                                                        const std::uint8_t* const* rows, std::size_t bytes) {
  std::size_t j = 0;
  for (; j + 16 <= bytes; j += 16) {
    const __m256i top = _mm256_add_epi16(widened(rows[0], j), widened(rows[1], j));
    const __m256i middle = widened(rows[2], j);
    const __m256i bottom = _mm256_add_epi16(widened(rows[3], j), widened(rows[4], j));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(upper + j),
                        _mm256_add_epi16(_mm256_add_epi16(top, top), middle));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lower + j),
                        _mm256_add_epi16(_mm256_add_epi16(bottom, bottom), middle));
  }
  const std::uint8_t* const rest[kBlock] = {rows[0] + j, rows[1] + j, rows[2] + j, rows[3] + j, rows[4] + j};
  // GCC 12 left the upper halves dirty across this call without it, and the baseline's SSE code
  // after it ran several times slower, to the end of the row's finishing.
  _mm256_zeroupper();
  blockSums(upper + j, lower + j, rest, bytes - j);
}

// Eight sums of a block in the low lane, the same eight of the next block in the high one.
[[gnu::target(VUROVAZ_TARGET_AVX2)]] __m256i pairOfBlocks(const std::uint16_t* block) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(block + 20),
                             reinterpret_cast<const __m128i*>(block));
}

// Four output pixels from the 40 sums of two blocks, a block in each lane, as twoFifthsPair4
// makes two.
[[gnu::target(VUROVAZ_TARGET_AVX2)]] std::size_t twoFifths4Avx2(const std::uint16_t* acc,
                                                                std::size_t accWords, std::size_t pixels,
                                                                std::uint8_t* out) {
  const __m256i multiplier = _mm256_set1_epi16(static_cast<short>(kSumMultiplier));
  std::size_t i = 0;
  for (; i + 4 <= pixels && (i / 2) * 20 + 40 <= accWords; i += 4) {
    const std::uint16_t* b = acc + (i / 2) * 20;
    const __m256i p01 = pairOfBlocks(b), p23 = pairOfBlocks(b + 8), p34 = pairOfBlocks(b + 12);
    const __m256i p0p3 = _mm256_unpacklo_epi64(p01, p34), p1p4 = _mm256_unpackhi_epi64(p01, p34);
    const __m256i p2p2 = _mm256_unpacklo_epi64(p23, p23);
    const __m256i twice = _mm256_add_epi16(p0p3, p1p4);
    const __m256i sums = _mm256_add_epi16(_mm256_add_epi16(twice, twice), p2p2);
    const __m256i bytes = _mm256_srli_epi16(_mm256_mulhi_epu16(sums, multiplier), 4);
    // Each lane's eight bytes in its low half; both halves together.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(bytes, bytes), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm256_castsi256_si128(packed));
  }
  return i;
}

constexpr VerticalSums kAvx2Sums = {&fiveSumsAvx2, &blockSumsAvx2, &twoFifths4Avx2};

[[gnu::target(VUROVAZ_TARGET_AVX512)]] __m512i widened512(const std::uint8_t* row, std::size_t j) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j)));
}

[[gnu::target(VUROVAZ_TARGET_AVX512)]] void fiveSumsAvx512(std::uint16_t* acc,
                                                           const std::uint8_t* const* rows,
                                                           std::size_t bytes) {
  std::size_t j = 0;
  for (; j + 32 <= bytes; j += 32) {
    const __m512i top = _mm512_add_epi16(widened512(rows[0], j), widened512(rows[1], j));
    const __m512i bottom = _mm512_add_epi16(widened512(rows[3], j), widened512(rows[4], j));
    const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(top, bottom), widened512(rows[2], j));
    _mm512_storeu_si512(acc + j, sum);
  }
  const std::uint8_t* const rest[kBlock] = {rows[0] + j, rows[1] + j, rows[2] + j, rows[3] + j, rows[4] + j};
  fiveSumsAvx2(acc + j, rest, bytes - j);
}

[[gnu::target(VUROVAZ_TARGET_AVX512)]] void blockSumsAvx512(std::uint16_t* upper, std::uint16_t* lower,
                                                            const std::uint8_t* const* rows,
                                                            std::size_t bytes) {
  std::size_t j = 0;
  for (; j + 32 <= bytes; j += 32) {
    const __m512i top = _mm512_add_epi16(widened512(rows[0], j), widened512(rows[1], j));
    const __m512i middle = widened512(rows[2], j);
    const __m512i bottom = _mm512_add_epi16(widened512(rows[3], j), widened512(rows[4], j));
    _mm512_storeu_si512(upper + j, _mm512_add_epi16(_mm512_add_epi16(top, top), middle));
    _mm512_storeu_si512(lower + j, _mm512_add_epi16(_mm512_add_epi16(bottom, bottom), middle));
  }
  const std::uint8_t* const rest[kBlock] = {rows[0] + j, rows[1] + j, rows[2] + j, rows[3] + j, rows[4] + j};
  blockSumsAvx2(upper + j, lower + j, rest, bytes - j);
}

// Word indexes into three blocks of four-sample sums (60 words in two vectors) for the six
// output pixels they give at 0.4: 2 (u + v) + w, with u, v, w pixels 0, 1, 2 of the block for
// even output pixels and 3, 4, 2 for odd ones.
struct ThreeBlocks {
  std::array<std::uint16_t, 32> u, v, w;
};

constexpr ThreeBlocks threeBlocks() {
  ThreeBlocks t{};
  for (std::size_t q = 0; q < 6; ++q) {
    const std::size_t block = 20 * (q / 2);
    const bool odd = q % 2 == 1;
    for (std::size_t c = 0; c < 4; ++c) {
      t.u[4 * q + c] = static_cast<std::uint16_t>(block + (odd ? 12 : 0) + c);
      t.v[4 * q + c] = static_cast<std::uint16_t>(block + (odd ? 16 : 4) + c);
      t.w[4 * q + c] = static_cast<std::uint16_t>(block + 8 + c);
    }
  }
  return t;
}
constexpr ThreeBlocks kThreeBlocks = threeBlocks();

[[gnu::target(VUROVAZ_TARGET_AVX512)]] std::size_t twoFifths4Avx512(const std::uint16_t* acc,
                                                                    std::size_t accWords, std::size_t pixels,
                                                                    std::uint8_t* out) {
  const __m512i u = _mm512_loadu_si512(kThreeBlocks.u.data());
  const __m512i v = _mm512_loadu_si512(kThreeBlocks.v.data());
  const __m512i w = _mm512_loadu_si512(kThreeBlocks.w.data());
  const __m512i multiplier = _mm512_set1_epi16(static_cast<short>(kSumMultiplier));
  std::size_t i = 0;
  // Six output pixels from the 60 sums of three blocks; the loads read 64.
  for (; i + 6 <= pixels && (i / 2) * 20 + 64 <= accWords; i += 6) {
    const __m512i a = _mm512_loadu_si512(acc + (i / 2) * 20);
    const __m512i b = _mm512_loadu_si512(acc + (i / 2) * 20 + 32);
    const __m512i pair =
        _mm512_add_epi16(_mm512_permutex2var_epi16(a, u, b), _mm512_permutex2var_epi16(a, v, b));
    const __m512i sums = _mm512_add_epi16(_mm512_add_epi16(pair, pair), _mm512_permutex2var_epi16(a, w, b));
    const __m512i bytes = _mm512_srli_epi16(_mm512_mulhi_epu16(sums, multiplier), 4);
    _mm512_mask_cvtepi16_storeu_epi8(out + 4 * i, 0xFFFFFF, bytes);
  }
  return i;
}

constexpr VerticalSums kAvx512Sums = {&fiveSumsAvx512, &blockSumsAvx512, &twoFifths4Avx512};
#endif

[[nodiscard]] const VerticalSums& verticalSumsFor(VectorLevel level) {
#if defined(__SSE2__)
  if (level == VectorLevel::avx512) return kAvx512Sums;
  if (level == VectorLevel::avx2) return kAvx2Sums;
#else
  (void)level;
#endif
  return kBaselineSums;
}

// The source plane, the shape of the output and the loops that make it.
struct Planes {
  SourceRows* source;
  std::size_t rowBytes;   // source row
  std::size_t outStride;  // output row
  std::size_t outRows;
  std::size_t outPixels;
  bool byMultiplier;  // the SIMD finish of four-sample pixels gives the table's bytes
  const VerticalSums* sums;
};

// Output row of 0.2 from the sums of its five source rows: each sample the sum of its 5 x 5 block.
template <std::size_t Ch>
void finishFifth(const Planes& p, const ByteOfSum& bytes, const std::uint16_t* acc, std::uint8_t* out) {
  std::uint8_t* const end = out + p.outStride;
  std::size_t i = 0;
#if defined(__SSE2__)
  if constexpr (Ch == 4) {
    for (; p.byMultiplier && i + 2 <= p.outPixels; i += 2, out += 8) fifthPair4(acc + i * kBlock * Ch, out);
  }
#endif
  for (; i < p.outPixels; ++i) {
    const std::uint16_t* b = acc + i * kBlock * Ch;
    for (std::size_t c = 0; c < Ch; ++c)
      *out++ = bytes[b[c] + b[Ch + c] + b[2 * Ch + c] + b[3 * Ch + c] + b[4 * Ch + c]];
  }
  std::fill(out, end, std::uint8_t{0});
}

// Output row of 0.4 from the weighted sums of its block's rows: columns are weighed as the rows,
// 2, 2, 1 for even output pixels and 1, 2, 2 for odd ones, so the sums are in quarters.
template <std::size_t Ch>
void finishTwoFifths(const Planes& p, const ByteOfSum& bytes, const std::uint16_t* acc, std::uint8_t* out) {
  std::uint8_t* const end = out + p.outStride;
  std::size_t i = 0;
#if defined(__SSE2__)
  if constexpr (Ch == 4) {
    if (p.byMultiplier && p.sums->twoFifths4 != nullptr) {
      i = p.sums->twoFifths4(acc, p.rowBytes, p.outPixels, out);
      out += 4 * i;
    }
    for (; p.byMultiplier && i + 2 <= p.outPixels; i += 2, out += 8)
      twoFifthsPair4(acc + (i / 2) * kBlock * Ch, out);
  }
#endif
  for (; i < p.outPixels; ++i) {
    const std::uint16_t* b = acc + (i / 2) * kBlock * Ch;
    if (i % 2 == 0) {
      for (std::size_t c = 0; c < Ch; ++c) *out++ = bytes[2 * (b[c] + b[Ch + c]) + b[2 * Ch + c]];
    } else {
      for (std::size_t c = 0; c < Ch; ++c)
        *out++ = bytes[b[2 * Ch + c] + 2 * (b[3 * Ch + c] + b[4 * Ch + c])];
    }
  }
  std::fill(out, end, std::uint8_t{0});
}

template <std::size_t Ch>
void fifth(const Planes& p, const ByteOfSum& bytes, ScaledRows& rows) {
  std::vector<std::uint16_t> acc(p.rowBytes);
  for (std::size_t r = 0; r < p.outRows; ++r) {
    const std::uint8_t* in[kBlock];
    for (std::size_t k = 0; k < kBlock; ++k) in[k] = p.source->row(r * kBlock + k);
    p.sums->five(acc.data(), in, p.rowBytes);
    finishFifth<Ch>(p, bytes, acc.data(), rows.row(r));
    rows.done(r);
  }
}

// Output lines 2i and 2i + 1 share block i and weigh its five source lines by 1, 1, 1/2 and
// 1/2, 1, 1; in halves 2, 2, 1 and 1, 2, 2. Both sums are made before either line is written,
// so a plane scaled in place has read the block first.
template <std::size_t Ch>
void twoFifths(const Planes& p, const ByteOfSum& bytes, ScaledRows& rows) {
  std::vector<std::uint16_t> upper(p.rowBytes), lower(p.rowBytes);
  for (std::size_t r = 0; r < p.outRows; r += 2) {
    const std::uint8_t* in[kBlock];
    for (std::size_t k = 0; k < kBlock; ++k) in[k] = p.source->row((r / 2) * kBlock + k);
    p.sums->block(upper.data(), lower.data(), in, p.rowBytes);
    finishTwoFifths<Ch>(p, bytes, upper.data(), rows.row(r));
    rows.done(r);
    if (r + 1 == p.outRows) break;
    finishTwoFifths<Ch>(p, bytes, lower.data(), rows.row(r + 1));
    rows.done(r + 1);
  }
}

// The byte table of a factor, and whether the multiplier gives it; made once per factor.
struct SumBytes {
  ByteOfSum bytes;
  bool byMultiplier = false;
};

SumBytes makeSumBytes(std::uint32_t scaleBits, double unit) {
  SumBytes sums;
  fillBytes(sums.bytes, std::bit_cast<float>(scaleBits), unit);
#if defined(__SSE2__)
  sums.byMultiplier = multiplierGivesBytes(sums.bytes);
#endif
  return sums;
}

const SumBytes& sumBytesFor(bool fifths) {
  static const SumBytes fifth = makeSumBytes(kBitsOfFifth, 1.0);
  static const SumBytes twoFifths = makeSumBytes(kBitsOfTwoFifths, 0.25);
  return fifths ? fifth : twoFifths;
}

}  // namespace

bool resampleAreaFast(const ResampleParams& params, SourceRows& source, ScaledRows& rows, VectorLevel level) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(params.scaleX);
  const bool factor = (bits == kBitsOfFifth || bits == kBitsOfTwoFifths) && params.scaleY == params.scaleX;
  const bool wholePlane = params.regionX == 0 && params.regionY == 0 &&
                          params.regionWidth == params.sourceWidth &&
                          params.regionHeight == params.sourceHeight;
  const bool blocks = params.sourceWidth > 0 && params.sourceHeight > 0 && params.sourceWidth <= kMaxSide &&
                      params.sourceHeight <= kMaxSide && params.sourceWidth % std::int32_t{kBlock} == 0 &&
                      params.sourceHeight % std::int32_t{kBlock} == 0;
  if (!factor || !wholePlane || !blocks ||
      (params.channels != 1 && params.channels != 3 && params.channels != 4))
    return false;

  const bool fifths = bits == kBitsOfFifth;
  const std::size_t perBlock = fifths ? 1 : 2;  // output lines per block
  const SumBytes& sums = sumBytesFor(fifths);
  const Planes planes{
      &source,
      std::size_t{params.channels} * std::size_t(params.sourceWidth),
      std::size_t{params.channels} * std::size_t(params.outWidth),
      std::min(std::size_t(params.sourceHeight) / kBlock * perBlock, std::size_t(params.outHeight)),
      std::min(std::size_t(params.sourceWidth) / kBlock * perBlock, std::size_t(params.outWidth)),
      sums.byMultiplier,
      &verticalSumsFor(level)};
  const ByteOfSum& bytes = sums.bytes;
  switch (params.channels) {
    case 1:
      fifths ? fifth<1>(planes, bytes, rows) : twoFifths<1>(planes, bytes, rows);
      break;
    case 3:
      fifths ? fifth<3>(planes, bytes, rows) : twoFifths<3>(planes, bytes, rows);
      break;
    default:
      fifths ? fifth<4>(planes, bytes, rows) : twoFifths<4>(planes, bytes, rows);
      break;
  }
  return true;
}

bool resampleAreaFast(const ResampleParams& params, VectorLevel level) {
  BufferRows source(params.source.data(), std::size_t{params.channels} * std::size_t(params.sourceWidth));
  BufferScaledRows rows(params.dest.data(), std::size_t{params.channels} * std::size_t(params.outWidth));
  return resampleAreaFast(params, source, rows, level);
}

}  // namespace vurovaz

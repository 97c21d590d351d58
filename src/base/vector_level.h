// The widest vector instructions the hot loops may use on this processor. The wider paths are
// compiled with target attributes beside the SSE2 baseline of every x86-64 processor and chosen
// here at run time, so one binary runs everywhere and uses what the machine has. Every path
// gives the same bytes; VUROVAZ_VECTOR_LEVEL=sse2 (or avx2) holds a run to a narrower one, so
// benchmarks and tests can compare the paths in one binary. The answer is fixed at the first
// call and never changes.
#pragma once

#include <cstdlib>
#include <string_view>

// What the code of each wider level may use, the one spelling of it for every target attribute
// and region: the level is chosen only where the processor has all of it (processorVectorLevel).
#define VUROVAZ_TARGET_AVX2 "avx2,bmi,bmi2,popcnt"
#define VUROVAZ_TARGET_AVX512 "avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl"

// Compiles the functions defined between the two for one of those targets (a translation unit's
// own templates; library headers must be included before the region, so that nothing inline from
// them is compiled for a wider target under the name every other unit uses).
#define VUROVAZ_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define VUROVAZ_TARGET_REGION_BEGIN(isa) \
  VUROVAZ_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define VUROVAZ_TARGET_REGION_END VUROVAZ_PRAGMA(clang attribute pop)
#else
#define VUROVAZ_TARGET_REGION_BEGIN(isa) VUROVAZ_PRAGMA(GCC push_options) VUROVAZ_PRAGMA(GCC target(isa))
#define VUROVAZ_TARGET_REGION_END VUROVAZ_PRAGMA(GCC pop_options)
#endif

namespace vurovaz {

enum class VectorLevel { sse2, avx2, avx512 };

[[nodiscard]] constexpr std::string_view vectorLevelName(VectorLevel level) {
  switch (level) {
    case VectorLevel::sse2:
      return "sse2";
    case VectorLevel::avx2:
      return "avx2";
    case VectorLevel::avx512:
      return "avx512";
  }
  return "sse2";
}

namespace detail {

// What the processor runs: every extension a level's code is compiled for (VUROVAZ_TARGET_*),
// and AVX-512 only with the byte/word and 128/256-bit forms (BW, VL) that byte-plane loops need.
// The compilers' probe counts AVX and AVX-512 only where the system saves their registers too
// (XGETBV), so a system that does not is given a narrower level.
[[nodiscard]] inline VectorLevel processorVectorLevel() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl"))
    return VectorLevel::avx512;
  if (avx2) return VectorLevel::avx2;
#endif
  return VectorLevel::sse2;
}

// The processor's level, lowered (never raised) by the environment variable.
[[nodiscard]] inline VectorLevel chosenVectorLevel(VectorLevel processor, const char* request) {
  if (request == nullptr) return processor;
  const std::string_view asked = request;
  for (const VectorLevel level : {VectorLevel::sse2, VectorLevel::avx2}) {
    if (asked == vectorLevelName(level) && level < processor) return level;
  }
  return processor;
}

// Whether request (the environment variable's value) names a level; an unknown one is ignored,
// and the command line warns of it.
[[nodiscard]] inline bool knownVectorLevelRequest(std::string_view request) {
  for (const VectorLevel level : {VectorLevel::sse2, VectorLevel::avx2, VectorLevel::avx512})
    if (request == vectorLevelName(level)) return true;
  return false;
}

}  // namespace detail

[[nodiscard]] inline VectorLevel vectorLevel() {
  static const VectorLevel level =
      detail::chosenVectorLevel(detail::processorVectorLevel(), std::getenv("VUROVAZ_VECTOR_LEVEL"));
  return level;
}

}  // namespace vurovaz

// The widest vector instructions the hot loops may use on this processor. The wider paths are
// compiled with target attributes beside the SSE2 baseline of every x86-64 processor and chosen
// here at run time, so one binary runs everywhere and uses what the machine has. Every path
// gives the same bytes; VUROVAZ_VECTOR_LEVEL=sse2 (or avx2) holds a run to a narrower one, so
// benchmarks and tests can compare the paths in one binary. The answer is fixed at the first
// call and never changes.
#pragma once

#include <cstdlib>
#include <string_view>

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

// What the processor runs: AVX-512 counts only with the byte/word and 128/256-bit forms (BW, VL)
// that byte-plane loops need.
[[nodiscard]] inline VectorLevel processorVectorLevel() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx2"))
    return VectorLevel::avx512;
  if (__builtin_cpu_supports("avx2")) return VectorLevel::avx2;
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

/*
 * Checks that a requested level can lower the processor's own level but not raise it.
 */
#include "base/vector_level.h"

#include <gtest/gtest.h>

namespace vurovaz {
namespace {

TEST(VectorLevel, TheEnvironmentOnlyLowersTheProcessorsLevel) {
  using enum VectorLevel;
  struct Case {
    VectorLevel processor;
    const char* request;
    VectorLevel chosen;
  };
  // A request above the processor is capped, so avx2 asked for avx512 stays avx2; an unset, empty
  // or upper-case request leaves the processor's level.
  const Case cases[] = {
      {avx512, nullptr, avx512}, {avx512, "sse2", sse2},   {avx512, "avx2", avx2},
      {avx2, "avx2", avx2},      {sse2, "avx2", sse2},     {avx2, "avx512", avx2},
      {avx512, "", avx512},      {avx512, "SSE2", avx512}, {avx2, "sse2", sse2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::chosenVectorLevel(c.processor, c.request), c.chosen)
        << vectorLevelName(c.processor) << " asked " << (c.request ? c.request : "(unset)");
  }
}

}  // namespace
}  // namespace vurovaz

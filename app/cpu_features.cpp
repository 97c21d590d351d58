#include "app/cpu_features.h"

namespace vurovaz::app {
namespace {

constexpr std::uint32_t kBasicLeaf = 0;              // EAX: highest basic leaf
constexpr std::uint32_t kFeatureLeaf = 1;            // EDX: feature bits
constexpr std::uint32_t kExtendedLeaf = 0x80000000;  // EAX: highest extended leaf
constexpr std::uint32_t kExtendedFeatureLeaf = 0x80000001;
constexpr std::uint32_t kMmxBit = 1u << 23;    // leaf 1 EDX
constexpr std::uint32_t kSseBit = 1u << 25;    // leaf 1 EDX
constexpr std::uint32_t k3DNowBit = 1u << 31;  // leaf 0x80000001 EDX

}  // namespace

CpuFeatures probeFeatures(bool hasCpuid, const std::function<CpuidResult(std::uint32_t leaf)>& cpuid) {
  CpuFeatures features;
  if (!hasCpuid || cpuid(kBasicLeaf).eax < kFeatureLeaf) return features;
  const std::uint32_t edx = cpuid(kFeatureLeaf).edx;
  if ((edx & kMmxBit) == 0) return features;
  features.hasMmx = true;
  features.hasSse = (edx & kSseBit) != 0;
  if (cpuid(kExtendedLeaf).eax < kExtendedFeatureLeaf) return features;
  features.has3DNow = (cpuid(kExtendedFeatureLeaf).edx & k3DNowBit) != 0;
  return features;
}

}  // namespace vurovaz::app

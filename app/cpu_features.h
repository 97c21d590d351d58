// Which multimedia instruction sets the processor offers, asked through CPUID in a fixed order:
// the basic leaves first, and the extended ones only when the processor has MMX.
#pragma once

#include <cstdint>
#include <functional>

namespace vurovaz::app {

struct CpuidResult {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

struct CpuFeatures {
  bool hasMmx = false;
  bool has3DNow = false;
  bool hasSse = false;
};

// hasCpuid: the flags-register test passed. cpuid runs the instruction for one leaf.
[[nodiscard]] CpuFeatures probeFeatures(bool hasCpuid,
                                        const std::function<CpuidResult(std::uint32_t leaf)>& cpuid);

}  // namespace vurovaz::app

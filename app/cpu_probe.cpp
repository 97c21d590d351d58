#include "app/app_context.h"

#include <commctrl.h>
#include <objbase.h>

#include <string>
#include <utility>

#include "app/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace vurovaz::app {
namespace {

// Whether the ID bit (bit 21) of the flags register can be flipped, which is how a processor
// shows that it has CPUID. Every x86-64 processor has it.
[[nodiscard]] bool hasCpuidInstruction() {
#if defined(__x86_64__)
  return true;
#elif defined(__i386__)
  constexpr unsigned kIdBit = 0x200000;
  const unsigned before = __builtin_ia32_readeflags_u32();
  __builtin_ia32_writeeflags_u32(before ^ kIdBit);
  const unsigned after = __builtin_ia32_readeflags_u32();
  __builtin_ia32_writeeflags_u32(before);
  return ((before ^ after) & kIdBit) != 0;
#else
  return false;
#endif
}

[[nodiscard]] CpuidResult runCpuid(std::uint32_t leaf) {
  CpuidResult result;
#if defined(__i386__) || defined(__x86_64__)
  __cpuid(leaf, result.eax, result.ebx, result.ecx, result.edx);
#else
  (void)leaf;
#endif
  return result;
}

}  // namespace

void probeCpu(HINSTANCE instance, HWND mainWindow, AppContext& context) {
  context.instance = instance;
  context.mainWindow = mainWindow;
  // A buffer the name fills completely may have been cut: a longer one is tried.
  for (std::size_t size = MAX_PATH; size <= 0x8000; size *= 2) {
    std::wstring path(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(size));
    if (length == 0) break;
    if (length < size) {
      path.resize(length);
      context.modulePath = std::move(path);
      break;
    }
  }

  const CpuFeatures features = probeFeatures(hasCpuidInstruction(), runCpuid);
  context.hasMmx = features.hasMmx;
  context.has3DNow = features.has3DNow;
  context.hasSse = features.hasSse;

  InitCommonControls();
  // Not undone at exit: the process ends with the apartment.
  (void)CoInitialize(nullptr);
}

}  // namespace vurovaz::app

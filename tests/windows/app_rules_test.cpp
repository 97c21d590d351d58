// The Windows program's rules that need no window, run under Wine with the program's compiler.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/app_text.h"
#include "app/cpu_features.h"

namespace vurovaz::app {
namespace {

TEST(DriveAndDirectory, CutsAPathDownToItsFolder) {
  const struct {
    std::wstring path;
    std::wstring folder;
  } cases[] = {
      {L"D:\\Data\\quillmer2.exe", L"D:\\Data\\"},
      {L"C:\\Game\\", L"C:\\Game\\"},
      {L"C:\\Game", L"C:\\"},  // a folder typed without its backslash is taken for a file
      {L"C:quillmer2.exe", L"C:"},
      {L"quillmer2.exe", L""},
      {L"", L""},
      {L"\\\\server\\share\\quillmer2.exe", L"\\\\server\\share\\"},
      {L"D:/Data/quillmer2.exe", L"D:/Data/"},
      // Letters whose Western code page bytes are CP932 lead bytes, and 表 (0x95 0x5C in CP932).
      {L"C:\\Caf\u00e9\\quillmer2.exe", L"C:\\Caf\u00e9\\"},
      {L"C:\\games\\Jos\u00e9\\", L"C:\\games\\Jos\u00e9\\"},
      {L"C:\\\u8868\\quillmer2.exe", L"C:\\\u8868\\"},
      {L"C:\\\U0001F600\\x", L"C:\\\U0001F600\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(driveAndDirectory(c.path), c.folder);
}

TEST(WideText, TextsAndPathsComeFromTheirOwnEncodings) {
  EXPECT_EQ(wideText("\x95\xcf\x8a\xb7\x8aJ\x8en"), L"\u5909\u63db\u958b\u59cb");  // 変換開始
  EXPECT_EQ(wideText("\x91S\x82\xc4"), L"\u5168\u3066");                           // 全て
  EXPECT_EQ(wideFromUtf8("C:\\\xe5\x87\xba\xe5\x8a\x9b Caf\xc3\xa9\\"), L"C:\\\u51fa\u529b Caf\u00e9\\");
  EXPECT_EQ(wideFromUtf8("\xf0\x9f\x98\x80"), L"\U0001F600");
  EXPECT_EQ(wideText(""), L"");
}

TEST(IsWebAddress, AcceptsOnlyHttpAndHttpsAddresses) {
  const struct {
    const char* address;
    bool accepted;
  } cases[] = {
      {"https://example.org/quillmer2/", true},
      {"HTTP://example.org", true},
      {"", false},
      {"http://", false},
      {"https:///path", false},
      {"ftp://example.org/", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"C:\\Windows\\notepad.exe", false},
      {"javascript:alert(1)", false},
      {" https://example.org", false},
      {"https://example.org/a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isWebAddress(c.address), c.accepted) << c.address;
}

// A version resource cut down to what the scan sees: filler words, then the fixed file
// information at byte offset `at`.
std::vector<std::uint8_t> versionResource(std::size_t at, std::uint32_t versionHigh, std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0x20);
  const std::uint32_t words[] = {0xFEEF04BD, 0x00010000, versionHigh, 0x04CB0000};
  for (std::size_t i = 0; i < 4 && at + 4 * i + 4 <= size; ++i) {
    for (std::size_t b = 0; b < 4; ++b)
      bytes[at + 4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
  }
  return bytes;
}

TEST(VersionTextFromResource, FormatsMajorAndTwoDigitMinor) {
  const struct {
    std::uint32_t versionHigh;
    const char* text;
  } cases[] = {
      {0x00000003, "Version.0.03"},
      {0x0001000C, "Version.1.12"},
      {0x000A0005, "Version.10.05"},
      {0xFFFFFFFF, "Version.65535.65535"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(versionTextFromResource(versionResource(40, c.versionHigh, 92)), c.text) << c.text;
  }
}

TEST(VersionTextFromResource, FindsNothingOutsideTheScan) {
  // Off the 4-byte grid, cut off before the version word, or absent.
  EXPECT_EQ(versionTextFromResource(versionResource(42, 3, 92)), std::nullopt);
  EXPECT_EQ(versionTextFromResource(versionResource(40, 3, 48)), std::nullopt);
  EXPECT_EQ(versionTextFromResource(std::vector<std::uint8_t>(92, 0x20)), std::nullopt);
  EXPECT_EQ(versionTextFromResource({}), std::nullopt);
  // The version word is the last one the bytes hold.
  EXPECT_EQ(versionTextFromResource(versionResource(40, 3, 52)), "Version.0.03");
}

// A processor given as its CPUID leaves; records which leaves were asked for.
struct FakeCpu {
  std::map<std::uint32_t, CpuidResult> leaves;
  std::vector<std::uint32_t> asked;

  CpuFeatures probe(bool hasCpuid) {
    return probeFeatures(hasCpuid, [this](std::uint32_t leaf) {
      asked.push_back(leaf);
      const auto found = leaves.find(leaf);
      return found != leaves.end() ? found->second : CpuidResult{};
    });
  }
};

constexpr std::uint32_t kMmx = 1u << 23;
constexpr std::uint32_t kSse = 1u << 25;
constexpr std::uint32_t k3DNow = 1u << 31;
constexpr std::uint32_t kExt = 0x80000000;

TEST(ProbeFeatures, AsksTheLeavesInOrderAndStopsEarly) {
  const struct {
    const char* processor;
    bool hasCpuid;
    std::map<std::uint32_t, CpuidResult> leaves;
    CpuFeatures features;
    std::vector<std::uint32_t> asked;
  } cases[] = {
      {"without CPUID", false, {{0, {1}}, {1, {0, 0, 0, kMmx | kSse}}}, {}, {}},
      {"without leaf 1", true, {{0, {0}}, {1, {0, 0, 0, kMmx | kSse}}}, {}, {0}},
      {"MMX and SSE, no extended leaves",
       true,
       {{0, {2}}, {1, {0, 0, 0, kMmx | kSse}}, {kExt, {kExt}}},
       {true, false, true},
       {0, 1, kExt}},
      {"MMX and 3DNow!",
       true,
       {{0, {1}}, {1, {0, 0, 0, kMmx}}, {kExt, {kExt + 1}}, {kExt + 1, {0, 0, 0, k3DNow}}},
       {true, true, false},
       {0, 1, kExt, kExt + 1}},
      {"all three",
       true,
       {{0, {13}}, {1, {0, 0, 0, kMmx | kSse}}, {kExt, {kExt + 8}}, {kExt + 1, {0, 0, 0, k3DNow}}},
       {true, true, true},
       {0, 1, kExt, kExt + 1}},
      {"SSE and 3DNow! bits without MMX",
       true,
       {{0, {1}}, {1, {0, 0, 0, kSse}}, {kExt, {kExt + 1}}, {kExt + 1, {0, 0, 0, k3DNow}}},
       {},
       {0, 1}},
  };
  for (const auto& c : cases) {
    FakeCpu cpu{c.leaves, {}};
    const CpuFeatures features = cpu.probe(c.hasCpuid);
    EXPECT_EQ(features.hasMmx, c.features.hasMmx) << c.processor;
    EXPECT_EQ(features.has3DNow, c.features.has3DNow) << c.processor;
    EXPECT_EQ(features.hasSse, c.features.hasSse) << c.processor;
    EXPECT_EQ(cpu.asked, c.asked) << c.processor;
  }
}

}  // namespace
}  // namespace vurovaz::app

#include <cstdio>
#include <cstdlib>

#include "driver.h"

namespace vurovaz::windows_test {
namespace {

// Shows control characters so that "\n" and tabs in expected texts stay visible.
[[nodiscard]] std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::wstring toWide(std::string_view utf8Text) {
  std::wstring wide(utf8Text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(),
                                                           static_cast<int>(utf8Text.size()), wide.data(),
                                                           static_cast<int>(wide.size()))));
  return wide;
}

std::string fromWide(std::wstring_view wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr,
                      nullptr);
  return out;
}

void Checks::expect(bool ok, const std::string& what) {
  ++checks_;
  if (ok) return;
  ++failures_;
  std::printf("  FAIL %s\n", what.c_str());
  // Flushed at once, so the line is not lost in a buffer if the driver is killed later.
  std::fflush(stdout);
}

void Checks::expectText(const std::string& actual, const std::string& expected, const std::string& what) {
  expect(actual == expected, what + ": got " + quoted(actual) + ", want " + quoted(expected));
}

void Checks::expectNumber(long long actual, long long expected, const std::string& what) {
  expect(actual == expected, what + ": got " + std::to_string(actual) + ", want " + std::to_string(expected));
}

void Checks::fatal(const std::string& what) {
  expect(false, what);
  std::printf("  stopped: %d of %d checks failed\n", failures_, checks_);
  std::fflush(stdout);
  // std::exit does not unwind the stack, so destructors of the command's local objects do not run.
  std::exit(1);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  // The condition is tested before the clock, so it runs at least once even with a timeout of 0,
  // and once more after the last sleep. With 120 ms it is tested at about 0, 50, 100 and 150 ms.
  while (!condition()) {
    if (GetTickCount64() >= end) return false;
    Sleep(50);
  }
  return true;
}

}  // namespace vurovaz::windows_test

#include "textconv/textconv.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "base/visible_text.h"

namespace vurovaz {
namespace {

struct IconvClose {
  void operator()(void* cd) const noexcept { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts with iconv, replacing every sequence it cannot take by `replacement` and skipping
// one input byte, so a damaged text still comes out whole.
// Nothing when no converter can be had (iconv_open loads its tables from files, so it fails when
// the process is out of descriptors or memory).
std::optional<std::string> convert(const char* to, const char* from, std::string_view input,
                                   std::string_view replacement) {
  iconv_t raw = iconv_open(to, from);
  if (raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::unique_ptr<void, IconvClose> cd(raw);
  std::string out;
  std::string buffer(input);
  char* in = buffer.data();
  std::size_t inLeft = buffer.size();
  char chunk[256];
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t rc = iconv(raw, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      out += replacement;  // EILSEQ or EINVAL: skip the byte that does not convert
      ++in;
      --inLeft;
      iconv(raw, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

std::string cp932ToUtf8(std::string_view cp932) {
  if (auto utf8 = convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD")) return *std::move(utf8);
  // Without a converter the terminal still gets valid text: the bytes beyond ASCII as \xNN.
  std::string shown;
  for (const char c : cp932) {
    if (static_cast<unsigned char>(c) < 0x80) {
      shown += c;
    } else {
      visible_text_detail::appendEscape(shown, static_cast<std::uint8_t>(c));
    }
  }
  return shown;
}

std::string utf8ToCp932(std::string_view utf8) {
  return convert("CP932", "UTF-8", utf8, "?").value_or(std::string(utf8));
}

}  // namespace vurovaz

// Decodes an image record of any method back into its rows, for previews, dump tools and fuzzers.
// Records are untrusted: every count and copy is checked against the record and the picture, and
// nothing is read or written outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace vurovaz {

enum class RecordError : std::uint8_t {
  none = 0,
  truncated,          // the record ends inside its header or a token
  unknownMethod,      // format & 0x0F above 3
  badHeader,          // a Type3 data offset inside the header
  copyBeforePicture,  // a copy reaches before the picture's first byte
  copyFromAhead,      // a copy names an offset that does not point backwards
  tooMuchOutput,      // a token runs past the picture, or the output exceeds the caller's maximum
  tooLittleOutput,    // the tokens end before the picture is complete
  reservedToken,      // Type1 0xFE, Type3 0x11 to 0x1F
  trailingBytes,      // more than one pad byte after the data
};

// One line of English, for messages and the dump tools.
[[nodiscard]] std::string_view recordErrorText(RecordError error) noexcept;

struct DecodedPicture {
  std::uint8_t format = 0;
  std::uint8_t method = 0;           // format & 0x0F
  std::uint8_t unit = 1;             // bytes per unit: 2 for 16-bit Type3, else 1
  std::int32_t width = 0;            // units per row (bytes for methods 0 to 2): 2 x the header's width byte
  std::int32_t widthBytes = 0;       // width x unit
  std::int32_t height = 0;           // the header's height byte
  std::vector<std::uint8_t> pixels;  // the rows; for Type1 whatever its tokens produce
};

inline constexpr std::size_t kDefaultMaxPictureBytes = std::size_t{1} << 20;

// Fills picture from record. maxPictureBytes bounds the output (Type1 records carry no size of
// their own). On an error picture holds the header fields and the rows decoded so far.
[[nodiscard]] RecordError readImageRecord(ByteSpan record, DecodedPicture& picture,
                                          std::size_t maxPictureBytes = kDefaultMaxPictureBytes);

}  // namespace vurovaz

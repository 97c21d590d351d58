// The handheld's picture compression: one self-describing image record per picture.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vurovaz {

inline constexpr std::uint32_t kType3SizeLimit = 0xFFFE;

// Shows the compressor's one warning ("over 64K"); the front end supplies it.
class CompressNotifier {
 public:
  virtual ~CompressNotifier() = default;
  virtual void warn(std::string_view text, std::string_view title) = 0;
};

struct CompressParams {
  // in: height rows of width units. The searches may compare up to 19 bytes past the picture;
  // they read only inside this span, so give the bytes that follow the picture in its buffer.
  std::span<const std::uint8_t> source;
  std::span<std::uint8_t> dest;  // in: receives the record; at least compressBound() bytes
  std::int32_t width = 0;        // in: row length, units for Type3, bytes otherwise
  std::int32_t height = 0;       // in
  std::int32_t extraValue = 0;   // in: Type3 header byte 4 (halved)
  std::uint8_t extraByte = 0;    // in: Type3 header byte 5
  std::uint8_t format = 0;       // in: the record's first byte; low nibble selects the method
  std::uint8_t unit = 0;         // working (Type3): bytes per unit
  // The Type3 offset list is a fixed array of the writer's call, not a field.
};

struct MatchSearch;

// Writes the record into dest and returns its length (0 for an unknown method; 0xFFFE after
// the "over 64K" warning when a Type3 record would not fit 65,534 bytes). notifier may be
// nullptr when no one is to be told. The LZ methods use the fast search (match_fast.h), which
// writes the records the reference search writes.
[[nodiscard]] std::uint32_t VGLPalmImageCompress(CompressParams& params, CompressNotifier* notifier);
// The same with another match search (match_reference.h); one that returns what the reference
// returns at every position writes the same record.
[[nodiscard]] std::uint32_t VGLPalmImageCompress(CompressParams& params, CompressNotifier* notifier,
                                                 const MatchSearch& search);

// Largest record any method can write for this picture (header, literals and pad byte).
[[nodiscard]] std::size_t compressBound(std::int32_t width, std::int32_t height, std::uint8_t format);

}  // namespace vurovaz

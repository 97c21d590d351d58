// The zlib streams of the game's archives (picture data blocks and the scenario archive) go
// through two inflaters. The fast one (libdeflate, where the build has it) decodes a stream held
// whole in memory and either succeeds or declines; whenever it declines, the caller runs its
// zlib path on the same bytes, so what zlib reports (its message, the bytes it wrote before an
// error, a full buffer) stays what the user sees. ZlibInflater is the one wrapper of a zlib
// stream that those paths share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "jobapi/settings.h"

struct libdeflate_decompressor;
struct z_stream_s;

namespace vurovaz {

// zlib's message when it gives none.
inline constexpr const char* kNoZlibMessage = "???";

// Which inflaters a conversion uses: the fast one first, or zlib alone (the differential tests
// run both and compare).
enum class InflateRoute : std::uint8_t { fastFirst, zlibOnly };

[[nodiscard]] constexpr InflateRoute inflateRoute(const JobSettings& settings) noexcept {
  return settings.zlibInflateOnly ? InflateRoute::zlibOnly : InflateRoute::fastFirst;
}

// What one call of zlib's inflate did.
enum class ZlibStep : std::uint8_t {
  progress,   // Z_OK: it used input or wrote output and can go on
  streamEnd,  // Z_STREAM_END: the stream and its check value are complete
  stalled,    // Z_BUF_ERROR: no progress without more input or more output room
  failed,     // anything else: broken data, a preset dictionary
};

// One zlib inflate stream into a fixed output buffer, ended on every path.
class ZlibInflater {
 public:
  explicit ZlibInflater(MutableByteSpan output);
  ~ZlibInflater();
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // False when inflateInit failed; message() then says why.
  [[nodiscard]] bool initialised() const noexcept { return initialised_; }
  // The bytes the next steps read; what the last ones left unread is dropped.
  void setInput(ByteSpan input) noexcept;
  [[nodiscard]] std::size_t inputLeft() const noexcept;
  [[nodiscard]] std::size_t outputLeft() const noexcept;
  [[nodiscard]] std::size_t written() const noexcept { return outputBytes_ - outputLeft(); }
  // Throws std::bad_alloc when zlib runs out of memory, as the constructor does.
  [[nodiscard]] ZlibStep step();
  // zlib's message for the stream, or kNoZlibMessage.
  [[nodiscard]] std::string message() const;
  // Ends the stream now; false when zlib reports an error (message() says which).
  [[nodiscard]] bool end() noexcept;

 private:
  std::unique_ptr<z_stream_s> stream_;
  std::size_t outputBytes_;
  bool initialised_ = false;
};

// The fast inflater of one thread. In a build without libdeflate it declines every stream.
class FastInflater {
 public:
  FastInflater() noexcept;
  ~FastInflater();
  FastInflater(const FastInflater&) = delete;
  FastInflater& operator=(const FastInflater&) = delete;

  // False in a build without libdeflate, or when it could not be set up.
  [[nodiscard]] bool available() const noexcept { return decompressor_ != nullptr; }
  // Inflates stream, one whole zlib stream (bytes after its end are ignored), into output;
  // returns the inflated bytes. Nothing when it declines: broken or cut data, a stream longer
  // than output, a preset dictionary, a window other than 32 KiB (zlib's results there depend
  // on where its input reads end), or no libdeflate.
  [[nodiscard]] std::optional<std::size_t> inflate(ByteSpan stream, MutableByteSpan output) noexcept;

 private:
  struct Free {
    void operator()(libdeflate_decompressor* decompressor) const noexcept;
  };
  std::unique_ptr<libdeflate_decompressor, Free> decompressor_;
};

}  // namespace vurovaz

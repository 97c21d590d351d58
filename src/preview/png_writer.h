// PNG files of 8-bit RGBA (colour type 6), written a row at a time into a byte sink. An image
// of any height then needs two rows and zlib's deflate state, never the whole picture: the
// contact sheet of a database of thousands of pictures is streamed, not held. That is why this
// is our own small encoder on zlib (deflate and crc32) rather than a library that takes the
// finished image. Each row gets the filter with the smallest sum of absolute differences, the
// choice libpng makes by default.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "pdb/byte_sink.h"

namespace vurovaz::preview {

class PngWriter {
 public:
  static constexpr int kMaxSide = 0x7FFFFFFF;  // the format's limit for width and height

  // Writes the signature and the header; width and height from 1 to kMaxSide.
  PngWriter(ByteSink& sink, int width, int height);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // The next row: width pixels of 4 bytes (red, green, blue, alpha). False once a write to the
  // sink or the compressor failed, or for a row of the wrong size or past the last; a failure
  // is final.
  [[nodiscard]] bool writeRow(ByteSpan rgba);
  // Ends the image after its last row: false when a row is missing or anything failed.
  [[nodiscard]] bool finish();

 private:
  struct Deflater;
  [[nodiscard]] bool chunk(const char* type, ByteSpan data);
  [[nodiscard]] bool deflateInto(ByteSpan input, bool last);

  ByteSink& sink_;
  int width_;
  int height_;
  int rowsWritten_ = 0;
  bool failed_ = false;
  std::unique_ptr<Deflater> deflater_;
  std::vector<std::uint8_t> previous_;  // the last row as given, zeros before the first
  std::vector<std::uint8_t> filtered_;  // the filter byte and the row, best candidate so far
  std::vector<std::uint8_t> trial_;
  std::vector<std::uint8_t> compressed_;  // deflate's output, sent as one IDAT chunk when full
};

}  // namespace vurovaz::preview

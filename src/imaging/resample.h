// Area-averaging downscaler for planes of 8-bit samples. Single-precision arithmetic with
// fixed rounding points; the converted pictures depend on the exact order of operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vurovaz {

struct ResampleParams {
  std::span<const std::uint8_t> source;  // in: sourceHeight rows of channels x sourceWidth bytes
  std::uint8_t channels = 0;             // in: samples per pixel (1, 3 or 4)
  std::int32_t sourceWidth = 0;          // in
  std::int32_t sourceHeight = 0;         // in
  std::int32_t regionX = 0;              // in: first source column of the region
  std::int32_t regionY = 0;              // in: first source row of the region
  std::int32_t regionWidth = 0;          // in
  std::int32_t regionHeight = 0;         // in
  std::span<std::uint8_t> dest;          // in: output plane; may alias source
  std::int32_t outWidth = 0;             // out
  std::int32_t outHeight = 0;            // out
  float scaleX = 0;                      // in: output pixels per source pixel, (0, 1]
  float scaleY = 0;                      // in
};

// The rows of a source plane that need not be one buffer: row(y) gives row y (channels x
// sourceWidth bytes). Rows are asked for in increasing order, and a row stays valid until five
// more have been asked for.
class SourceRows {
 public:
  virtual const std::uint8_t* row(std::size_t y) = 0;

 protected:
  ~SourceRows() = default;
};

// Where the rows of a scaled plane go as they are made, in order: row(r) is the buffer output
// row r is written to (outWidth x channels bytes), and done(r) follows once it is written.
class ScaledRows {
 public:
  virtual std::uint8_t* row(std::size_t r) = 0;
  virtual void done(std::size_t r) = 0;

 protected:
  ~ScaledRows() = default;
};

// Fills outWidth/outHeight and writes the scaled plane at the start of dest. Returns 0.
int resampleArea(ResampleParams& params);
// The same with the source's rows taken from source and each output row the scaling reaches
// handed to rows as it is made; params.source and params.dest are not used.
int resampleArea(ResampleParams& params, SourceRows& source, ScaledRows& rows);
// resampleArea without the fast path: the general float loop for every call (the fast path's
// tests and benchmarks compare against it).
int resampleAreaGeneral(ResampleParams& params);

}  // namespace vurovaz

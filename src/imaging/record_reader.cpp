/*
 * Rebuilds a picture from one image record by replaying its tokens against the output produced so
 * far. readImageRecord parses the header and picks a reader by method; the reader places a
 * LeCursor on the data behind the header and wraps picture.pixels in a PictureOut. Type0 is a
 * single literal run, Type1 has its own token loop, and Type2 and Type3 share readLz, with their
 * differences held in an LzRules. Each token advances both the cursor and the pixel vector, so
 * tokens must be handled strictly in record order. The first error ends decoding and is returned
 * unchanged.
 */
#include "imaging/record_reader.h"

#include <algorithm>

#include "imaging/record_format.h"

namespace vurovaz {
namespace {

using namespace record_format;

// The record is read front to back through a LeCursor: the next token byte, or false at the end.
[[nodiscard]] bool take(LeCursor& in, std::uint8_t& byte) {
  if (!in.has(1)) return false;
  byte = in.u8();
  return true;
}

// After the data: nothing, or one pad byte.
[[nodiscard]] RecordError finish(const LeCursor& in) {
  // The pad byte's value is not looked at.
  return in.remaining() <= 1 ? RecordError::none : RecordError::trailingBytes;
}

// The picture being rebuilt, in units, never longer than its target.
class PictureOut {
 public:
  PictureOut(std::vector<std::uint8_t>& pixels, std::size_t unit, std::size_t targetUnits)
      : pixels_(pixels), unit_(unit), target_(targetUnits) {}

  [[nodiscard]] std::size_t units() const { return pixels_.size() / unit_; }
  [[nodiscard]] bool complete() const { return units() == target_; }
  // The subtraction is unsigned and relies on units() never exceeding target_, so every append has
  // to ask here first.
  [[nodiscard]] bool fits(std::size_t count) const { return count <= target_ - units(); }

  [[nodiscard]] RecordError literals(LeCursor& in, std::size_t count) {
    if (!fits(count)) return RecordError::tooMuchOutput;
    const ByteSpan bytes = in.bytes(count * unit_);
    // Tested before the insert, so a run cut short appends nothing.
    if (!in.ok()) return RecordError::truncated;
    pixels_.insert(pixels_.end(), bytes.begin(), bytes.end());
    return RecordError::none;
  }
  // Appends count units, each equal to the unit offset bytes back; the copy may overlap itself.
  [[nodiscard]] RecordError copy(std::int32_t offset, std::size_t count) {
    if (offset >= 0) return RecordError::copyFromAhead;
    // Widened before negating, because the negative of the lowest 32-bit value does not fit 32
    // bits.
    const auto back = static_cast<std::size_t>(-static_cast<std::int64_t>(offset));
    if (back > pixels_.size()) return RecordError::copyBeforePicture;
    if (!fits(count)) return RecordError::tooMuchOutput;
    // size() grows with each push, so the source advances in step and can reach bytes this copy
    // wrote: after 7 9, offset -2 and five one-byte units append 7 9 7 9 7.
    for (std::size_t i = 0; i < count * unit_; ++i) {
      const std::uint8_t byte = pixels_[pixels_.size() - back];
      pixels_.push_back(byte);
    }
    return RecordError::none;
  }

 private:
  std::vector<std::uint8_t>& pixels_;
  std::size_t unit_;
  std::size_t target_;
};

RecordError readType0(ByteSpan record, DecodedPicture& picture) {
  LeCursor in(record, kShortHeaderSize);
  PictureOut out(picture.pixels, 1, static_cast<std::size_t>(picture.width) * picture.height);
  if (auto e = out.literals(in, static_cast<std::size_t>(picture.width) * picture.height);
      e != RecordError::none) {
    return e;
  }
  return finish(in);
}

// The header's width and height do not bound this output; only the end token finishes it, even
// when maxBytes is already reached.
RecordError readType1(ByteSpan record, DecodedPicture& picture, std::size_t maxBytes) {
  LeCursor in(record, kShortHeaderSize);
  PictureOut out(picture.pixels, 1, maxBytes);
  std::uint8_t token = 0;
  while (take(in, token)) {
    if (token == kType1End) return finish(in);
    if (token == kType1Reserved) return RecordError::reservedToken;
    RecordError e = RecordError::none;
    if (token <= kType1LiteralLast) {
      e = out.literals(in, std::size_t{token} + 1);
    } else {
      std::uint8_t value = 0;
      if (!take(in, value)) return RecordError::truncated;
      // 0x80 gives 128 - 125 = 3 copies, 0xFD gives 128.
      const std::size_t count = token - kType1RunBias;
      // The insert below bypasses PictureOut, so the room is checked here; out still counts the
      // new bytes because it refers to the same vector.
      if (!out.fits(count)) return RecordError::tooMuchOutput;
      picture.pixels.insert(picture.pixels.end(), count, value);
    }
    if (e != RecordError::none) return e;
  }
  return RecordError::truncated;  // no end token
}

// Type2 and Type3 share their match tokens; they differ in literal runs, repeats and units.
struct LzRules {
  // Held by reference: the caller's table must outlive the readLz call.
  const OffsetList& offsets;
  std::uint8_t literalLast;  // highest literal-run token
  bool repeats;              // Type3: 0x10 repeat, 0x11-0x1F reserved
};

// The tests run in ascending token order and each relies on the ones before. With Type2's
// literalLast of 0x1F the repeat branch is never reached.
RecordError readLzToken(LeCursor& in, PictureOut& out, const LzRules& rules, std::uint8_t token) {
  if (token <= rules.literalLast) return out.literals(in, std::size_t{token} + 1);
  if (token < kShortMatchFirst) {
    if (!rules.repeats || token != kType3Repeat) return RecordError::reservedToken;
    std::uint8_t count = 0;
    if (!take(in, count)) return RecordError::truncated;
    // Entry 0 is minus one unit, as the promotions in buildOffsetList start at entry 2. A count
    // byte of 0 gives 3 copies, 255 gives 258.
    return out.copy(rules.offsets[0], std::size_t{count} + kRepeatCountBias);
  }
  if (token < kLongMatch)
    return out.copy(rules.offsets[token & 0x0F], static_cast<std::size_t>(token >> 4) + 1);
  // For example 0xA4 0x30 copies 4 + 3 = 7 units from entry 48, then takes 2 literals.
  std::uint8_t entry = 0;
  if (!take(in, entry)) return RecordError::truncated;
  if (auto e = out.copy(rules.offsets[entry], static_cast<std::size_t>(token & 0x0F) + kMinMatch);
      e != RecordError::none) {
    return e;
  }
  return out.literals(in, static_cast<std::size_t>((token >> 4) & 0x07));
}

// These methods have no end token: a full picture ends the data, and one of zero size reads no
// token. Running out between tokens is tooLittleOutput, inside one truncated.
RecordError readLz(LeCursor& in, PictureOut& out, const LzRules& rules) {
  std::uint8_t token = 0;
  while (!out.complete()) {
    if (!take(in, token)) return RecordError::tooLittleOutput;
    if (auto e = readLzToken(in, out, rules, token); e != RecordError::none) return e;
  }
  return finish(in);
}

RecordError readType2(ByteSpan record, DecodedPicture& picture) {
  // The row length comes from the format byte's wide bit, not from the header's width.
  const OffsetList dictionary = type2Dictionary(type2RowBytes(picture.format));
  LeCursor in(record, kShortHeaderSize);
  PictureOut out(picture.pixels, 1, static_cast<std::size_t>(picture.width) * picture.height);
  return readLz(in, out, {dictionary, kType2LiteralLast, false});
}

RecordError readType3(ByteSpan record, DecodedPicture& picture) {
  const std::size_t dataOffset = record[kType3DataOffsetByte];
  if (dataOffset < kType3HeaderSize) return RecordError::badHeader;
  if (dataOffset > record.size()) return RecordError::truncated;
  // Widths below 23 leave some offsets at zero or above, which copy rejects when a token names
  // them: at width 20, entry 32 is 2 units ahead.
  const OffsetList offsets = buildOffsetList(picture.width, picture.unit);
  LeCursor in(record, dataOffset);
  PictureOut out(picture.pixels, picture.unit, static_cast<std::size_t>(picture.width) * picture.height);
  // Without this test a picture of zero units would fail with tooMuchOutput.
  if (!out.complete()) {  // the first unit has no token
    if (auto e = out.literals(in, 1); e != RecordError::none) return e;
  }
  return readLz(in, out, {offsets, kType3LiteralLast, true});
}

}  // namespace

std::string_view recordErrorText(RecordError error) noexcept {
  switch (error) {
    case RecordError::none:
      return "no error";
    case RecordError::truncated:
      return "the record ends inside its header or a token";
    case RecordError::unknownMethod:
      return "unknown compression method";
    case RecordError::badHeader:
      return "the data offset lies inside the header";
    case RecordError::copyBeforePicture:
      return "a copy reaches before the start of the picture";
    case RecordError::copyFromAhead:
      return "a copy names an offset that does not point backwards";
    case RecordError::tooMuchOutput:
      return "the tokens produce more than the picture holds";
    case RecordError::tooLittleOutput:
      return "the tokens end before the picture is complete";
    case RecordError::reservedToken:
      return "a reserved token";
    case RecordError::trailingBytes:
      return "bytes after the end of the data";
  }
  return "unknown error";
}

RecordError readImageRecord(ByteSpan record, DecodedPicture& picture, std::size_t maxPictureBytes) {
  // The readers append and PictureOut counts from the vector's size, so pixels must start empty.
  picture = DecodedPicture{};
  if (record.empty()) return RecordError::truncated;
  picture.format = record[0];
  picture.method = record[0] & kMethodMask;
  if (picture.method > kType3) return RecordError::unknownMethod;
  const bool type3 = picture.method == kType3;
  if (record.size() < (type3 ? kType3HeaderSize : kShortHeaderSize)) return RecordError::truncated;
  picture.unit = type3 ? type3Unit(picture.format) : 1;
  // The stored half makes every width even, 510 at most: a byte of 80 means 160 units, or 320
  // bytes when the unit is 2.
  picture.width = 2 * record[type3 ? kType3WidthByte : kShortWidthByte];
  picture.widthBytes = picture.width * picture.unit;
  picture.height = record[type3 ? kType3HeightByte : kShortHeightByte];
  if (picture.method == kType1) return readType1(record, picture, maxPictureBytes);
  const std::size_t bytes =
      static_cast<std::size_t>(picture.widthBytes) * static_cast<std::size_t>(picture.height);
  // Checked before reserve, so the header cannot request more than the caller allows. The largest
  // picture, 1020 x 255 = 260100 bytes, fits the default limit.
  if (bytes > maxPictureBytes) return RecordError::tooMuchOutput;
  picture.pixels.reserve(bytes);
  switch (picture.method) {
    case kType0:
      return readType0(record, picture);
    case kType2:
      return readType2(record, picture);
    // Only Type3 is left here: Type1 has returned and higher methods were rejected.
    default:
      return readType3(record, picture);
  }
}

}  // namespace vurovaz

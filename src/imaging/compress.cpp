// The four record writers. Type1 codes runs of one byte; Type2 and Type3 code copies from 256
// fixed back offsets found by a pluggable search (match_reference.h). Literals that directly follow
// a long match ride in its first byte when there are at most seven of them.
#include "imaging/compress.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>

#include "imaging/match_fast.h"
#include "imaging/match_reference.h"
#include "imaging/record_format.h"

namespace vurovaz {
namespace {

using namespace record_format;

constexpr std::size_t kNowhere = SIZE_MAX;  // no such token in the record

constexpr std::string_view kOver64kText = "over 64K";
constexpr std::string_view kOver64kTitle = "VGLPalmImageCompress/Type3";

// Appends to dest. compressBound() sizes dest, so the guard never drops a byte.
class RecordWriter {
 public:
  explicit RecordWriter(std::span<std::uint8_t> dest) : dest_(dest) {}

  void put(std::size_t byte) {
    assert(size_ < dest_.size() && "record longer than compressBound");
    if (size_ < dest_.size()) dest_[size_] = static_cast<std::uint8_t>(byte);
    ++size_;
  }
  void put(std::span<const std::uint8_t> bytes) {
    for (auto b : bytes) put(b);
  }
  [[nodiscard]] std::uint8_t& at(std::size_t index) { return dest_[index]; }
  [[nodiscard]] std::size_t size() const { return size_; }
  // Pads to an even length with a zero byte.
  [[nodiscard]] std::uint32_t evenSize() {
    if ((size_ & 1) != 0) put(0);
    return static_cast<std::uint32_t>(size_);
  }

 private:
  std::span<std::uint8_t> dest_;
  std::size_t size_ = 0;
};

[[nodiscard]] std::size_t pictureUnits(const CompressParams& p) {
  return static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
}

void putShortHeader(RecordWriter& out, const CompressParams& p) {
  out.put(p.format);
  out.put(static_cast<std::uint8_t>(p.width / 2));
  out.put(static_cast<std::uint8_t>(p.height));
}

// The literal units waiting in front of the current position, and the last long match.
class LiteralQueue {
 public:
  LiteralQueue(RecordWriter& out, std::span<const std::uint8_t> picture, std::size_t unit, std::size_t maxRun)
      : out_(out), picture_(picture), unit_(unit), maxRun_(maxRun) {}

  void add(std::size_t count = 1) { pending_ += count; }
  void startWith(std::size_t count) { pending_ = count; }
  void longMatchAt(std::size_t recordOffset) { lastLong_ = recordOffset; }
  void forgetLongMatch() { lastLong_ = kNowhere; }

  // Writes the pending units, which end just before position.
  void flush(std::size_t position) {
    std::size_t n = pending_;
    pending_ = 0;
    if (n == 0) return;
    auto bytes = picture_.subspan((position - n) * unit_, n * unit_);
    if (n <= kMaxFoldedLiterals && lastLong_ != kNowhere) {
      out_.at(lastLong_) = static_cast<std::uint8_t>(out_.at(lastLong_) + (n << 4));
      out_.put(bytes);
      return;
    }
    while (n > 0) {
      const std::size_t k = std::min(n, maxRun_);
      out_.put(k - 1);
      out_.put(bytes.first(k * unit_));
      bytes = bytes.subspan(k * unit_);
      n -= k;
    }
  }

 private:
  RecordWriter& out_;
  std::span<const std::uint8_t> picture_;
  std::size_t unit_;
  std::size_t maxRun_;
  std::size_t pending_ = 0;
  std::size_t lastLong_ = kNowhere;  // record offset of its first byte
};

// A short match when the entry fits a nibble and the length 3 to 8, else a long match of at
// most 18, whose first byte may later take folded literals.
std::size_t putMatch(RecordWriter& out, LiteralQueue& literals, std::size_t entry, std::size_t length) {
  assert(entry < kEntries && length >= kMinMatch);
  if (entry < kShortMatchEntries && length <= kMaxShortMatch) {
    out.put((length - 1) * 16 + entry);
    return length;
  }
  length = std::min(length, kMaxLongMatch);
  literals.longMatchAt(out.size());
  out.put(length + kLongMatchBias);
  out.put(entry);
  return length;
}

std::uint32_t compressType0(const CompressParams& p) {
  RecordWriter out(p.dest);
  putShortHeader(out, p);
  out.put(p.source.first(pictureUnits(p)));
  return static_cast<std::uint32_t>(out.size());
}

std::uint32_t compressType1(const CompressParams& p) {
  RecordWriter out(p.dest);
  putShortHeader(out, p);
  const auto s = p.source.first(pictureUnits(p));
  std::size_t literalAt = kNowhere;  // record offset of the open literal run's count byte
  std::size_t literalLength = 0;
  auto closeLiteral = [&] {
    if (literalAt != kNowhere) out.at(literalAt) = static_cast<std::uint8_t>(literalLength - 1);
    literalAt = kNowhere;
  };
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (s.size() - pos >= kType1MinRun && s[pos] == s[pos + 1] && s[pos] == s[pos + 2]) {
      closeLiteral();
      const std::uint8_t value = s[pos];
      std::size_t count = 0;
      for (; pos < s.size() && s[pos] == value; ++pos, ++count) {
        if (count == kType1MaxRun) {
          out.put(kType1RunLast);
          out.put(value);
          count = 0;
        }
      }
      if (count >= kType1MinRun) {
        out.put(count + kType1RunBias);
        out.put(value);
      } else {
        pos -= count;  // one or two bytes after a full run: literals
      }
      continue;
    }
    if (literalAt != kNowhere && literalLength == kType1MaxLiteral) closeLiteral();
    if (literalAt == kNowhere) {
      literalAt = out.size();
      out.put(0);
      literalLength = 0;
    }
    out.put(s[pos++]);
    ++literalLength;
  }
  closeLiteral();
  out.put(kType1End);
  return out.evenSize();
}

std::uint32_t compressType2(const CompressParams& p, const MatchSearch& search) {
  RecordWriter out(p.dest);
  putShortHeader(out, p);
  const std::size_t end = pictureUnits(p);
  const OffsetList dictionary = type2Dictionary(type2RowBytes(p.format));
  const SearchPicture picture{p.source, end, 1, &dictionary};
  LiteralQueue literals(out, p.source.first(end), 1, kType2MaxLiteral);
  literals.startWith(end > 0 ? 1 : 0);  // the first byte is always a literal
  std::size_t pos = 1;
  while (pos < end) {
    const Match m = search.type2(picture, pos);
    const std::size_t length = std::min(static_cast<std::size_t>(std::max(m.length, 0)), end - pos);
    if (length < kMinMatch) {
      literals.add();
      ++pos;
      continue;
    }
    literals.flush(pos);
    literals.forgetLongMatch();
    pos += putMatch(out, literals, static_cast<std::size_t>(m.entry), length);
  }
  literals.flush(pos);
  return out.evenSize();
}

// Runs of the previous unit longer than 8 become repeat tokens of 6 to 258 units, leaving 3 to 8
// for the closing short match.
std::size_t putRepeats(RecordWriter& out, std::size_t& length) {
  std::size_t covered = 0;
  while (length > kMaxShortMatch) {
    std::size_t f = std::min(length, kMaxRepeat);
    if (length - f < kMinMatch) f = length - kMinMatch;
    out.put(kType3Repeat);
    out.put(f - kRepeatCountBias);
    length -= f;
    covered += f;
  }
  return covered;
}

std::uint32_t compressType3(CompressParams& p, const MatchSearch& search, CompressNotifier* notifier) {
  p.unit = type3Unit(p.format);
  const std::size_t unit = p.unit;
  RecordWriter out(p.dest);
  out.put(p.format);
  out.put(kType3HeaderSize);
  out.put(static_cast<std::uint8_t>(p.width / 2));
  out.put(static_cast<std::uint8_t>(p.height));
  out.put(static_cast<std::uint8_t>(p.extraValue / 2));
  out.put(p.extraByte);

  const OffsetList offsets = buildOffsetList(p.width, static_cast<std::int32_t>(unit));
  const std::size_t total = pictureUnits(p);
  const SearchPicture picture{p.source, total, unit, &offsets};
  LiteralQueue literals(out, p.source.first(total * unit), unit, kType3MaxLiteral);
  if (total > 0) out.put(p.source.first(unit));  // the first unit, without a token
  // The next position that codes a match, and the match; the units passed on the way are literals.
  SearchState state;
  const auto nextMatch = [&](std::size_t from) {
    return search.type3Next != nullptr ? search.type3Next(picture, from, state)
                                       : nextMatchByPosition(search.type3, picture, from);
  };
  std::size_t pos = 1;
  while (pos < total) {
    const NextMatch next = nextMatch(pos);
    literals.add(next.position - pos);
    pos = next.position;
    if (pos >= total) break;
    std::size_t length = std::min(static_cast<std::size_t>(std::max(next.match.length, 0)), total - pos);
    if (length < kMinMatch) {  // only a search that counts past the picture gives this
      literals.add();
      ++pos;
      continue;
    }
    literals.flush(pos);
    literals.forgetLongMatch();
    if (next.match.entry == 0) pos += putRepeats(out, length);
    pos += putMatch(out, literals, static_cast<std::size_t>(next.match.entry), length);
  }
  literals.flush(pos);

  const std::uint32_t size = out.evenSize();
  if (size <= kType3SizeLimit) return size;
  if (notifier != nullptr) notifier->warn(kOver64kText, kOver64kTitle);
  return kType3SizeLimit;
}

[[nodiscard]] bool validRequest(const CompressParams& p, const MatchSearch& search) {
  bool holds = p.width >= 0 && p.height >= 0 && search.type2 != nullptr && search.type3 != nullptr;
  const bool type3 = (p.format & kMethodMask) == kType3;
  if (holds) {
    const std::size_t unit = type3 ? type3Unit(p.format) : 1;
    const std::less<const std::uint8_t*> before;
    const bool overlapping = before(p.source.data(), p.dest.data() + p.dest.size()) &&
                             before(p.dest.data(), p.source.data() + p.source.size());
    holds = (!type3 || p.width <= kMaxType3Width) && p.source.size() / unit >= pictureUnits(p) &&
            p.dest.size() >= compressBound(p.width, p.height, p.format) && !overlapping;
  }
  assert(holds && "VGLPalmImageCompress: caller contract broken");
  return holds;
}

[[nodiscard]] std::size_t ceilDiv(std::size_t n, std::size_t d) { return (n + d - 1) / d; }

}  // namespace

std::uint32_t VGLPalmImageCompress(CompressParams& params, CompressNotifier* notifier) {
  return VGLPalmImageCompress(params, notifier, fastSearch());
}

std::uint32_t VGLPalmImageCompress(CompressParams& params, CompressNotifier* notifier,
                                   const MatchSearch& search) {
  const std::uint8_t method = params.format & kMethodMask;
  if (method > kType3) return 0;
  if (!validRequest(params, search)) return 0;
  switch (method) {
    case kType0:
      return compressType0(params);
    case kType1:
      return compressType1(params);
    case kType2:
      return compressType2(params, search);
    default:
      return compressType3(params, search, notifier);
  }
}

std::size_t compressBound(std::int32_t width, std::int32_t height, std::uint8_t format) {
  if (width < 0 || height < 0) return 0;
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Every unit a literal, with one count byte per longest literal run, plus the pad byte; a match
  // codes at least three units in at most two bytes, so it never makes a record longer.
  switch (format & kMethodMask) {
    case kType0:
      return kShortHeaderSize + n;
    case kType1:
      return kShortHeaderSize + n + ceilDiv(n, kType1MaxLiteral) + 1 + 1;
    case kType2:
      return kShortHeaderSize + n + ceilDiv(n, kType2MaxLiteral) + 1;
    case kType3:
      return kType3HeaderSize + type3Unit(format) * n + (n > 0 ? ceilDiv(n - 1, kType3MaxLiteral) : 0) + 1;
    default:
      return 0;
  }
}

}  // namespace vurovaz

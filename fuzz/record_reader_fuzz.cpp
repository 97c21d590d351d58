// The image record reader over arbitrary bytes. A record that reads back is compressed again with
// its own format, and that record must read back to the same pixels; a small picture gives the
// same record with the reference search and with the fast search of every vector level.
#include <vector>

#include "base/vector_level.h"
#include "fuzz_support.h"
#include "imaging/compress.h"
#include "imaging/match_fast_levels.h"
#include "imaging/match_reference.h"
#include "imaging/record_format.h"
#include "imaging/record_reader.h"

namespace {

using namespace vurovaz;

// Larger pictures are read but not compressed again: the reference search is slow on purpose.
constexpr std::size_t kMaxRoundTripUnits = 16384;
constexpr std::size_t kMaxReferenceUnits = 4096;  // compressed with the reference search too

class CountingNotifier final : public CompressNotifier {
 public:
  void warn(std::string_view, std::string_view) override { ++warnings; }
  int warnings = 0;
};

void roundTrip(ByteSpan record, const DecodedPicture& decoded) {
  CompressParams params;
  params.source = decoded.pixels;
  params.width = decoded.method == record_format::kType3 ? decoded.width : decoded.widthBytes;
  params.height = decoded.height;
  params.format = decoded.format;
  if (decoded.method == record_format::kType3) {
    params.extraValue = 2 * record[record_format::kType3ExtraValueByte];
    params.extraByte = record[record_format::kType3ExtraByte];
  }
  std::vector<std::uint8_t> dest(compressBound(params.width, params.height, params.format));
  params.dest = dest;
  CountingNotifier notifier;
  const std::uint32_t length = VGLPalmImageCompress(params, &notifier);
  if (notifier.warnings != 0) return;  // over 64K: the record is cut, as the handheld expects
  fuzz::check(length <= dest.size(), "record within its bound");
  DecodedPicture again;
  fuzz::check(readImageRecord(ByteSpan(dest).first(length), again) == RecordError::none,
              "a compressed record reads back");
  fuzz::check(again.pixels == decoded.pixels && again.widthBytes == decoded.widthBytes &&
                  again.height == decoded.height,
              "the same pixels after a round trip");
  if (decoded.pixels.size() / decoded.unit > kMaxReferenceUnits) return;
  const std::vector<std::uint8_t> written(dest.begin(), dest.begin() + length);
  const auto recordWith = [&](const MatchSearch& search) {
    std::vector<std::uint8_t> out(dest.size());
    CompressParams other = params;
    other.dest = out;
    out.resize(VGLPalmImageCompress(other, nullptr, search));
    return out;
  };
  fuzz::check(recordWith(kReferenceSearch) == written, "the fast search writes the reference's record");
  for (const VectorLevel level : {VectorLevel::sse2, VectorLevel::avx2, VectorLevel::avx512}) {
    if (const auto search = fastSearchAt(level))
      fuzz::check(recordWith(*search) == written, "every vector level writes the same record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteSpan record(data, size);
  DecodedPicture decoded;
  const RecordError error = readImageRecord(record, decoded);
  fuzz::check(!recordErrorText(error).empty(), "every error has its text");
  fuzz::check(decoded.pixels.size() <= kDefaultMaxPictureBytes, "output within the maximum");
  if (error != RecordError::none) return 0;
  const std::size_t expected = std::size_t(decoded.widthBytes) * std::size_t(decoded.height);
  if (decoded.method != record_format::kType1)
    fuzz::check(decoded.pixels.size() == expected, "a whole picture");
  // Type1 records carry no size of their own; only those that fill their header's picture round trip.
  if (decoded.pixels.size() == expected && decoded.pixels.size() / decoded.unit <= kMaxRoundTripUnits)
    roundTrip(record, decoded);
  return 0;
}

// Micro benchmarks of the picture operations, each with the size it produced next to its time.
// Run: vurovaz_bench_micro [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
// (the "min" row is the best of the repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "image/canvas.h"
#include "image/picture_data.h"
#include "imaging/compress.h"
#include "imaging/match_fast.h"
#include "imaging/match_fast_levels.h"
#include "imaging/match_reference.h"
#include "imaging/pixels.h"
#include "imaging/resample.h"
#include "imaging/resample_fast.h"

namespace vurovaz::bench {
namespace {

// Needs at least one value, since the result of min_element is dereferenced.
double best(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Returns the pointer it was given, so a registration can be wrapped without a variable of its
// own.
benchmark::internal::Benchmark* withMin(benchmark::internal::Benchmark* b) {
  return b->ComputeStatistics("min", best)->Unit(benchmark::kMillisecond);
}

using ResampleFunction = int (*)(ResampleParams&);

void resampleStage(benchmark::State& state, const BenchPictures& pictures, float scale,
                   ResampleFunction resample) {
  // Allocated before the loop, so that the timing covers the resampling and not the allocation.
  std::vector<std::uint8_t> dest(pictures.stage.size());
  ResampleParams params;
  for (auto _ : state) {
    // The resampler writes its output size into params, so every iteration starts from a fresh
    // set. The variable itself lives outside the loop because the counter below reads outWidth and
    // outHeight from the last iteration.
    params = {};
    params.source = pictures.stage;
    params.channels = 3;
    params.sourceWidth = params.regionWidth = kStageWidth;
    params.sourceHeight = params.regionHeight = kStageHeight;
    params.dest = dest;
    params.scaleX = params.scaleY = scale;
    (void)resample(params);
    benchmark::DoNotOptimize(dest.data());
  }
  // Throughput counts source bytes, 800 x 600 x 3 = 1,440,000 an iteration, whatever the scale, so
  // the rates of different scales compare on equal input.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pictures.stage.size()));
  state.counters["out_bytes"] = double(params.outWidth) * params.outHeight * 3;
}

void convertScaled(benchmark::State& state, const BenchPictures& pictures, std::uint8_t method) {
  std::vector<std::uint8_t> dest(pictures.scaledCharacter.size());
  PixelParams params;
  for (auto _ : state) {
    params = {};
    params.source = pictures.scaledCharacter;
    params.alpha = pictures.scaledAlpha;
    params.dest = dest;
    params.width = 320;
    params.height = 240;
    params.method = method;
    // Dithering is off for the 16-bit method and on for the other two; convertRows uses the same
    // choice and the same threshold, which keeps the two benchmarks comparable.
    params.dither = method == kMethodColour16 ? 0 : 1;
    params.threshold = 248;
    (void)convertPixels(params);
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 320 * 240);
  // The width is read back from params after the last conversion instead of repeating the 320 set
  // above, so a change made by convertPixels would show here. With the width still 320, colour16
  // gives 320 x 2 x 240 = 153,600 bytes.
  state.counters["out_bytes"] = double(params.width) * (method == kMethodColour16 ? 2 : 1) * 240;
}

// The scaled character's rows as the scaler hands them to the conversion, four bytes a pixel,
// converted on the loops of one vector level.
void convertRows(benchmark::State& state, const BenchPictures& pictures, std::uint8_t method,
                 VectorLevel level) {
  constexpr std::size_t kWidth = 320, kHeight = 240;
  // Interleaves the two planes before timing starts: pixel i takes colour bytes 3i to 3i + 2 and
  // then alpha byte i, so pixel 2 is made of colour bytes 6 to 8 and alpha byte 2.
  std::vector<std::uint8_t> bgra;
  for (std::size_t i = 0; i < kWidth * kHeight; ++i) {
    bgra.insert(bgra.end(), pictures.scaledCharacter.begin() + std::ptrdiff_t(3 * i),
                pictures.scaledCharacter.begin() + std::ptrdiff_t(3 * i + 3));
    bgra.push_back(pictures.scaledAlpha[i]);
  }
  const std::size_t rowBytes = convertedRowBytes(method, kWidth);
  std::vector<std::uint8_t> dest(rowBytes * kHeight);
  const PixelFormat format{method, std::uint8_t(method == kMethodColour16 ? 0 : 1), 248};
  for (auto _ : state) {
    for (std::size_t row = 0; row < kHeight; ++row) {
      // Source rows are 4 x 320 = 1,280 bytes apart, so row 2 starts at byte 2,560, while the
      // output rows follow each other at the converted row length, which depends on the method.
      // The row number is passed along because the function sees only one row at a time.
      convertBgraRow(format, std::span(bgra).subspan(row * 4 * kWidth, 4 * kWidth), row,
                     std::span(dest).subspan(row * rowBytes, rowBytes), level);
    }
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kWidth * kHeight));
}

// One iteration compresses every picture of the set; the counters give the records' mean size.
void compressSet(benchmark::State& state, const std::vector<ConvertedPicture>& set,
                 const MatchSearch& search) {
  // One buffer serves all the pictures: each record overwrites the previous one, and only its size
  // is kept.
  std::vector<std::uint8_t> dest(kRecordBufferBytes);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Starting from zero in each iteration leaves the total of a single pass after the loop, so
    // record_bytes does not grow with the iteration count.
    bytes = 0;
    for (const ConvertedPicture& picture : set) {
      CompressParams params;
      params.source = picture.plane;
      params.dest = dest;
      params.width = picture.width;
      params.height = picture.height;
      params.format = picture.format;
      bytes += VGLPalmImageCompress(params, nullptr, search);
    }
    benchmark::DoNotOptimize(dest.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(set.size()));
  state.counters["pictures"] = double(set.size());
  state.counters["record_bytes"] = double(bytes) / double(set.size());
}

void inflateBlock(benchmark::State& state, const BenchPictures& pictures) {
  PictureBuffers buffers;
  InflateResult result;
  for (auto _ : state) {
    // A new source for each iteration starts reading at the block's first byte again; the read
    // buffer and the canvas are reused, so their allocation stays out of the timing.
    MemoryByteSource source(pictures.backgroundBlock);
    result = inflateDataBlock(source, buffers.readBuffer(), buffers.canvas().pixels);
    benchmark::DoNotOptimize(buffers.canvas().pixels.data());
  }
  // Tested once after the loop: every iteration inflates the same bytes, and the last result
  // stands for them.
  if (result.status != PictureStatus::ok) state.SkipWithError("the data block does not inflate");
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(result.inflatedBytes));
  state.counters["stream_bytes"] = double(pictures.backgroundBlock.size());
  state.counters["inflated_bytes"] = double(result.inflatedBytes);
}

// The fast inflater first (as a conversion does) or zlib alone, over the background's block.
void inflatePictureBlock(benchmark::State& state, const BenchPictures& pictures, InflateRoute route) {
  PictureBuffers buffers;
  PictureResult result;
  CatalogEntry entry;  // no rectangle: the stream alone counts
  // The source holds nothing but the block, so the block ends at the source's size.
  const auto blockEnd = std::uint32_t(pictures.backgroundBlock.size());
  for (auto _ : state) {
    MemoryByteSource source(pictures.backgroundBlock);
    result = inflatePicture(source, entry, buffers, route, blockEnd);
    benchmark::DoNotOptimize(buffers.canvas().pixels.data());
  }
  if (result.status != PictureStatus::ok) state.SkipWithError("the data block does not inflate");
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buffers.canvas().pixelBytes));
}

// Placing, scaling and converting one inflated picture, as encodePicture does before compressing.
void stagePicture(benchmark::State& state, const BenchPictures::Inflated& picture, ModeCode mode) {
  PictureBuffers buffers;
  Canvas& canvas = buffers.canvas();
  // The pixels are copied in once, outside the timing. Later iterations read the same buffer, so
  // this relies on the placing and converting steps leaving canvas.pixels as it is. The picture
  // must fit into that buffer.
  std::copy(picture.pixels.begin(), picture.pixels.end(), canvas.pixels.begin());
  for (auto _ : state) {
    // Set again in every iteration, so that each placement starts from the full byte count of the
    // picture.
    canvas.pixelBytes = picture.pixels.size();
    (void)placeOnCanvas(canvas, picture.entry);
    scaleAndConvert(canvas, mode);
    benchmark::DoNotOptimize(canvas.stage.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}

void registerAll(const BenchPictures& pictures) {
  struct Scale {
    const char* name;
    float value;
  };
  for (const Scale scale : {Scale{"0.2", 0.2f}, Scale{"0.4", 0.4f}}) {
    withMin(benchmark::RegisterBenchmark(
        ("resampleArea/800x600x3/" + std::string(scale.name) + "/general").c_str(), resampleStage, pictures,
        scale.value, &resampleAreaGeneral));
    // The cast names the exact signature wanted, as a template parameter cannot be deduced from a
    // function name that has several overloads.
    withMin(benchmark::RegisterBenchmark(
        ("resampleArea/800x600x3/" + std::string(scale.name) + "/fast").c_str(), resampleStage, pictures,
        scale.value, static_cast<ResampleFunction>(&resampleArea)));
  }
  struct Method {
    const char* name;
    std::uint8_t value;
  };
  for (const Method method : {Method{"grey4", kMethodGrey4}, Method{"colour8", kMethodColour8},
                              Method{"colour16", kMethodColour16}}) {
    withMin(benchmark::RegisterBenchmark(("convertPixels/320x240/" + std::string(method.name)).c_str(),
                                         convertScaled, pictures, method.value));
    for (const VectorLevel level : {VectorLevel::sse2, VectorLevel::avx2, VectorLevel::avx512}) {
      // Levels above the processor's own are left out, since their instructions could not run. The
      // test relies on the enumerators rising from sse2 to avx512: on an avx2 machine the first
      // two are registered and avx512 is skipped.
      if (level > vectorLevel()) continue;
      const std::string name =
          "convertBgraRow/320x240/" + std::string(method.name) + "/" + std::string(vectorLevelName(level));
      withMin(benchmark::RegisterBenchmark(name.c_str(), convertRows, pictures, method.value, level));
    }
  }
  // The reference search, then the fast one of every vector level this processor runs.
  struct Search {
    std::string name;
    MatchSearch search;
  };
  std::vector<Search> searches{{"reference", kReferenceSearch}};
  for (const VectorLevel level : {VectorLevel::sse2, VectorLevel::avx2, VectorLevel::avx512}) {
    // An empty result means there is no fast search for that level, and the level then gets no
    // benchmark.
    if (const auto search = fastSearchAt(level))
      searches.push_back({"fast-" + std::string(vectorLevelName(level)), *search});
  }
  // The index ties each mode to its picture set: converted[m] was filled in the order of
  // kBenchModes, so changing that order on one side only would label the results with the wrong
  // mode. Each mode runs with every search in the list, up to 5 x 4 = 20 benchmarks.
  for (std::size_t m = 0; m < std::size(kBenchModes); ++m) {
    for (const Search& search : searches) {
      const std::string name = std::string("Type3/") + benchModeName(kBenchModes[m]) + "/" + search.name;
      withMin(benchmark::RegisterBenchmark(name.c_str(), compressSet, pictures.converted[m], search.search));
    }
  }
  withMin(benchmark::RegisterBenchmark("inflateDataBlock/800x600", inflateBlock, pictures));
  // Both routes get the same block, so the difference between their times comes from the route
  // alone.
  withMin(benchmark::RegisterBenchmark("inflatePicture/800x600/fastFirst", inflatePictureBlock, pictures,
                                       InflateRoute::fastFirst));
  withMin(benchmark::RegisterBenchmark("inflatePicture/800x600/zlibOnly", inflatePictureBlock, pictures,
                                       InflateRoute::zlibOnly));
  // Two pictures for each of the five modes, ten benchmarks: the background covers the whole
  // stage, the character only part of it and with alpha.
  for (const ModeCode mode : kBenchModes) {
    const std::string suffix = std::string("/") + benchModeName(mode);
    withMin(benchmark::RegisterBenchmark(("placeScaleConvert/background" + suffix).c_str(), stagePicture,
                                         pictures.background, mode));
    withMin(benchmark::RegisterBenchmark(("placeScaleConvert/character" + suffix).c_str(), stagePicture,
                                         pictures.character, mode));
  }
}

}  // namespace
}  // namespace vurovaz::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken the library's own flags out of argv, so whatever is left is
  // unknown and ends the program before the costly picture preparation.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const vurovaz::bench::BenchPictures pictures = vurovaz::bench::makeBenchPictures();
  // Registration has to come before the run, which only sees benchmarks already registered.
  vurovaz::bench::registerAll(pictures);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

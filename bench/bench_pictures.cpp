/*
 * Builds the input sets for the micro benchmarks from the sample game's pictures. One canvas is
 * shared throughout: a picture is copied in, placed on the four-byte stage, then split into planes
 * or scaled and converted in place. Each result has to be copied out before the next picture goes
 * in, as the next placement reuses the same buffers. The raw pixels and the archive block bypass
 * the canvas and come straight from the sample pictures.
 */
#include "bench_pictures.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "gamewriter/image_archive_writer.h"
#include "gamewriter/sample_game.h"
#include "image/canvas.h"
#include "image/catalog.h"
#include "image/picture_data.h"
#include "imaging/record_format.h"
#include "imaging/resample.h"

namespace vurovaz::bench {
namespace {

CatalogEntry entryOf(const gamewriter::SamplePicture& picture) {
  CatalogEntry entry;
  std::memcpy(entry.archive, picture.archive.data(),
              std::min(picture.archive.size(), sizeof entry.archive - 1));
  entry.hasAlpha = picture.hasAlpha;
  entry.left = std::int16_t(picture.stored.left);
  entry.top = std::int16_t(picture.stored.top);
  entry.right = std::int16_t(picture.stored.right);
  entry.bottom = std::int16_t(picture.stored.bottom);
  return entry;
}

// Puts the picture's pixels into the canvas as the inflater would and places it on the stage.
void place(PictureBuffers& buffers, const gamewriter::SamplePicture& picture) {
  Canvas& canvas = buffers.canvas();
  const auto& pixels = picture.stored.pixels;
  // The copy is clamped to the canvas buffer, and pixelBytes is set to the clamped count before
  // the placement runs.
  canvas.pixelBytes = std::min(pixels.size(), canvas.pixels.size());
  std::memcpy(canvas.pixels.data(), pixels.data(), canvas.pixelBytes);
  (void)placeOnCanvas(canvas, entryOf(picture));
}

std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Samples first to first + count - 1 of every pixel of the placed stage, as a plane of their own.
std::vector<std::uint8_t> channelsOf(std::span<const std::uint8_t> placed, std::size_t first,
                                     std::size_t count) {
  std::vector<std::uint8_t> out;
  // Four input bytes make one pixel, so an 800 x 600 stage of 1,920,000 bytes gives 1,440,000 for
  // three channels and 480,000 for one.
  out.reserve(placed.size() / 4 * count);
  for (std::size_t i = 0; i < placed.size(); i += 4)
    out.insert(out.end(), &placed[i + first], &placed[i + first + count]);
  return out;
}

// The 320 x 240 plane the wide modes convert.
std::vector<std::uint8_t> scaledBy04(std::span<const std::uint8_t> stage, std::uint8_t channels) {
  std::vector<std::uint8_t> out(stage.size());
  ResampleParams params;
  params.source = stage;
  params.channels = channels;
  params.sourceWidth = params.regionWidth = kStageWidth;
  params.sourceHeight = params.regionHeight = kStageHeight;
  params.dest = out;
  params.scaleX = params.scaleY = 0.4f;
  (void)resampleArea(params);
  // The buffer starts at the source's size and is cut to the size the resampler reports: 320 x 240
  // x 3 = 230,400 bytes for colour.
  out.resize(std::size_t(params.outWidth) * params.outHeight * channels);
  return out;
}

}  // namespace

const char* benchModeName(ModeCode mode) { return modeName(mode).data(); }

BenchPictures makeBenchPictures() {
  const gamewriter::SampleGame game = gamewriter::sampleGame();
  BenchPictures out;
  PictureBuffers buffers;
  Canvas& canvas = buffers.canvas();

  const auto background = std::find_if(game.pictures.begin(), game.pictures.end(),
                                       [](const auto& p) { return p.archive == "Back_c"; });
  const auto character = std::find_if(game.pictures.begin(), game.pictures.end(),
                                      [](const auto& p) { return p.archive == "Chr_c"; });
  out.background = {background->stored.pixels, entryOf(*background)};
  out.character = {character->stored.pixels, entryOf(*character)};
  place(buffers, *background);
  out.stage = channelsOf(placedStage(canvas), 0, 3);
  const gamewriter::ImageArchive archive = gamewriter::imageArchive(std::span(&background->stored, 1));
  // The archive holds this single picture, so everything from its data offset to the end is its
  // block.
  out.backgroundBlock = copyOf(std::span(archive.bytes).subspan(archive.dataOffsets[0]));

  place(buffers, *character);
  out.scaledCharacter = scaledBy04(channelsOf(placedStage(canvas), 0, 3), 3);
  out.scaledAlpha = scaledBy04(channelsOf(placedStage(canvas), 3, 1), 1);

  for (const ModeCode mode : kBenchModes) {
    std::vector<ConvertedPicture>& pictures = out.converted.emplace_back();
    for (const auto& picture : game.pictures) {
      if (!picture.catalogued) continue;
      // The picture is placed afresh for every mode, because scaleAndConvert leaves its converted
      // rows in the same stage buffer.
      place(buffers, picture);
      scaleAndConvert(canvas, mode);
      pictures.push_back(
          {copyOf(canvas.stage), canvas.width, canvas.height, record_format::recordFormatFor(mode)});
    }
  }
  return out;
}

}  // namespace vurovaz::bench

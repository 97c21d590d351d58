// Writes the seed corpora of the fuzz targets into OUTDIR/<target>/, made at build time with the
// game-file writers and the converter itself, so no binary seed is checked in. Seeds stay small:
// libFuzzer mutates small inputs faster, and the sample game's large pictures add nothing that a
// small picture on the same path does not show.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_catalog.h"
#include "fuzz_support.h"
#include "gamewriter/image_archive_writer.h"
#include "gamewriter/sample_game.h"
#include "gamewriter/scenario_archive_writer.h"
#include "image/catalog.h"
#include "image/picture_data.h"
#include "imaging/compress.h"
#include "imaging/pixels.h"
#include "pdb/byte_sink.h"
#include "pdb/palm_database.h"
#include "pdb/pdb_format.h"
#include "scenario/picture_lookup.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "scenario/translator.h"

namespace {

using namespace vurovaz;
using namespace vurovaz::gamewriter;
namespace fs = std::filesystem;

class SeedWriter {
 public:
  explicit SeedWriter(fs::path root) : root_(std::move(root)) {}
  void write(const std::string& target, const std::string& name, ByteSpan bytes) {
    const fs::path folder = root_ / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
      ok = false;
    }
  }
  bool ok = true;

 private:
  fs::path root_;
};

std::uint8_t lo(std::int32_t v) { return static_cast<std::uint8_t>(v); }
std::uint8_t hi(std::int32_t v) { return static_cast<std::uint8_t>(v >> 8); }

std::vector<ImageArchivePicture> storedPictures(const SampleGame& game, const char* archive) {
  std::vector<ImageArchivePicture> pictures;
  for (const auto& p : game.pictures)
    if (p.archive == archive) pictures.push_back(p.stored);
  return pictures;
}

// The sample archives' indexes for each kind, a full catalog, and index damage.
void catalogSeeds(SeedWriter& seeds, const SampleGame& game) {
  for (std::uint8_t a = 0; a < 4; ++a) {
    const ImageArchive archive = imageArchive(storedPictures(game, kSampleArchives[a]));
    const ByteSpan index = ByteSpan(archive.bytes).first(archive.indexBytes);
    seeds.write("catalog", std::string(kSampleArchives[a]) + "_index", fuzz::withOptions(index, {a, 0}));
    if (a == 2) seeds.write("catalog", "Chr_c_full_after_3", fuzz::withOptions(index, {a, 3}));
  }
  ImageArchivePicture odd;
  odd.firstName = "\x82P";  // １
  odd.secondName = "a";
  odd.firstLength = 0x7FFFFFFF;
  const ImageArchive longName = imageArchive(std::span(&odd, 1), {.count = 1000, .fileBytes = std::nullopt});
  seeds.write("catalog", "name_length_max_count_1000", fuzz::withOptions(longName.bytes, {0, 0}));
}

// Small pictures in every mode: data blocks as an archive holds them and raw pixels to be wrapped,
// on the stage, across its edges and larger than the data.
void pictureSeeds(SeedWriter& seeds, const SampleGame& game) {
  struct Case {
    const char* name;
    std::int32_t left, top, right, bottom;
    std::uint8_t flags;  // bit 0 raw pixels, bit 1 hasAlpha
  };
  const Case cases[] = {
      {"block_on_stage", 100, 80, 140, 110, 0},        {"block_left_top_cut", -20, -10, 20, 20, 2},
      {"raw_right_bottom_cut", 780, 590, 820, 610, 1}, {"raw_alpha", 300, 200, 340, 230, 3},
      {"block_larger_than_data", 0, 0, 80, 60, 0},
  };
  const std::vector<std::uint8_t> pixels = testPattern(40, 30, 7);
  for (std::uint8_t mode = 0; mode < 5; ++mode) {
    for (const Case& c : cases) {
      std::vector<std::uint8_t> body = pixels;
      if ((c.flags & 1) == 0) {
        ImageArchivePicture p;
        p.pixels = pixels;
        const ImageArchive archive = imageArchive(std::span(&p, 1));
        body.assign(archive.bytes.begin() + archive.dataOffsets[0], archive.bytes.end());
      }
      const auto seed = fuzz::withOptions(body, {mode, c.flags, lo(c.left), hi(c.left), lo(c.top), hi(c.top),
                                                 lo(c.right), hi(c.right), lo(c.bottom), hi(c.bottom)});
      seeds.write("picture", std::string(c.name) + "_mode" + std::to_string(mode), seed);
    }
  }
  // The sample game's icon, as its archive stores it.
  const ImageArchive system = imageArchive(storedPictures(game, "sys_c"));
  const ImageArchivePicture icon = storedPictures(game, "sys_c").front();
  const ByteSpan block =
      ByteSpan(system.bytes).subspan(system.dataOffsets[0], system.dataOffsets[1] - system.dataOffsets[0]);
  seeds.write("picture", "sample_icon",
              fuzz::withOptions(block, {1, 2, lo(icon.left), hi(icon.left), lo(icon.top), hi(icon.top),
                                        lo(icon.right), hi(icon.right), lo(icon.bottom), hi(icon.bottom)}));
}

// The sample scenario as an archive file and as inflated data, and a damaged index.
void scenarioSeeds(SeedWriter& seeds, const SampleGame& game) {
  seeds.write("scenario", "sample_archive", fuzz::withOptions(scenarioArchive(game.scripts), {0}));
  const ScenarioDataLayout layout = layoutScripts(game.scripts);
  seeds.write("scenario", "sample_data", fuzz::withOptions(scenarioData(layout), {1}));
  ScenarioDataLayout reversed = layout;
  std::reverse(reversed.rows.begin(), reversed.rows.end());
  reversed.rows.push_back({7, 0});  // an id sharing the first script's offset
  seeds.write("scenario", "rows_reversed_shared_offset", fuzz::withOptions(scenarioData(reversed), {1}));
}

ScriptTable sampleTable(const SampleGame& game) {
  ScriptTable table;
  for (const auto& s : game.scripts) table.entries.push_back({s.id, 0, std::int32_t(s.source.size())});
  table.entries.push_back(ScriptEntry{});
  return table;
}

// Every sample script, whole and in a small area; translated, they are the byte-code seeds.
std::vector<std::vector<std::uint8_t>> translateSeeds(SeedWriter& seeds, const SampleGame& game) {
  const ImageCatalog catalog = fuzz::smallCatalog();
  const ScriptTable table = sampleTable(game);
  const ShowMessage ignore = [](std::string_view) {};
  const PictureLookup lookup = [&](const PictureName& name) { return lookupPicture(catalog, name, ignore); };
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::uint8_t> output(script::kOutputAreaBytes);
  for (const auto& s : game.scripts) {
    const std::string id = std::to_string(s.id);
    seeds.write("translate", "script" + id, fuzz::withOptions(s.source, {0, 0, 0}));
    seeds.write("translate", "script" + id + "_area64", fuzz::withOptions(s.source, {32, 0, 0}));
    seeds.write("roundtrip", "script" + id, fuzz::withOptions(s.source, {0, 0}));
    const TranslateResult result = translateScript(s.source, s.source.size(), table, lookup, output);
    records.emplace_back(output.begin(), output.begin() + std::ptrdiff_t(result.length));
  }
  return records;
}

// Records of every method and depth from a small converted picture.
void recordSeeds(SeedWriter& seeds) {
  const std::vector<std::uint8_t> bgra = testPattern(24, 10, 3);
  std::vector<std::uint8_t> rgb, alpha;
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    rgb.insert(rgb.end(), bgra.begin() + std::ptrdiff_t(i), bgra.begin() + std::ptrdiff_t(i + 3));
    alpha.push_back(bgra[i + 3]);
  }
  for (std::uint8_t depth : {0x00, 0x10, 0x20, 0x80}) {
    std::vector<std::uint8_t> converted(rgb.size() + 64, 0);
    PixelParams pixels;
    pixels.source = rgb;
    pixels.alpha = alpha;
    pixels.dest = converted;
    pixels.width = 24;
    pixels.height = 10;
    pixels.method = (depth & 0x70) == 0x00   ? kMethodGrey4
                    : (depth & 0x70) == 0x10 ? kMethodColour8
                                             : kMethodColour16;
    pixels.dither = 1;
    pixels.threshold = 248;
    (void)convertPixels(pixels);
    for (std::uint8_t method = 0; method < 4; ++method) {
      CompressParams params;
      params.format = static_cast<std::uint8_t>(depth | method);
      // Rows as the conversion reports them; the short-header methods count 16-bit pixels in bytes.
      params.width = pixels.width * (method != 3 && (depth & 0x70) == 0x20 ? 2 : 1);
      params.height = 10;
      params.source = converted;
      std::vector<std::uint8_t> record(compressBound(params.width, params.height, params.format));
      params.dest = record;
      record.resize(VGLPalmImageCompress(params, nullptr));
      char name[32];
      std::snprintf(name, sizeof name, "format_%02x", params.format);
      seeds.write("record_reader", name, record);
    }
  }
}

std::vector<std::uint8_t> serialized(PalmDatabase& database) {
  VectorSink sink;
  fuzz::check(database.serialize(sink), "seed database serialises");
  return sink.bytes();
}

// A small database with odd and empty records, and the sample scenario database.
void databaseSeeds(SeedWriter& seeds, const std::vector<std::vector<std::uint8_t>>& scripts) {
  PalmDatabasePtr small = makeDatabase();
  (void)small->setHeader("PalmQuillmer2 image file", "aIMG", "pQLR");
  small->nextUniqueId = pdb::kFirstRecordUniqueId;
  const std::uint8_t abc[] = {0x41, 0x42, 0x43};
  (void)small->appendRecord(abc);
  (void)small->appendRecord({});
  (void)small->appendRecord(ByteSpan(abc).first(1));
  seeds.write("pdb_reader", "three_records", serialized(*small));

  PalmDatabasePtr scenario = makeDatabase();
  (void)scenario->setHeader("PalmQuillmer2 scenario file", "aSCN", "pQLR");
  scenario->nextUniqueId = pdb::kFirstRecordUniqueId;
  for (const auto& record : scripts) (void)scenario->appendRecord(record);
  scenario->nextUniqueId = pdb::kDecodeTableUniqueId;
  std::vector<std::uint8_t> table(kDecodeTableBytes);
  (void)scenario->appendRecord(ByteSpan(table).first(buildDecodeTable(table)));
  const std::vector<std::uint8_t> file = serialized(*scenario);
  seeds.write("pdb_reader", "scenario_database", file);
  seeds.write("bytecode", "scenario_database", file);
  for (std::size_t i = 0; i < scripts.size(); ++i)
    seeds.write("bytecode", "record" + std::to_string(i), scripts[i]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
    return 2;
  }
  SeedWriter seeds{fs::path(argv[1])};
  const SampleGame game = sampleGame();
  catalogSeeds(seeds, game);
  pictureSeeds(seeds, game);
  scenarioSeeds(seeds, game);
  const auto records = translateSeeds(seeds, game);
  recordSeeds(seeds);
  databaseSeeds(seeds, records);
  return seeds.ok ? 0 : 1;
}

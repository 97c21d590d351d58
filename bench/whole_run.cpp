// The whole conversion of a reference-scale game, mode by mode and with several worker counts,
// next to three floors: the time one thread needs to inflate every picture stream of the same
// archive files with zlib and with libdeflate (the archives already in memory), and the time
// to read every archive once from the page cache. Every conversion runs in a child process of
// its own, so the peak resident memory it reports is that of one conversion, not of the game
// generator.
//
//   vurovaz_bench_run [--game DIR] [--out DIR] [--jobs 1,2,4,0] [--modes 0x00,0x90]
//                     [--repeat N] [--pictures N] [--scripts N] [--art flat|painted]
//
// The game is made once into DIR (default bench-game, or bench-game-painted for painted art, in
// the current folder) and reused while its marker file names the same counts and art. Flat art
// deflates about 40:1 and inflates far faster than real artwork; painted art lays texture over
// the same scenes so its streams deflate and inflate like painted game art.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#if VUROVAZ_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "gamewriter/sample_game.h"
#include "image/catalog.h"
#include "image/convert_images.h"
#include "jobapi/job_context.h"
#include "jobapi/panel.h"
#include "jobapi/settings.h"
#include "scenario/convert_scenario.h"

namespace vurovaz::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDataBlockSkip = 32;       // bytes before a block's zlib stream
constexpr std::size_t kPictureBytes = 0x400000;  // the converter's inflated-picture buffer
constexpr const char* kMarkerFile = "bench-game.txt";

struct Options {
  fs::path game;  // bench-game, or bench-game-painted for painted art, when not given
  fs::path out = fs::temp_directory_path() / "vurovaz-bench-out";
  std::vector<unsigned> jobs = {1, 2, 4, 0};
  std::vector<ModeCode> modes = {0x00, 0x10, 0x20, 0x80, 0x90};
  int repeat = 1;
  int pictures = 1000;
  int scripts = 800;
  gamewriter::SampleArt art = gamewriter::SampleArt::flat;
  std::optional<std::pair<ModeCode, unsigned>> child;  // run one conversion and report it
};

[[nodiscard]] double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[nodiscard]] unsigned processors() { return std::max(1u, std::thread::hardware_concurrency()); }

// Shows nothing; failures go to stderr and are counted, so a broken run does not pass as fast.
class SilentPanel final : public ConverterPanel {
 public:
  void setStatusText(std::string_view) override {}
  void showMessage(std::string_view text) override {
    ++messages;
    std::fprintf(stderr, "message: %.*s\n", int(text.size()), text.data());
  }
  void showProgress(int, std::string_view) override {}
  void showWarning(std::string_view, std::string_view) override { ++warnings; }
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}

  int messages = 0;
  int warnings = 0;
};

[[nodiscard]] std::string folderText(const fs::path& folder) {
  std::string text = fs::absolute(folder).string();
  addTrailingSeparator(text);
  return text;
}

[[nodiscard]] std::string markerText(const Options& options) {
  return "pictures " + std::to_string(options.pictures) + " scripts " + std::to_string(options.scripts) +
         (options.art == gamewriter::SampleArt::painted ? " art painted" : "") + " generator " +
         std::to_string(gamewriter::kSampleGameRevision) + "\n";
}

// Makes the sample game unless the folder already holds one of the same size.
[[nodiscard]] bool ensureGame(const Options& options) {
  const fs::path marker = options.game / kMarkerFile;
  std::ifstream in(marker);
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (held == markerText(options)) return true;
  std::printf("Making the sample game (%d pictures, %d scripts, %s art) in %s ...\n", options.pictures,
              options.scripts, options.art == gamewriter::SampleArt::painted ? "painted" : "flat",
              options.game.string().c_str());
  std::fflush(stdout);
  const auto start = Clock::now();
  if (!gamewriter::writeSampleGame(options.game, {options.pictures, options.scripts, options.art}))
    return false;
  std::ofstream(marker) << markerText(options);
  std::printf("  made in %.1f s\n", secondsSince(start));
  return true;
}

struct Floor {
  double seconds = 0;
  std::size_t pictures = 0;
  std::size_t streamBytes = 0;    // deflated, from the archives
  std::size_t inflatedBytes = 0;  // what they inflate to
};

struct Floors {
  Floor zlib;
  std::optional<double> libdeflateSeconds;  // absent in a build without libdeflate
  double readSeconds = 0;                   // every archive read once, from the page cache
  std::size_t archiveBytes = 0;
};

[[nodiscard]] std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Inflates one stream completely into out; false when zlib reports anything but its end.
[[nodiscard]] bool inflateStream(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& out,
                                 std::size_t& inflated, std::size_t& used) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_NO_FLUSH);
  inflated = out.size() - z.avail_out;
  used = stream.size() - z.avail_in;
  return inflateEnd(&z) == Z_OK && status == Z_STREAM_END;
}

// Every catalogued picture's stream: where it starts in its archive's bytes.
struct Stream {
  std::size_t archive = 0;
  std::size_t at = 0;
};

// The best of `repeat` rounds of pass, which returns false when a stream does not inflate.
template <typename Pass>
[[nodiscard]] std::optional<double> bestOf(int repeat, Pass pass) {
  std::optional<double> best;
  for (int round = 0; round < repeat; ++round) {
    const auto start = Clock::now();
    if (!pass()) return std::nullopt;
    const double seconds = secondsSince(start);
    if (!best || seconds < *best) best = seconds;
  }
  return best;
}

// Reads every archive file once through read(2) into one buffer, as a conversion that only
// had to fetch its input would; the files are in the page cache after the first round.
[[nodiscard]] bool readArchives(const std::vector<fs::path>& paths, std::vector<std::uint8_t>& buffer) {
  for (const fs::path& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t got = 0;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    }
    ::close(fd);
    if (got < 0) return false;
  }
  return true;
}

// The three floors over every catalogued picture, each the best of options.repeat rounds.
[[nodiscard]] std::optional<Floors> measureFloors(const Options& options) {
  JobSettings settings;
  settings.gameFolder = folderText(options.game);
  SilentPanel panel;
  const std::atomic<int> cancel{0};
  JobContext context(settings, panel, cancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  std::vector<fs::path> paths;
  std::vector<std::vector<std::uint8_t>> archives;
  for (const char* name : gamewriter::kSampleArchives) {
    paths.emplace_back(imageArchivePath(settings.gameFolder, name));
    archives.push_back(readFile(paths.back()));
  }
  std::vector<Stream> streams;
  for (std::size_t i = 0; i < catalogCount(catalog); ++i) {
    const CatalogEntry& entry = catalog.entries[i];
    const auto* name =
        std::find_if(std::begin(gamewriter::kSampleArchives), std::end(gamewriter::kSampleArchives),
                     [&](const char* a) { return std::string_view(a) == entry.archive; });
    const auto archive = std::size_t(name - std::begin(gamewriter::kSampleArchives));
    const std::size_t at = std::size_t(entry.dataOffset) + kDataBlockSkip;
    if (archive >= archives.size() || at > archives[archive].size()) return std::nullopt;
    streams.push_back({archive, at});
  }
  const auto streamOf = [&](const Stream& s) { return std::span(archives[s.archive]).subspan(s.at); };

  Floors floors;
  std::vector<std::uint8_t> out(kPictureBytes);
  Floor counted;
  const auto zlibSeconds = bestOf(options.repeat, [&] {
    counted = {};
    for (const Stream& s : streams) {
      std::size_t inflated = 0, used = 0;
      if (!inflateStream(streamOf(s), out, inflated, used)) return false;
      ++counted.pictures;
      counted.streamBytes += used;
      counted.inflatedBytes += inflated;
    }
    return true;
  });
  if (!zlibSeconds) return std::nullopt;
  floors.zlib = counted;
  floors.zlib.seconds = *zlibSeconds;

#if VUROVAZ_WITH_LIBDEFLATE
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (decompressor == nullptr) return std::nullopt;
  floors.libdeflateSeconds = bestOf(options.repeat, [&] {
    for (const Stream& s : streams) {
      const auto stream = streamOf(s);
      std::size_t used = 0, inflated = 0;
      if (libdeflate_zlib_decompress_ex(decompressor, stream.data(), stream.size(), out.data(), out.size(),
                                        &used, &inflated) != LIBDEFLATE_SUCCESS)
        return false;
    }
    return true;
  });
  libdeflate_free_decompressor(decompressor);
  if (!floors.libdeflateSeconds) return std::nullopt;
#endif

  std::vector<std::uint8_t> buffer(kPictureBytes);
  if (!readArchives(paths, buffer)) return std::nullopt;  // into the page cache
  const auto readSeconds = bestOf(options.repeat, [&] { return readArchives(paths, buffer); });
  if (!readSeconds) return std::nullopt;
  floors.readSeconds = *readSeconds;
  for (const auto& bytes : archives) floors.archiveBytes += bytes.size();
  return floors;
}

struct RunResult {
  double catalogSeconds = 0;
  double scenarioSeconds = 0;
  double imageSeconds = 0;
  double wholeSeconds = 0;
  double cpuSeconds = 0;  // user and system time of the whole run: what a loaded machine does not hide
  std::size_t pictures = 0;
  long peakKib = 0;
  std::uintmax_t imageDatabaseBytes = 0;
  int messages = 0;
  int warnings = 0;
};

// The child: one whole run (catalog, scenario, images, as the job does it) in this process.
int runChild(const Options& options) {
  JobSettings settings;
  settings.gameFolder = folderText(options.game);
  fs::create_directories(options.out);
  settings.outputFolder = fs::absolute(options.out).string();
  settings.modeCode = options.child->first;
  settings.fileSet = kFileSetAll;
  settings.workers = options.child->second;
  SilentPanel panel;
  const std::atomic<int> cancel{0};
  JobContext context(settings, panel, cancel);

  RunResult r;
  const auto start = Clock::now();
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  r.catalogSeconds = secondsSince(start);
  const auto scenarioStart = Clock::now();
  (void)convertScenario(context, catalog, 500, 0);
  r.scenarioSeconds = secondsSince(scenarioStart);
  const auto imageStart = Clock::now();
  (void)convertImages(context, catalog, 500, 500);
  r.imageSeconds = secondsSince(imageStart);
  r.pictures = catalogCount(catalog);
  (void)freeCatalog(catalog);
  r.wholeSeconds = secondsSince(start);

  rusage usage{};
  (void)getrusage(RUSAGE_SELF, &usage);
  std::error_code error;
  const auto size = fs::file_size(fs::path(settings.outputFolder) / "qlrimg.pdb", error);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  std::printf("%.6f %.6f %.6f %.6f %.6f %zu %ld %ju %d %d\n", r.catalogSeconds, r.scenarioSeconds,
              r.imageSeconds, r.wholeSeconds, r.cpuSeconds, r.pictures, long(usage.ru_maxrss),
              std::uintmax_t(error ? 0 : size), panel.messages, panel.warnings);
  return panel.messages == 0 && !error ? 0 : 1;
}

[[nodiscard]] std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

[[nodiscard]] std::optional<RunResult> runInChild(const Options& options, ModeCode mode, unsigned jobs) {
  std::ostringstream command;
  command << quoted(fs::read_symlink("/proc/self/exe").string()) << " --child " << mode << ' ' << jobs
          << " --game " << quoted(options.game.string()) << " --out " << quoted(options.out.string());
  FILE* pipe = popen(command.str().c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  RunResult r;
  const int fields = std::fscanf(pipe, "%lf %lf %lf %lf %lf %zu %ld %ju %d %d", &r.catalogSeconds,
                                 &r.scenarioSeconds, &r.imageSeconds, &r.wholeSeconds, &r.cpuSeconds,
                                 &r.pictures, &r.peakKib, &r.imageDatabaseBytes, &r.messages, &r.warnings);
  const int status = pclose(pipe);
  if (fields != 10 || status != 0) return std::nullopt;
  return r;
}

[[nodiscard]] double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

int runParent(const Options& options) {
  if (!ensureGame(options)) {
    std::fprintf(stderr, "cannot write the sample game into %s\n", options.game.string().c_str());
    return 1;
  }
  const std::optional<Floors> floors = measureFloors(options);
  if (!floors) {
    std::fprintf(stderr, "the archives of %s do not inflate\n", options.game.string().c_str());
    return 1;
  }
  const Floor& floor = floors->zlib;
  std::printf(
      "Game: %zu pictures, %.1f MiB of picture streams inflating to %.1f MiB, %.1f MiB of archives; %u "
      "processors\n",
      floor.pictures, mib(double(floor.streamBytes)), mib(double(floor.inflatedBytes)),
      mib(double(floors->archiveBytes)), processors());
  std::printf("Floors (one thread, best of %d):\n", options.repeat);
  std::printf("  zlib inflate, archives in memory:       %.3f s\n", floor.seconds);
  if (floors->libdeflateSeconds)
    std::printf("  libdeflate inflate, archives in memory: %.3f s\n", *floors->libdeflateSeconds);
  else
    std::printf("  libdeflate inflate: not in this build\n");
  std::printf("  reading every archive from page cache:  %.3f s\n\n", floors->readSeconds);
  // A floor the build lacks shows as 0, so the column stays.
  const double libdeflateFloor = floors->libdeflateSeconds.value_or(0);
  const auto ratio = [](double seconds, double floorSeconds) {
    return floorSeconds > 0 ? seconds / floorSeconds : 0.0;
  };
  std::printf(
      "| mode | jobs | images s | pictures/s | scenario s | whole run s | CPU s | whole / zlib | whole / "
      "libdeflate |"
      " whole / read | peak RSS MiB | qlrimg MiB | RSS budget MiB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  int failures = 0;
  for (const ModeCode mode : options.modes) {
    for (const unsigned jobs : options.jobs) {
      std::optional<RunResult> best;
      for (int round = 0; round < options.repeat; ++round) {
        const std::optional<RunResult> r = runInChild(options, mode, jobs);
        if (!r) {
          best.reset();
          break;
        }
        if (!best || r->wholeSeconds < best->wholeSeconds) best = r;
      }
      const unsigned workers = jobs == 0 ? processors() : jobs;
      const std::string jobsText = jobs == 0 ? "all (" + std::to_string(workers) + ")" : std::to_string(jobs);
      if (!best) {
        std::printf("| %s | %s | failed | | | | | | | | | | |\n", modeName(mode).data(), jobsText.c_str());
        ++failures;
        continue;
      }
      const double database = mib(double(best->imageDatabaseBytes));
      std::printf(
          "| %s | %s | %.3f | %.0f | %.3f | %.3f | %.3f | %.2f | %.2f | %.1f | %.1f | %.1f | %.1f |\n",
          modeName(mode).data(), jobsText.c_str(), best->imageSeconds,
          double(best->pictures) / best->imageSeconds, best->scenarioSeconds, best->wholeSeconds,
          best->cpuSeconds, ratio(best->wholeSeconds, floor.seconds),
          ratio(best->wholeSeconds, libdeflateFloor), ratio(best->wholeSeconds, floors->readSeconds),
          double(best->peakKib) / 1024.0, database, database + 32.0 + 8.0 * (workers - 1));
      std::fflush(stdout);
    }
  }
  return failures == 0 ? 0 : 1;
}

[[nodiscard]] std::vector<unsigned> parseList(const std::string& text) {
  std::vector<unsigned> values;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    values.push_back(unsigned(std::stoul(item, nullptr, 0)));
  return values;
}

[[nodiscard]] std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--game" && hasValue) {
      options.game = argv[++i];
    } else if (arg == "--out" && hasValue) {
      options.out = argv[++i];
    } else if (arg == "--jobs" && hasValue) {
      options.jobs = parseList(argv[++i]);
    } else if (arg == "--modes" && hasValue) {
      const auto modes = parseList(argv[++i]);
      options.modes.assign(modes.begin(), modes.end());
    } else if (arg == "--repeat" && hasValue) {
      options.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--pictures" && hasValue) {
      options.pictures = std::atoi(argv[++i]);
    } else if (arg == "--scripts" && hasValue) {
      options.scripts = std::atoi(argv[++i]);
    } else if (arg == "--art" && hasValue) {
      const std::string art = argv[++i];
      if (art != "flat" && art != "painted") return std::nullopt;
      options.art = art == "painted" ? gamewriter::SampleArt::painted : gamewriter::SampleArt::flat;
    } else if (arg == "--child" && i + 2 < argc) {
      const ModeCode mode = ModeCode(std::stoul(argv[i + 1], nullptr, 0));
      options.child = std::pair(mode, unsigned(std::stoul(argv[i + 2], nullptr, 0)));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  if (options.game.empty())
    options.game = options.art == gamewriter::SampleArt::painted ? "bench-game-painted" : "bench-game";
  return options;
}

}  // namespace
}  // namespace vurovaz::bench

int main(int argc, char** argv) {
  using namespace vurovaz::bench;
  std::optional<Options> options;
  try {
    options = parseOptions(argc, argv);
  } catch (const std::exception&) {
    options.reset();
  }
  if (!options) {
    std::fprintf(stderr,
                 "usage: vurovaz_bench_run [--game DIR] [--out DIR] [--jobs 1,2,4,0] [--modes 0x00,0x90]\n"
                 "                         [--repeat N] [--pictures N] [--scripts N] [--art flat|painted]\n");
    return 2;
  }
  return options->child ? runChild(*options) : runParent(*options);
}

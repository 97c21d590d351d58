// The whole conversion of a reference-scale game, mode by mode and with several worker counts,
// next to the floor that zlib sets: the time one thread needs to inflate every picture stream
// of the same archive files. Every conversion runs in a child process of its own, so the peak
// resident memory it reports is that of one conversion, not of the game generator.
//
//   vurovaz_bench_run [--game DIR] [--out DIR] [--jobs 1,2,4,0] [--modes 0x00,0x90]
//                     [--repeat N] [--pictures N] [--scripts N]
//
// The game is made once into DIR (default bench-game in the current folder) and reused while
// its marker file names the same picture and script counts.
#include <sys/resource.h>
#include <zlib.h>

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
  fs::path game = "bench-game";
  fs::path out = fs::temp_directory_path() / "vurovaz-bench-out";
  std::vector<unsigned> jobs = {1, 2, 4, 0};
  std::vector<ModeCode> modes = {0x00, 0x10, 0x20, 0x80, 0x90};
  int repeat = 1;
  int pictures = 1000;
  int scripts = 800;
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
         "\n";
}

// Makes the sample game unless the folder already holds one of the same size.
[[nodiscard]] bool ensureGame(const Options& options) {
  const fs::path marker = options.game / kMarkerFile;
  std::ifstream in(marker);
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (held == markerText(options)) return true;
  std::printf("Making the sample game (%d pictures, %d scripts) in %s ...\n", options.pictures,
              options.scripts, options.game.string().c_str());
  std::fflush(stdout);
  const auto start = Clock::now();
  if (!gamewriter::writeSampleGame(options.game, {options.pictures, options.scripts})) return false;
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

// zlib alone on one thread over every catalogued picture, the archives already in memory.
[[nodiscard]] std::optional<Floor> inflateFloor(const Options& options) {
  JobSettings settings;
  settings.gameFolder = folderText(options.game);
  SilentPanel panel;
  const std::atomic<int> cancel{0};
  JobContext context(settings, panel, cancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> archives;
  for (const char* name : gamewriter::kSampleArchives)
    archives.emplace_back(name, readFile(imageArchivePath(settings.gameFolder, name)));

  std::vector<std::uint8_t> out(kPictureBytes);
  std::optional<Floor> best;
  for (int round = 0; round < options.repeat; ++round) {
    Floor floor;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < catalogCount(catalog); ++i) {
      const CatalogEntry& entry = catalog.entries[i];
      const auto archive = std::find_if(archives.begin(), archives.end(),
                                        [&](const auto& a) { return a.first == entry.archive; });
      const std::size_t at = std::size_t(entry.dataOffset) + kDataBlockSkip;
      if (archive == archives.end() || at > archive->second.size()) return std::nullopt;
      std::size_t inflated = 0, used = 0;
      if (!inflateStream(std::span(archive->second).subspan(at), out, inflated, used)) return std::nullopt;
      ++floor.pictures;
      floor.streamBytes += used;
      floor.inflatedBytes += inflated;
    }
    floor.seconds = secondsSince(start);
    if (!best || floor.seconds < best->seconds) best = floor;
  }
  return best;
}

struct RunResult {
  double catalogSeconds = 0;
  double scenarioSeconds = 0;
  double imageSeconds = 0;
  double wholeSeconds = 0;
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
  std::printf("%.6f %.6f %.6f %.6f %zu %ld %ju %d %d\n", r.catalogSeconds, r.scenarioSeconds, r.imageSeconds,
              r.wholeSeconds, r.pictures, long(usage.ru_maxrss), std::uintmax_t(error ? 0 : size),
              panel.messages, panel.warnings);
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
  const int fields = std::fscanf(pipe, "%lf %lf %lf %lf %zu %ld %ju %d %d", &r.catalogSeconds,
                                 &r.scenarioSeconds, &r.imageSeconds, &r.wholeSeconds, &r.pictures,
                                 &r.peakKib, &r.imageDatabaseBytes, &r.messages, &r.warnings);
  const int status = pclose(pipe);
  if (fields != 9 || status != 0) return std::nullopt;
  return r;
}

[[nodiscard]] double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

int runParent(const Options& options) {
  if (!ensureGame(options)) {
    std::fprintf(stderr, "cannot write the sample game into %s\n", options.game.string().c_str());
    return 1;
  }
  const std::optional<Floor> floor = inflateFloor(options);
  if (!floor) {
    std::fprintf(stderr, "the archives of %s do not inflate\n", options.game.string().c_str());
    return 1;
  }
  std::printf("Game: %zu pictures, %.1f MiB of picture streams inflating to %.1f MiB; %u processors\n",
              floor->pictures, mib(double(floor->streamBytes)), mib(double(floor->inflatedBytes)),
              processors());
  std::printf("Inflate-only floor (zlib, one thread, archives in memory): %.3f s\n\n", floor->seconds);
  std::printf(
      "| mode | jobs | images s | pictures/s | images / floor | scenario s | whole run s | whole / floor |"
      " peak RSS MiB | qlrimg MiB | RSS budget MiB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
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
        std::printf("| %s | %s | failed | | | | | | | | |\n", modeName(mode).data(), jobsText.c_str());
        ++failures;
        continue;
      }
      const double database = mib(double(best->imageDatabaseBytes));
      std::printf("| %s | %s | %.3f | %.0f | %.2f | %.3f | %.3f | %.2f | %.1f | %.1f | %.1f |\n",
                  modeName(mode).data(), jobsText.c_str(), best->imageSeconds,
                  double(best->pictures) / best->imageSeconds, best->imageSeconds / floor->seconds,
                  best->scenarioSeconds, best->wholeSeconds, best->wholeSeconds / floor->seconds,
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
    } else if (arg == "--child" && i + 2 < argc) {
      const ModeCode mode = ModeCode(std::stoul(argv[i + 1], nullptr, 0));
      options.child = std::pair(mode, unsigned(std::stoul(argv[i + 2], nullptr, 0)));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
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
                 "                         [--repeat N] [--pictures N] [--scripts N]\n");
    return 2;
  }
  return options->child ? runChild(*options) : runParent(*options);
}

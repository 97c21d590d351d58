// The whole conversion of a reference-scale game, as the job runs it, next to three floors: the
// time one thread needs to inflate every picture stream of the same archive files with zlib and
// with libdeflate (the archives already in memory), and the time to read every archive once from
// the page cache. Every conversion runs in a child process of its own, so the peak resident
// memory it reports is that of one conversion, not of the game generator. It reports
//   - every vector level with one worker (VUROVAZ_VECTOR_LEVEL in the child's environment; a
//     level the processor lacks is reported as skipped),
//   - the scaling over 1, 2, 4, 8 and all workers,
//   - every mode with several worker counts,
// each run as a ratio to the floors of the same run. The rows of the first two tables are
// measured round by round (each row once per round, best of the rounds), so that a machine whose
// load changes meanwhile weighs on every row alike; the libdeflate floor is measured again before
// and after every run (with --pin on the processor of the one-worker runs), and a row's ratio to
// it is the median over the rounds of the run over the mean of the two floors around it.
//
//   vurovaz_bench_run [--game DIR] [--out DIR] [--art flat|painted] [--pictures N] [--scripts N]
//                     [--repeat N] [--pin] [--levels sse2,avx2,avx512] [--scaling 1,2,4,8,0]
//                     [--mode 0x90] [--modes 0x00,0x90|none] [--jobs 1,2,4,0]
//
// --pin runs each conversion on as many of the processors this program may use as it has
// workers, so that N workers have N processors to themselves (as far as the rest of the machine
// lets them). --mode is the mode of the first two tables.
//
// The game is made once into DIR (default bench-game, or bench-game-painted for painted art, in
// the current folder) and reused while its marker file names the same counts and art. Flat art
// deflates about 40:1 and inflates far faster than real artwork; painted art lays texture over
// the same scenes so its streams deflate and inflate like painted game art.
#include <fcntl.h>
#include <sched.h>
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
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "base/vector_level.h"
#include "gamewriter/sample_game.h"
#include "image/catalog.h"
#include "job/conversion_job.h"
#include "job/job_steps.h"
#include "jobapi/job_context.h"
#include "jobapi/panel.h"
#include "jobapi/settings.h"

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
  std::vector<std::string> levels = {"sse2", "avx2", "avx512"};
  std::vector<unsigned> scaling = {1, 2, 4, 8, 0};
  ModeCode mode = 0x90;  // of the levels and the scaling
  std::vector<unsigned> jobs = {1, 2, 4, 0};
  std::vector<ModeCode> modes = {0x00, 0x10, 0x20, 0x80, 0x90};
  int repeat = 1;
  int pictures = 1000;
  int scripts = 800;
  bool pin = false;
  gamewriter::SampleArt art = gamewriter::SampleArt::flat;
  std::optional<std::pair<ModeCode, unsigned>> child;  // run one conversion and report it
  std::string childCpus;                               // the child's processors, "0,3,4"; empty: any
};

[[nodiscard]] double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[nodiscard]] unsigned processors() { return std::max(1u, std::thread::hardware_concurrency()); }

// Shows nothing; errors and warnings are counted (errors also go to stderr), so a broken run
// does not pass as fast. It notes when the run reaches the scenario, the first picture and the
// writing of the image database.
class TimingPanel final : public ConverterPanel {
 public:
  void report(const Diagnostic& diagnostic) override {
    switch (severityOf(diagnostic.code)) {
      case Severity::error:
        ++errors;
        std::fprintf(stderr, "error: diagnostic %d %s %s\n", int(diagnostic.code), diagnostic.path.c_str(),
                     diagnostic.detail.c_str());
        break;
      case Severity::warning:
        ++warnings;
        break;
      case Severity::note:
        break;
    }
  }
  void showStatus(const JobStatus& status) override {
    const auto now = Clock::now();
    if (status.stage == Stage::extracting && !scenario) scenario = now;
    if (status.stage == Stage::picture && !pictures) pictures = now;
    if (status.stage == Stage::writing && status.database == Database::images) imagesWritten = now;
  }
  void setStatusText(std::string_view) override {}
  void showMessage(std::string_view) override {}
  void showProgress(int, std::string_view) override {}
  void showWarning(std::string_view, std::string_view) override {}
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}

  int errors = 0;
  int warnings = 0;
  std::optional<Clock::time_point> scenario, pictures, imagesWritten;
};

// The processors this process may run on.
[[nodiscard]] std::vector<int> allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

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

// Every catalogued picture's stream: where it starts in its archive's bytes.
struct Stream {
  std::size_t archive = 0;
  std::size_t at = 0;
};

// The archives in memory and the streams in them, for the floors.
struct FloorInput {
  std::vector<std::vector<std::uint8_t>> archives;
  std::vector<Stream> streams;
  [[nodiscard]] std::span<const std::uint8_t> streamOf(const Stream& s) const {
    return std::span(archives[s.archive]).subspan(s.at);
  }
};

struct Floors {
  Floor zlib;
  std::optional<double> libdeflateSeconds;  // absent in a build without libdeflate
  double readSeconds = 0;                   // every archive read once, from the page cache
  std::size_t archiveBytes = 0;
  FloorInput input;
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

// Inflates every stream once with libdeflate; false when one does not inflate, or in a build
// without libdeflate.
[[nodiscard]] bool libdeflateInflatesAll(const FloorInput& input) {
#if VUROVAZ_WITH_LIBDEFLATE
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!decompressor) return false;
  std::vector<std::uint8_t> out(kPictureBytes);
  for (const Stream& s : input.streams) {
    const auto stream = input.streamOf(s);
    std::size_t used = 0, written = 0;
    if (libdeflate_zlib_decompress_ex(decompressor.get(), stream.data(), stream.size(), out.data(),
                                      out.size(), &used, &written) != LIBDEFLATE_SUCCESS)
      return false;
  }
  return true;
#else
  (void)input;
  return false;
#endif
}

// The three floors over every catalogued picture, each the best of options.repeat rounds.
[[nodiscard]] std::optional<Floors> measureFloors(const Options& options) {
  JobSettings settings;
  settings.gameFolder = folderText(options.game);
  TimingPanel panel;
  const std::atomic<int> cancel{0};
  JobContext context(settings, panel, cancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  std::vector<fs::path> paths;
  Floors floors;
  auto& archives = floors.input.archives;
  for (const char* name : gamewriter::kSampleArchives) {
    paths.emplace_back(imageArchivePath(settings.gameFolder, name));
    archives.push_back(readFile(paths.back()));
  }
  auto& streams = floors.input.streams;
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

  std::vector<std::uint8_t> out(kPictureBytes);
  Floor counted;
  const auto zlibSeconds = bestOf(options.repeat, [&] {
    counted = {};
    for (const Stream& s : streams) {
      std::size_t inflated = 0, used = 0;
      if (!inflateStream(floors.input.streamOf(s), out, inflated, used)) return false;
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
  floors.libdeflateSeconds = bestOf(options.repeat, [&] { return libdeflateInflatesAll(floors.input); });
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
  double scenarioSeconds = 0;  // from the scenario step's start to the first picture taken
  double imageSeconds = 0;     // from there to the end of the image step, writing included
  double writeSeconds = 0;     // writing qlrimg.pdb
  double wholeSeconds = 0;
  double cpuSeconds = 0;  // user and system time of the whole run: what a loaded machine does not hide
  std::size_t pictures = 0;
  long peakKib = 0;
  std::uintmax_t imageDatabaseBytes = 0;
  int errors = 0;
  int warnings = 0;
  std::string level;  // the vector level the run used
};

// Pins this process to cpus ("0,3,4"); false when the system refuses.
[[nodiscard]] bool pinTo(const std::string& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::istringstream in(cpus);
  for (std::string item; std::getline(in, item, ',');) CPU_SET(std::stoi(item), &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// The child: one whole run of both databases in this process, through the job as the command
// line and the Windows program run it.
int runChild(const Options& options) {
  if (!options.childCpus.empty() && !pinTo(options.childCpus)) return 1;
  fs::create_directories(options.out);
  TimingPanel panel;
  ConversionJob job(panel, productionSteps());
  JobSettings& settings = job.settings();
  settings.gameFolder = folderText(options.game);
  settings.outputFolder = fs::absolute(options.out).string();
  settings.modeCode = options.child->first;
  settings.fileSet = kFileSetAll;
  settings.workers = options.child->second;

  const auto start = Clock::now();
  if (job.startOrCancel() != StartResult::started) return 1;
  job.waitUntilIdle();
  const auto end = Clock::now();
  const RunOutcome& run = job.lastRun();
  if (!panel.scenario || !panel.pictures || !panel.imagesWritten || !run.images.written) return 1;

  RunResult r;
  const auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  r.catalogSeconds = seconds(start, *panel.scenario);
  r.scenarioSeconds = seconds(*panel.scenario, *panel.pictures);
  r.imageSeconds = seconds(*panel.pictures, end);
  r.writeSeconds = seconds(*panel.imagesWritten, end);
  r.wholeSeconds = seconds(start, end);
  rusage usage{};
  (void)getrusage(RUSAGE_SELF, &usage);
  std::error_code error;
  const auto size = fs::file_size(fs::path(settings.outputFolder) / "qlrimg.pdb", error);
  const auto cpu = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  r.cpuSeconds = cpu(usage.ru_utime) + cpu(usage.ru_stime);
  std::printf("%.6f %.6f %.6f %.6f %.6f %.6f %zu %ld %ju %d %d %s\n", r.catalogSeconds, r.scenarioSeconds,
              r.imageSeconds, r.writeSeconds, r.wholeSeconds, r.cpuSeconds, std::size_t(run.images.records),
              long(usage.ru_maxrss), std::uintmax_t(error ? 0 : size), panel.errors, panel.warnings,
              vectorLevelName(vectorLevel()).data());
  return panel.errors == 0 && !error ? 0 : 1;
}

[[nodiscard]] std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One conversion in a child process. level: the VUROVAZ_VECTOR_LEVEL it runs with, empty for
// none (the processor's widest). cpus: the processors it is pinned to, empty for any.
[[nodiscard]] std::optional<RunResult> runInChild(const Options& options, ModeCode mode, unsigned jobs,
                                                  const std::string& level, const std::string& cpus) {
  std::ostringstream command;
  command << (level.empty() ? "env -u VUROVAZ_VECTOR_LEVEL " : "env VUROVAZ_VECTOR_LEVEL=" + level + " ")
          << quoted(fs::read_symlink("/proc/self/exe").string()) << " --child " << mode << ' ' << jobs
          << " --game " << quoted(options.game.string()) << " --out " << quoted(options.out.string());
  if (!cpus.empty()) command << " --cpus " << cpus;
  FILE* pipe = popen(command.str().c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  RunResult r;
  char used[16] = {};
  const int fields =
      std::fscanf(pipe, "%lf %lf %lf %lf %lf %lf %zu %ld %ju %d %d %15s", &r.catalogSeconds,
                  &r.scenarioSeconds, &r.imageSeconds, &r.writeSeconds, &r.wholeSeconds, &r.cpuSeconds,
                  &r.pictures, &r.peakKib, &r.imageDatabaseBytes, &r.errors, &r.warnings, used);
  const int status = pclose(pipe);
  if (fields != 12 || status != 0) return std::nullopt;
  r.level = used;
  return r;
}

[[nodiscard]] double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

// The processors a run of `workers` workers is pinned to: the first that many of this process's
// own (all of them for 0); empty when not pinning.
[[nodiscard]] std::string cpusFor(const Options& options, unsigned workers) {
  if (!options.pin) return {};
  const std::vector<int> cpus = allowedCpus();
  const std::size_t n = workers == 0 ? cpus.size() : std::min<std::size_t>(workers, cpus.size());
  std::string list;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) list += ',';
    list += std::to_string(cpus[i]);
  }
  return list;
}

// The workers "all" stands for: one per processor, as the job counts them.
[[nodiscard]] unsigned workersOf(unsigned jobs) { return jobs == 0 ? processors() : jobs; }

[[nodiscard]] std::string jobsText(unsigned jobs) {
  return jobs == 0 ? "all (" + std::to_string(processors()) + ")" : std::to_string(jobs);
}

// The memory budget of a run: the database, 32 MiB, and 8 MiB for each worker past the first.
[[nodiscard]] double budgetMib(const RunResult& r, unsigned jobs) {
  return mib(double(r.imageDatabaseBytes)) + 32.0 + 8.0 * (workersOf(jobs) - 1);
}

struct Row {
  [[nodiscard]] static Row of(unsigned jobs, std::string level = {}) {
    Row row;
    row.jobs = jobs;
    row.level = std::move(level);
    return row;
  }

  unsigned jobs = 1;
  std::string level;  // requested; empty: the processor's widest
  std::optional<RunResult> best;
  std::vector<double> roundRatios;  // each round's run over the libdeflate floors around it
  bool failed = false;
};

[[nodiscard]] double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A round's libdeflate floor; with --pin on the processor a one-worker run is pinned to, so that
// the floor and that run share a processor.
[[nodiscard]] std::optional<double> roundFloor(const Options& options, const FloorInput& input) {
  cpu_set_t own;
  CPU_ZERO(&own);
  const bool pinned =
      options.pin && sched_getaffinity(0, sizeof own, &own) == 0 && pinTo(cpusFor(options, 1));
  const std::optional<double> seconds = bestOf(1, [&] { return libdeflateInflatesAll(input); });
  if (pinned) (void)sched_setaffinity(0, sizeof own, &own);
  return seconds;
}

// Runs every row once per round, options.repeat rounds, keeping each row's fastest run. The
// libdeflate floor is measured again before the first row of a round and after every row, and a
// run's ratio is to the mean of the floors just before and just after it, so that it compares a
// run and floors of the same moment however the machine's speed drifts. Returns every floor
// measured (none in a build without libdeflate).
std::vector<double> measureRounds(const Options& options, std::vector<Row>& rows, const FloorInput& input) {
  std::vector<double> floors;
  for (int round = 0; round < options.repeat; ++round) {
    std::optional<double> before = roundFloor(options, input);
    if (before) floors.push_back(*before);
    for (Row& row : rows) {
      if (row.failed) continue;
      const std::optional<RunResult> r =
          runInChild(options, options.mode, row.jobs, row.level, cpusFor(options, row.jobs));
      const std::optional<double> after = roundFloor(options, input);
      if (after) floors.push_back(*after);
      if (!r) {
        row.failed = true;
        row.best.reset();
      } else {
        if (!row.best || r->wholeSeconds < row.best->wholeSeconds) row.best = r;
        if (before && after) row.roundRatios.push_back(r->wholeSeconds / ((*before + *after) / 2));
      }
      before = after;
    }
  }
  return floors;
}

void printRoundFloors(const std::vector<double>& floors) {
  if (floors.empty()) return;
  const auto [low, high] = std::minmax_element(floors.begin(), floors.end());
  std::printf(
      "libdeflate floor before and after every run: %.3f to %.3f s (%zu floors); \"whole / libdeflate "
      "floor\" is the median over the rounds of the run over the mean of the floors just before and after "
      "it.\n\n",
      *low, *high, floors.size());
}

struct Ratios {
  double zlib = 0;
  double libdeflate = 0;  // 0 in a build without libdeflate
};

// A row's ratio to the libdeflate floor: of the same rounds where they were measured, else of
// the best run over the best floor; 0 without libdeflate.
[[nodiscard]] double libdeflateRatio(const Row& row, const Ratios& floors) {
  if (!row.roundRatios.empty()) return median(row.roundRatios);
  return floors.libdeflate > 0 && row.best ? row.best->wholeSeconds / floors.libdeflate : 0.0;
}

// Every vector level with one worker. Returns the number of failed runs.
int reportLevels(const Options& options, const Ratios& floors, const FloorInput& input) {
  if (options.levels.empty()) return 0;
  std::vector<Row> rows;
  for (const std::string& level : options.levels) rows.push_back(Row::of(1, level == "avx512" ? "" : level));
  const std::vector<double> roundFloors = measureRounds(options, rows, input);
  std::printf("Vector levels, one worker, %s, best of %d%s:\n\n", modeName(options.mode).data(),
              options.repeat, options.pin ? ", pinned to one processor" : "");
  printRoundFloors(roundFloors);
  std::printf("| level | whole run s | CPU s | images s | whole / libdeflate floor | whole / zlib floor |\n");
  std::printf("|---|---|---|---|---|---|\n");
  int failures = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& asked = options.levels[i];
    const Row& row = rows[i];
    if (!row.best) {
      std::printf("| %s | failed | | | | |\n", asked.c_str());
      ++failures;
    } else if (row.best->level != asked) {
      // The variable only lowers the level: a run that used another one had no such level.
      std::printf("| %s | skipped: this processor runs %s at most | | | | |\n", asked.c_str(),
                  row.best->level.c_str());
    } else {
      const RunResult& r = *row.best;
      std::printf("| %s | %.3f | %.3f | %.3f | %.2f | %.2f |\n", asked.c_str(), r.wholeSeconds, r.cpuSeconds,
                  r.imageSeconds, libdeflateRatio(row, floors), r.wholeSeconds / floors.zlib);
    }
  }
  std::printf("\n");
  std::fflush(stdout);
  return failures;
}

// The same run with more and more workers, at the processor's widest level. Returns the number
// of failed runs.
int reportScaling(const Options& options, const Ratios& floors, const FloorInput& input) {
  if (options.scaling.empty()) return 0;
  std::vector<Row> rows;
  for (const unsigned jobs : options.scaling) rows.push_back(Row::of(jobs));
  if (std::find(options.scaling.begin(), options.scaling.end(), 1u) == options.scaling.end())
    rows.insert(rows.begin(), Row::of(1));  // the speed-ups are over one worker
  const std::vector<double> roundFloors = measureRounds(options, rows, input);
  std::printf("Scaling, %s, best of %d, %s:\n\n", modeName(options.mode).data(), options.repeat,
              options.pin ? "each run pinned to as many processors as it has workers" : "not pinned");
  printRoundFloors(roundFloors);
  std::printf(
      "| workers | whole run s | CPU s | speed-up over 1 worker | whole / libdeflate floor | scenario s | "
      "write s | peak RSS MiB | RSS budget MiB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  const auto one = std::find_if(rows.begin(), rows.end(), [](const Row& row) { return row.jobs == 1; });
  int failures = 0;
  for (const Row& row : rows) {
    if (!row.best) {
      std::printf("| %s | failed | | | | | | | |\n", jobsText(row.jobs).c_str());
      ++failures;
      continue;
    }
    const RunResult& r = *row.best;
    const double speedUp = one->best ? one->best->wholeSeconds / r.wholeSeconds : 0.0;
    std::printf("| %s | %.3f | %.3f | %.2f | %.2f | %.3f | %.3f | %.1f | %.1f |\n",
                jobsText(row.jobs).c_str(), r.wholeSeconds, r.cpuSeconds, speedUp,
                libdeflateRatio(row, floors), r.scenarioSeconds, r.writeSeconds, double(r.peakKib) / 1024.0,
                budgetMib(r, row.jobs));
  }
  std::printf("\n");
  std::fflush(stdout);
  return failures;
}

// Every mode with each worker count, each best of options.repeat. Returns the number of failed
// runs.
int reportModes(const Options& options, const Floors& floors) {
  if (options.modes.empty()) return 0;
  const Floor& floor = floors.zlib;
  // A floor the build lacks shows as 0, so the column stays.
  const double libdeflateFloor = floors.libdeflateSeconds.value_or(0);
  const auto ratio = [](double seconds, double floorSeconds) {
    return floorSeconds > 0 ? seconds / floorSeconds : 0.0;
  };
  std::printf("Every mode, best of %d, %s:\n\n", options.repeat,
              options.pin ? "each run pinned to as many processors as it has workers" : "not pinned");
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
        const std::optional<RunResult> r = runInChild(options, mode, jobs, "", cpusFor(options, jobs));
        if (!r) {
          best.reset();
          break;
        }
        if (!best || r->wholeSeconds < best->wholeSeconds) best = r;
      }
      if (!best) {
        std::printf("| %s | %s | failed | | | | | | | | | | |\n", modeName(mode).data(),
                    jobsText(jobs).c_str());
        ++failures;
        continue;
      }
      std::printf(
          "| %s | %s | %.3f | %.0f | %.3f | %.3f | %.3f | %.2f | %.2f | %.1f | %.1f | %.1f | %.1f |\n",
          modeName(mode).data(), jobsText(jobs).c_str(), best->imageSeconds,
          double(best->pictures) / best->imageSeconds, best->scenarioSeconds, best->wholeSeconds,
          best->cpuSeconds, ratio(best->wholeSeconds, floor.seconds),
          ratio(best->wholeSeconds, libdeflateFloor), ratio(best->wholeSeconds, floors.readSeconds),
          double(best->peakKib) / 1024.0, mib(double(best->imageDatabaseBytes)), budgetMib(*best, jobs));
      std::fflush(stdout);
    }
  }
  std::printf("\n");
  return failures;
}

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
      "processors, %zu of them for this program\n",
      floor.pictures, mib(double(floor.streamBytes)), mib(double(floor.inflatedBytes)),
      mib(double(floors->archiveBytes)), processors(), allowedCpus().size());
  std::printf("Floors (one thread, best of %d):\n", options.repeat);
  std::printf("  zlib inflate, archives in memory:       %.3f s\n", floor.seconds);
  if (floors->libdeflateSeconds)
    std::printf("  libdeflate inflate, archives in memory: %.3f s\n", *floors->libdeflateSeconds);
  else
    std::printf("  libdeflate inflate: not in this build\n");
  std::printf("  reading every archive from page cache:  %.3f s\n\n", floors->readSeconds);
  std::fflush(stdout);
  const Ratios ratios{floor.seconds, floors->libdeflateSeconds.value_or(0)};
  const int failures = reportLevels(options, ratios, floors->input) +
                       reportScaling(options, ratios, floors->input) + reportModes(options, *floors);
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
      const std::string list = argv[++i];
      const auto modes = list == "none" ? std::vector<unsigned>{} : parseList(list);
      options.modes.assign(modes.begin(), modes.end());
    } else if (arg == "--mode" && hasValue) {
      options.mode = ModeCode(std::stoul(argv[++i], nullptr, 0));
    } else if (arg == "--levels" && hasValue) {
      options.levels.clear();
      std::istringstream in(argv[++i]);
      for (std::string level; std::getline(in, level, ',');) {
        if (level != "none" && level != "sse2" && level != "avx2" && level != "avx512") return std::nullopt;
        if (level != "none") options.levels.push_back(level);
      }
    } else if (arg == "--scaling" && hasValue) {
      const std::string list = argv[++i];
      options.scaling = list == "none" ? std::vector<unsigned>{} : parseList(list);
    } else if (arg == "--pin") {
      options.pin = true;
    } else if (arg == "--cpus" && hasValue) {
      options.childCpus = argv[++i];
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
    std::fprintf(
        stderr,
        "usage: vurovaz_bench_run [--game DIR] [--out DIR] [--art flat|painted] [--pictures N]\n"
        "                         [--scripts N] [--repeat N] [--pin] [--levels sse2,avx2,avx512|none]\n"
        "                         [--scaling 1,2,4,8,0|none] [--mode 0x90] [--modes 0x00,0x90|none]\n"
        "                         [--jobs 1,2,4,0]\n");
    return 2;
  }
  return options->child ? runChild(*options) : runParent(*options);
}

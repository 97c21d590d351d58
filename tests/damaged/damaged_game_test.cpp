// The sample game with one damage at a time, converted by the program: every damage ends in the
// message its rule gives, the exit status, the databases the job still writes, and no temporary
// file in the output folder. Each damaged game is also converted in this process with the fast
// inflater first and with zlib alone, which must show and write the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gamewriter/image_archive_writer.h"
#include "gamewriter/sample_game.h"
#include "gamewriter/scenario_archive_writer.h"
#include "image/inflate.h"
#include "job/conversion_job.h"
#include "pdb/pdb_reader.h"
#include "support/cp932.h"
#include "support/program_run.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"

namespace vurovaz {
namespace {

namespace fs = std::filesystem;
using namespace gamewriter;
using test::sj;

enum Archive { kBack, kEvent, kChr, kSys };

// The game's files as data, damaged by a case and then written.
struct Game {
  std::array<std::vector<SamplePicture>, 4> pictures;
  std::array<ImageArchiveOptions, 4> options;
  std::array<bool, 4> missing{};
  std::vector<ScenarioScript> scripts;
  std::function<void(ScenarioDataLayout&)> layoutDamage;  // on the laid-out scripts
  ArchiveDamage streamDamage;
  bool scenarioMissing = false;

  [[nodiscard]] SamplePicture& picture(Archive archive, std::string_view lastPartUtf8) {
    auto& list = pictures[archive];
    const auto found = std::find_if(
        list.begin(), list.end(), [&](const SamplePicture& p) { return p.parts.back() == sj(lastPartUtf8); });
    if (found == list.end()) throw std::logic_error("no such sample picture");
    return *found;
  }

  [[nodiscard]] bool write(const fs::path& folder) const {
    for (int a = 0; a < 4; ++a) {
      if (missing[a]) continue;
      std::vector<ImageArchivePicture> stored;
      for (const auto& p : pictures[a]) stored.push_back(p.stored);
      if (!writeImageArchiveFile(folder, kSampleArchives[a], imageArchive(stored, options[a]).bytes))
        return false;
    }
    if (scenarioMissing) return true;
    ScenarioDataLayout layout = layoutScripts(scripts);
    if (layoutDamage) layoutDamage(layout);
    return writeScenarioArchiveFile(folder, scenarioArchive(layout, streamDamage));
  }
};

const SampleGame& sample() {
  static const SampleGame game = sampleGame();
  return game;
}

Game sampleFiles() {
  Game game;
  for (const auto& p : sample().pictures) {
    const auto at = std::find(std::begin(kSampleArchives), std::end(kSampleArchives), p.archive);
    game.pictures[std::size_t(at - std::begin(kSampleArchives))].push_back(p);
  }
  game.scripts = sample().scripts;
  return game;
}

std::size_t catalogued() {
  return std::size_t(std::count_if(sample().pictures.begin(), sample().pictures.end(),
                                   [](const SamplePicture& p) { return p.catalogued; }));
}

struct Outcome {
  int status = -1;
  std::string messages;  // stderr without the progress lines, UTF-8
};

// Progress lines of the plain (non-terminal) panel: "%6s  status".
bool isProgressLine(const std::string& line) {
  const auto percent = line.find("%  ");
  return percent != std::string::npos && percent <= 6 && line.find_first_not_of(" 0123456789.") == percent;
}

Outcome convert(const fs::path& game, const fs::path& out, const std::string& files) {
  const test::ProgramRun program =
      test::runProgram(VUROVAZ_EXE, "convert --game " + test::shellQuoted(game) + " --out " +
                                        test::shellQuoted(out) + " --files " + files + " --lang ja");
  Outcome run;
  run.status = program.status;
  const std::string& err = program.err;
  for (std::size_t start = 0; start < err.size();) {
    const std::size_t end = std::min(err.find('\n', start), err.size());
    const std::string line = err.substr(start, end - start);
    if (!isProgressLine(line)) run.messages += line + "\n";
    start = end + 1;
  }
  return run;
}

std::optional<PdbFileView> readDatabase(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  PdbFileView view;
  if (readPdb(bytes, view) != PdbError::none) return std::nullopt;
  return view;
}

constexpr int kAll = -1;   // every catalogued sample picture has its record
constexpr int kNone = -2;  // qlrimg.pdb is not written

struct Case {
  const char* name;
  std::function<void(Game&)> damage;
  std::vector<std::string> messages;  // UTF-8, each found in what the run showed
  int status;
  int imageRecords;  // records of qlrimg.pdb, kAll or kNone
  bool scenario;     // qlrscn.pdb written
  std::string files = "all";
  // The scenario's script records (without the decode table), for the translator's cases.
  std::function<void(const std::vector<ByteSpan>&)> scripts = nullptr;
};

// A script behind all others: the last before the index.
void addLastScript(Game& game, const ScriptSource& source) { game.scripts.push_back({900, source.bytes()}); }

// A tiny picture for games with many of them.
ImageArchivePicture dot(int i) {
  ImageArchivePicture p = namedPicture("ev" + std::to_string(i), "a");
  p.pixels = {1, 2, 3, 255};
  return p;
}

// A database written from a game of which part could not be read (an archive missing or damaged,
// pictures past the catalog's room) is a failure, status 1, though the conversion goes on.
std::vector<Case> cases() {
  std::vector<Case> all = {
      {"Undamaged", [](Game&) {}, {}, 0, kAll, true},
      {"BackMissing",
       [](Game& g) { g.missing[kBack] = true; },
       {"Back_c.pcd が読み込めませんでした"},
       1,
       int(catalogued()) - 6,
       true},
      {"EventMissing",
       [](Game& g) { g.missing[kEvent] = true; },
       {"Event_c.pcd が読み込めませんでした"},
       1,
       int(catalogued()) - 4,
       true},
      {"ChrMissing",
       [](Game& g) { g.missing[kChr] = true; },
       {"Chr_c.pcd が読み込めませんでした"},
       1,
       int(catalogued()) - 7,
       true},
      {"SysMissing",
       [](Game& g) { g.missing[kSys] = true; },
       {"sys_c.pcd が読み込めませんでした"},
       1,
       int(catalogued()) - 9,
       true},
      // The first record survives the cut; its data block went with the rest of the file.
      {"IndexCutShort",
       [](Game& g) { g.options[kBack].fileBytes = kImageArchiveHeaderBytes + kImageRecordFixedBytes + 20; },
       {"Back_c.pcd の目録が壊れています", "zlib:inflate error\nunexpected end of file"},
       1,
       kNone,
       true},
      // The records that are there become entries; the data blocks behind them do not fit as records.
      {"CountFarBeyondRecords",
       [](Game& g) { g.options[kEvent].count = 1000000; },
       {"Event_c.pcd の目録が壊れています"},
       1,
       kAll,
       true},
      {"NameLengthMaximum",
       [](Game& g) { g.picture(kEvent, "花火").stored.firstLength = 0x7FFFFFFF; },
       {"Event_c.pcd の目録が壊れています"},
       1,
       int(catalogued()) - 3,
       true},
      // A negative length reads as an empty first name: the picture is catalogued as 花火 alone, so
      // the script's イベント/花火 is not found.
      {"NameLengthNegative",
       [](Game& g) {
         auto& p = g.picture(kEvent, "花火").stored;
         p.firstName.clear();
         p.firstLength = -7;
       },
       {"イベント/花火"},
       0,
       kAll,
       true},
      {"RectangleNegative",
       [](Game& g) {
         auto& p = g.picture(kBack, "公園").stored;
         std::swap(p.left, p.right);
         std::swap(p.top, p.bottom);
       },
       {},
       0,
       kAll,
       true},
      {"RectangleHuge",
       [](Game& g) {
         auto& p = g.picture(kEvent, "夕焼け").stored;
         p.left = p.top = -32768;
         p.right = p.bottom = 32767;
       },
       {"Event_c/イベント/夕焼け の画像が大きすぎます"},
       1,
       kNone,
       true},
      {"RectangleLargerThanData",
       [](Game& g) {
         auto& p = g.picture(kSys, "c_yumi").stored;
         p.left = p.top = 0;
         p.right = 800;
         p.bottom = 600;
       },
       {},
       0,
       kAll,
       true},
      {"CorruptStream",
       [](Game& g) { g.picture(kChr, "通常").stored.rawStream = std::vector<std::uint8_t>(64, 0x33); },
       {"zlib:inflate error\nincorrect header check"},
       1,
       kNone,
       true},
      // 祐美部屋 is the last block of Back_c.
      {"DataBlockCutByEndOfFile",
       [](Game& g) {
         std::vector<ImageArchivePicture> stored;
         for (const auto& p : g.pictures[kBack]) stored.push_back(p.stored);
         g.options[kBack].fileBytes = imageArchive(stored).bytes.size() - 100;
       },
       {"zlib:inflate error\nunexpected end of file"},
       1,
       kNone,
       true},
      {"DataOffsetBeyondFile",
       [](Game& g) { g.picture(kSys, "back").stored.dataOffset = 0x7FFFFFF0; },
       {"zlib:inflate error\nunexpected end of file"},
       1,
       kNone,
       true},
      {"EmptyArchiveFile",
       [](Game& g) { g.options[kChr].fileBytes = 0; },
       {"Chr_c.pcd の目録が壊れています"},
       1,
       int(catalogued()) - 7,
       true},
      // The catalog keeps 2047 pictures; converting them all is left to the fuzzers' speed.
      {"MorePicturesThanTheCatalogHolds",
       [](Game& g) {
         for (int i = 0; i < 2100; ++i) {
           SamplePicture p;
           p.stored = dot(i);
           g.pictures[kEvent].push_back(p);
         }
       },
       {"画像が多すぎます\n" + std::to_string(catalogued() + 2100 - 2047) + " 枚を読み込みませんでした"},
       1,
       kNone,
       true,
       "scenario"},
      {"ScenarioMissing",
       [](Game& g) { g.scenarioMissing = true; },
       {"アーカイブファイルが読み込めませんでした"},
       1,
       kAll,
       false},
      {"ScenarioExactly32Bytes",
       [](Game& g) { g.streamDamage.fileBytes = 32; },
       {"inflate error\navail_in == 0"},
       1,
       kAll,
       false},
      {"ScenarioCutShort",
       [](Game& g) { g.streamDamage.streamBytes = 40; },
       {"inflate error\navail_in == 0"},
       1,
       kAll,
       false},
      {"ScenarioCorrupt",
       [](Game& g) { g.streamDamage.flipStreamByte = 0; },
       {"inflate error\nincorrect header check"},
       1,
       kAll,
       false},
      {"ScenarioBeyond3MiB",
       [](Game& g) { g.layoutDamage = [](ScenarioDataLayout& l) { l.padding.assign(3 * 1024 * 1024, 0); }; },
       {"inflate error\navail_out == 0"},
       1,
       kAll,
       false},
      {"ScenarioIndexOffsetBeyondData",
       [](Game& g) { g.layoutDamage = [](ScenarioDataLayout& l) { l.indexOffset = 0x00FFFFFF; }; },
       {"アーカイブファイルが壊れています\nindexOffset > size - 5"},
       1,
       kAll,
       false},
      {"ScenarioMoreThan1023Rows",
       [](Game& g) {
         for (int i = 0; i < 1024; ++i) g.scripts.push_back({5000 + i, {1}});
       },
       {"アーカイブファイルが壊れています\nn > 1023"},
       1,
       kAll,
       false},
      {"ScenarioRowOffsetBeyondIndex",
       [](Game& g) {
         g.layoutDamage = [](ScenarioDataLayout& l) {
           l.rows.push_back({999, std::uint32_t(l.scriptBytes.size() + 1)});
         };
       },
       {"アーカイブファイルが壊れています\noffset > indexOffset"},
       1,
       kAll,
       false},
  };

  // The translator's cases: one script added behind the others, its record checked.
  all.push_back({"ScriptOperandsPastData",
                 [](Game& g) {
                   // A list of 255 strings read from the index behind the script runs out of data:
                   // the instruction is dropped, the one before it stays.
                   addLastScript(g, ScriptSource().op(1).op(37).listWithCount(255, {"1"}));
                 },
                 {},
                 0,
                 kAll,
                 true,
                 "all",
                 [](const std::vector<ByteSpan>& scripts) {
                   EXPECT_EQ(std::vector<std::uint8_t>(scripts.back().begin(), scripts.back().end()),
                             (std::vector<std::uint8_t>{0x01, 0x00}));
                 }});
  all.push_back({"TextLongerThan1024Bytes",
                 [](Game& g) {
                   std::string text;
                   for (int i = 0; i < 1000; ++i) text += sj("あ");
                   addLastScript(g, ScriptSource().op(10).text(text).op(1));
                 },
                 {},
                 0,
                 kAll,
                 true,
                 "all",
                 [](const std::vector<ByteSpan>& scripts) {
                   // The text keeps its first 1023 bytes: 511 あ, coded B1, and the lead byte of the next.
                   std::vector<std::uint8_t> expected(1 + 511, 0xB1);
                   expected.front() = 0x0A;
                   for (const std::uint8_t byte : {0x82, 0x00, 0x01, 0x00}) expected.push_back(byte);
                   EXPECT_EQ(std::vector<std::uint8_t>(scripts.back().begin(), scripts.back().end()),
                             expected);
                 }});
  all.push_back({"ListOf255Strings",
                 [](Game& g) {
                   const std::vector<std::string> strings(255, "12345678");
                   addLastScript(g, ScriptSource().op(11).list(strings).op(1));
                 },
                 {},
                 0,
                 kAll,
                 true,
                 "all",
                 [](const std::vector<ByteSpan>& scripts) {
                   // val(s1) = 12345678, low byte 0x4E; every string is read, so opcode 1 follows.
                   EXPECT_EQ(std::vector<std::uint8_t>(scripts.back().begin(), scripts.back().end()),
                             (std::vector<std::uint8_t>{0x0B, 0x4E, 0x01, 0x00}));
                 }});
  return all;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DamagedGame : public testing::TestWithParam<Case> {};

TEST_P(DamagedGame, ConvertsWhatItCanAndSaysWhy) {
  const Case& c = GetParam();
  test::TempDir game, out;
  Game files = sampleFiles();
  c.damage(files);
  ASSERT_TRUE(files.write(game.path()));

  const Outcome run = convert(game.path(), out.path(), c.files);
  EXPECT_EQ(run.status, c.status) << run.messages;
  // The last line sums the run up; a run that wrote everything shows no error line.
  const std::string last = run.messages.substr(run.messages.rfind('\n', run.messages.size() - 2) + 1);
  EXPECT_TRUE(last.find("を書き出しました") != std::string::npos ||
              last.find("を作成しませんでした") != std::string::npos)
      << run.messages;
  if (c.status == 0) {
    EXPECT_EQ(run.messages.find("vurovaz: エラー: "), std::string::npos) << run.messages;
  }
  // Each message is the panel's own text, on one line of the command line.
  for (std::string message : c.messages) {
    for (std::size_t at; (at = message.find('\n')) != std::string::npos;) message.replace(at, 1, ": ");
    EXPECT_NE(run.messages.find(message), std::string::npos) << message << "\nshown:\n" << run.messages;
  }

  std::vector<std::uint8_t> imageBytes, scenarioBytes;
  const auto image = readDatabase(out / "qlrimg.pdb", imageBytes);
  const auto scenario = readDatabase(out / "qlrscn.pdb", scenarioBytes);
  if (c.imageRecords == kNone) {
    EXPECT_FALSE(fs::exists(out / "qlrimg.pdb"));
  } else {
    ASSERT_TRUE(image) << "qlrimg.pdb missing or unreadable";
    EXPECT_EQ(image->records.size(), c.imageRecords == kAll ? catalogued() : std::size_t(c.imageRecords));
  }
  if (!c.scenario) {
    EXPECT_FALSE(fs::exists(out / "qlrscn.pdb"));
  } else {
    ASSERT_TRUE(scenario) << "qlrscn.pdb missing or unreadable";
    ASSERT_GE(scenario->records.size(), 1u);
    if (c.scripts) {
      std::vector<ByteSpan> scripts;
      for (std::size_t i = 0; i + 1 < scenario->records.size(); ++i)
        scripts.push_back(scenario->records[i].bytes);
      c.scripts(scripts);
    }
  }
  for (const auto& entry : fs::directory_iterator(out.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "qlrimg.pdb" || name == "qlrscn.pdb") << "left behind: " << name;
  }
}

// What an in-process conversion showed and wrote; absent databases as empty byte strings.
struct InProcessRun {
  std::vector<std::string> calls;
  std::vector<std::uint8_t> image, scenario;
};

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

InProcessRun convertInProcess(const test::TempDir& game, const std::string& files, bool zlibOnly,
                              ModeCode mode) {
  test::TempDir out;
  test::RecordingPanel panel;
  ConversionJob job(panel, productionSteps());
  job.settings().gameFolder = game.folder();
  job.settings().outputFolder = out.path().string();
  job.settings().modeCode = mode;
  job.settings().fileSet = files == "scenario" ? kFileSetScenarioOnly : kFileSetAll;
  job.settings().workers = 2;
  job.settings().zlibInflateOnly = zlibOnly;
  EXPECT_EQ(job.startOrCancel(), StartResult::started);
  job.waitUntilIdle();
  return {panel.calls(), fileBytes(out / "qlrimg.pdb"), fileBytes(out / "qlrscn.pdb")};
}

TEST_P(DamagedGame, BothInflatersShowAndWriteTheSame) {
  if (!FastInflater().available()) GTEST_SKIP() << "this build inflates with zlib alone";
  const Case& c = GetParam();
  test::TempDir game;
  Game files = sampleFiles();
  c.damage(files);
  ASSERT_TRUE(files.write(game.path()));
  for (const ModeCode mode : {ModeCode{0x10}, ModeCode{0x90}}) {
    const InProcessRun fast = convertInProcess(game, c.files, false, mode);
    const InProcessRun zlib = convertInProcess(game, c.files, true, mode);
    EXPECT_EQ(fast.calls, zlib.calls) << "mode " << mode;
    EXPECT_TRUE(fast.image == zlib.image) << "qlrimg.pdb differs in mode " << mode;
    EXPECT_TRUE(fast.scenario == zlib.scenario) << "qlrscn.pdb differs in mode " << mode;
    EXPECT_FALSE(fast.calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedGame, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vurovaz

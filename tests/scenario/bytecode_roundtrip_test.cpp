// Every record the translator writes reads back to its end, and writing the instructions read
// gives the same bytes: over the sample game, the translator's fuzz regressions, and scripts
// that put every opcode row with its boundary values next to every other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_catalog.h"
#include "gamewriter/sample_game.h"
#include "gamewriter/scenario_archive_writer.h"
#include "scenario/bytecode_reader.h"
#include "scenario/picture_lookup.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "scenario/translator.h"
#include "support/cp932.h"
#include "support/program_run.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using gamewriter::ScriptSource;
using test::sj;

class RoundTrip : public ::testing::Test {
 protected:
  Bytes translate(ByteSpan source, std::size_t scriptLength) {
    const TranslateResult result = translateScript(source, scriptLength, table_, lookup_, area_);
    return Bytes(area_.begin(), area_.begin() + std::ptrdiff_t(result.length));
  }

  // The failure, or an empty string when the record reads to its end and writes back the same.
  static std::string roundTripFailure(const Bytes& record) {
    const BytecodeListing listing = readBytecode(record);
    if (listing.error != BytecodeError::none)
      return "stops at " + std::to_string(listing.errorOffset) + ": " +
             std::string(bytecodeErrorText(listing.error));
    if (listing.gaveUp) return "gave up";
    return encodeListing(listing) == record ? std::string() : "writes back other bytes";
  }

  const ImageCatalog catalog_ = fuzz::smallCatalog();
  const ScriptTable table_ = fuzz::smallScriptTable();
  const ShowMessage ignore_ = [](std::string_view) {};
  const PictureLookup lookup_ = [this](const PictureName& name) {
    return lookupPicture(catalog_, name, ignore_);
  };
  Bytes area_ = Bytes(script::kOutputAreaBytes);
};

std::string hex(const Bytes& bytes) {
  std::string out;
  char b[4];
  for (const std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    out += b;
  }
  return out;
}

// One source instruction of every opcode row, with the values at the edges of its encoding.
std::vector<ScriptSource> rowCases() {
  std::vector<ScriptSource> cases;
  const auto add = [&cases](ScriptSource s) { cases.push_back(std::move(s)); };
  for (const std::uint8_t op : {1, 36}) add(ScriptSource().op(op));
  add(ScriptSource().op(2).byte(255).text(""));
  add(ScriptSource().op(2).byte(0).text(sj("AＡ")));  // the same code byte twice
  add(ScriptSource().op(10).text(sj("・浩・「はい」")));
  add(ScriptSource().op(10).text(""));
  add(ScriptSource().op(4).byte(255).byte(255));
  for (const std::uint8_t a : {0, 3, 255}) add(ScriptSource().op(5).byte(a).list({sj("背景"), sj("公園")}));
  for (const std::uint8_t k : {0, 1, 4, 5, 6, 7, 255})
    add(ScriptSource().op(7).byte(k).list({"257", sj("背景"), sj("公園"), "0", sj("背景"), sj("公園")}));
  add(ScriptSource().op(7).byte(1).list({"n", ""}));
  add(ScriptSource().op(9).byte(0));
  add(ScriptSource().op(11).list({}));
  add(ScriptSource().op(11).list({"-1"}));
  for (const std::uint32_t v : {0u, 63u, 64u, 4095u, 4096u, 262143u, 262144u, 0xFFFFFFFFu})
    add(ScriptSource().op(16).u32(v));
  for (const std::uint32_t id : {100u, 999u}) add(ScriptSource().op(34).u32(id));
  // opcode 37 chooses by the whole k and writes its low byte
  for (const char* k : {"1", "2", "3", "6", "12", "257", "259", "262", "268", "-255", "5", ""})
    add(ScriptSource().op(37).list({k, sj("廊下"), "0", "", sj("日")}));
  add(ScriptSource().op(37).list({"3", "262144", "0", "7"}));  // s3 "0": a zero word and a second
  add(ScriptSource().op(37).list({"3", "64", "65536", "0"}));  // s3 whose word is 0
  add(ScriptSource().op(37).list({"3", "4096", "", "9"}));     // empty s3: one zero word
  add(ScriptSource().op(37).list({"6", sj("レジ"), "n", "4095"}));
  add(ScriptSource().op(37).list({"1", sj("沼"), "255", "256", sj("月曜")}));
  // dropped instructions between the others
  add(ScriptSource().op(8).byte(1));
  add(ScriptSource().op(13).list({"x"}));
  add(ScriptSource().op(0));
  return cases;
}

TEST_F(RoundTrip, EveryRowNextToEveryOther) {
  const std::vector<ScriptSource> cases = rowCases();
  ScriptSource all;
  for (std::size_t a = 0; a < cases.size(); ++a) {
    all.raw(cases[a].bytes());
    for (std::size_t b = 0; b < cases.size(); ++b) {
      ScriptSource pair;
      pair.raw(cases[a].bytes()).raw(cases[b].bytes()).raw(cases[a].bytes());
      const Bytes record = translate(pair.bytes(), pair.size());
      const std::string failure = roundTripFailure(record);
      ASSERT_EQ(failure, "") << "cases " << a << ", " << b << ": " << hex(record);
    }
  }
  const Bytes record = translate(all.bytes(), all.size());
  EXPECT_EQ(roundTripFailure(record), "") << hex(record);
}

TEST_F(RoundTrip, SampleGameScripts) {
  const gamewriter::SampleGame game = gamewriter::sampleGame({.pictures = 0, .scripts = 40});
  ASSERT_FALSE(game.scripts.empty());
  for (const auto& script : game.scripts) {
    const Bytes record = translate(script.source, script.source.size());
    EXPECT_EQ(roundTripFailure(record), "") << "script " << script.id << ": " << hex(record);
  }
}

// The regression inputs of the translator's fuzz target, with its options: 3 trailing bytes,
// the script length in the last two.
TEST_F(RoundTrip, TranslatorFuzzRegressions) {
  std::size_t inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VUROVAZ_FUZZ_DIR "/regressions/translate")) {
    const std::string file = test::readFileBytes(entry.path());
    const Bytes input(file.begin(), file.end());
    const Bytes body(input.begin(), input.end() - std::min<std::ptrdiff_t>(3, std::ptrdiff_t(input.size())));
    const std::size_t option = input.size() >= 3 ? loadLe16(input.data() + input.size() - 2) : 0;
    const std::size_t length = option == 0 ? body.size() : std::min(option, body.size());
    const Bytes record = translate(body, length);
    EXPECT_EQ(roundTripFailure(record), "") << entry.path() << ": " << hex(record);
    ++inputs;
  }
  EXPECT_GT(inputs, 0u);
}

}  // namespace
}  // namespace vurovaz

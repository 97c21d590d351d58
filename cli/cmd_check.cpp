/*
 * Loads an image database and a scenario database, gathers everything wrong with the pair in one
 * shared list of problems, and turns that list into a report and an exit status. The images are
 * checked first, because their count is the limit for the picture numbers in the scripts and their
 * mode is the one a game is converted in. With a game folder given, the game is converted afresh
 * into a temporary folder and both results are compared record by record with the given files.
 * Problems do not stop the checks; failing to load either given database does.
 */
#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/paths.h"
#include "base/visible_text.h"
#include "commands.h"
#include "database_file.h"
#include "game_catalog.h"
#include "image/catalog.h"
#include "image/convert_images.h"
#include "imaging/compress.h"
#include "imaging/record_reader.h"
#include "jobapi/job_context.h"
#include "jobapi/settings.h"
#include "path_text.h"
#include "pdb/pdb_format.h"
#include "scenario/bytecode_reader.h"
#include "scenario/convert_scenario.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"

namespace vurovaz::cli {
namespace {

namespace fs = std::filesystem;

struct CheckArguments {
  std::string images;
  std::string scenario;
  // Empty when no game was named; the comparison with a fresh conversion is then left out.
  std::string game;
};

// The result is cut at 255 characters, so callers pass numbers here and append names or error
// texts of unknown length with +. The values go through C varargs, so each must have the type its
// conversion expects, such as std::size_t for %zu.
std::string format(const char* pattern, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// Problems name both countings: r = 13 gives "image record 13 = picture 14".
std::string imageRecord(std::size_t r) { return format("image record %zu = picture %zu", r, r + 1); }
std::string scriptRecord(std::size_t r) { return format("scenario record %zu = script row %zu", r, r + 1); }

struct ImageFacts {
  std::size_t pictures = 0;
  // Stays false while no record with any bytes has been met; mode, width and height then mean
  // nothing, and the comparison with a game uses kDefaultModeCode.
  bool modeKnown = false;
  ModeCode mode = 0;
  int width = 0, height = 0;
};

// Decodes each record once, for its errors and for its format. The first record that is not empty
// sets the mode and size for the whole database, and later ones are held against it.
ImageFacts checkImages(const PdbFileView& file, std::vector<std::string>& problems) {
  ImageFacts facts;
  facts.pictures = file.records.size();
  bool mixed = false;
  for (std::size_t r = 0; r < file.records.size(); ++r) {
    const ByteSpan bytes = file.records[r].bytes;
    DecodedPicture picture;
    const RecordError error = readImageRecord(bytes, picture);
    // A record of exactly the limit size is reported as cut only if it also fails to decode; a
    // picture that happens to fill the limit and decodes is fine.
    if (bytes.size() == kType3SizeLimit && error != RecordError::none) {
      problems.push_back(imageRecord(r) +
                         ": cut at 65534 bytes by the converter's 64K limit; the handheld "
                         "shows only its first rows");
    } else if (error != RecordError::none) {
      problems.push_back(imageRecord(r) + ": " + std::string(recordErrorText(error)));
    }
    // An empty record has no format byte, so it can neither set the database's mode nor be
    // compared with it.
    if (bytes.empty()) continue;
    // The format byte is the mode code + 3; every record of a database has the same.
    const ModeCode mode = ModeCode(picture.format) - 3;
    if (!facts.modeKnown) {
      // In the 4-bit grey depth a byte holds two pixels, so 80 bytes a row with unit 1 make 160
      // pixels; at one per byte, 320 bytes with unit 2 also make 160.
      const int perByte = (picture.format & kModeDepthMask) == kModeGrey4 ? 2 : 1;
      // The whole struct is replaced, so the picture count set at the start has to be handed
      // through.
      facts = {facts.pictures, true, mode, picture.widthBytes * perByte / picture.unit, picture.height};
    } else if (mode != facts.mode && !mixed) {
      // Only the first record that departs from the mode is reported; otherwise one odd first
      // record would add a line for every picture after it.
      mixed = true;
      problems.push_back(imageRecord(r) + format(": format 0x%02X, but the first record's is 0x%02X",
                                                 unsigned(picture.format), unsigned(facts.mode + 3)));
    }
  }
  return facts;
}

struct ScenarioFacts {
  std::size_t scripts = 0;
  std::size_t pictureUses = 0;
  // Includes numbers beyond the image database, so the report can show a highest picture larger
  // than the picture count.
  std::size_t highestPicture = 0;
};

// Adds the picture uses to facts and reports operands that point outside the pair. Both kinds of
// number count from 1, so the count itself is still valid: with 120 pictures, 120 is record 119
// and 121 is reported.
void checkInstruction(const Instruction& instruction, std::size_t record, std::size_t pictures,
                      std::size_t scripts, ScenarioFacts& facts, std::vector<std::string>& problems) {
  for (const Operand& operand : instruction.operands) {
    if (operand.kind == OperandKind::picture) {
      // The operand carries more than the number, so the mask has to come before the test for 0
      // and the range check.
      const std::size_t number = operand.value & script::kPictureNumberMask;
      if (number == 0) continue;  // no picture: the name was not found when converting
      ++facts.pictureUses;
      facts.highestPicture = std::max(facts.highestPicture, number);
      if (number > pictures)
        problems.push_back(
            scriptRecord(record) +
            format(", offset 0x%04zX: picture %zu (record %zu) lies beyond the image database's "
                   "%zu pictures",
                   instruction.offset, number, number - 1, pictures));
    } else if (operand.kind == OperandKind::scriptRow && operand.value > scripts) {
      problems.push_back(scriptRecord(record) +
                         format(", offset 0x%04zX: script row %u lies beyond the %zu scripts",
                                instruction.offset, operand.value, scripts));
    }
  }
}

// Checks the decode table first, then reads each script's byte code. The number of scripts must be
// settled before the loop, since any script may refer to a row after its own.
ScenarioFacts checkScenario(const PdbFileView& file, std::size_t pictures,
                            std::vector<std::string>& problems) {
  ScenarioFacts facts;
  // The table is recognised by its unique id and only in last place. Without it every record
  // counts as a script; with it, 41 records mean 40 scripts.
  const bool hasTable = !file.records.empty() && file.records.back().uniqueId == pdb::kDecodeTableUniqueId;
  facts.scripts = hasTable ? file.records.size() - 1 : file.records.size();
  if (!hasTable) {
    problems.push_back(
        "scenario: the last record is not the decode table; the handheld cannot show the texts");
  } else {
    std::vector<std::uint8_t> table(kDecodeTableBytes);
    // The buffer starts at kDecodeTableBytes and is trimmed to the length the builder returns,
    // because the comparison below covers lengths as well as bytes.
    table.resize(buildDecodeTable(table));
    const ByteSpan stored = file.records.back().bytes;
    if (!std::equal(stored.begin(), stored.end(), table.begin(), table.end()))
      problems.push_back(
          format("scenario record %zu: the decode table differs from the one the converter writes",
                 file.records.size() - 1));
  }
  for (std::size_t r = 0; r < facts.scripts; ++r) {
    const PdbRecordView& record = file.records[r];
    // Ids must run on from kFirstRecordUniqueId without gaps, in record order, as jumps find their
    // script by id.
    if (record.uniqueId != pdb::kFirstRecordUniqueId + r)
      problems.push_back(scriptRecord(r) + format(": unique id 0x%06X, where jumps expect 0x%06zX",
                                                  unsigned(record.uniqueId), pdb::kFirstRecordUniqueId + r));
    const BytecodeListing listing = readBytecode(record.bytes);
    if (listing.gaveUp) problems.push_back(scriptRecord(r) + ": too ambiguous to read with certainty");
    if (listing.error != BytecodeError::none)
      problems.push_back(scriptRecord(r) + format(", offset 0x%04zX: ", listing.errorOffset) +
                         std::string(bytecodeErrorText(listing.error)));
    // Instructions in the listing are checked even when an error was reported for the record, so
    // one script can add several problems.
    for (const Instruction& instruction : listing.instructions)
      checkInstruction(instruction, r, pictures, facts.scripts, facts, problems);
  }
  return facts;
}

// Keeps the messages of a conversion run for the report instead of showing them.
class CollectingPanel final : public ConverterPanel {
 public:
  void setStatusText(std::string_view) override {}
  void showMessage(std::string_view) override { ++messages; }
  void showProgress(int, std::string_view) override {}
  void showWarning(std::string_view, std::string_view) override {}
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}
  int messages = 0;
};

// A fresh folder of its own, removed with everything in it.
class TempFolder {
 public:
  // On failure the path stays empty instead of the constructor reporting it; the user of the
  // folder has to test for that.
  TempFolder() {
#ifdef _WIN32
    // No mkdtemp on Windows: random names until one is a folder made here.
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && !error && path_.empty(); ++attempt) {
      const fs::path candidate = base / ("vurovaz-check-" + std::to_string(random()));
      // For a name already taken, create_directory returns false without an error and the loop
      // tries another; a real error ends it. Only a folder made here is stored, as the destructor
      // deletes whatever path_ names.
      if (fs::create_directory(candidate, error)) path_ = candidate;
    }
#else
    std::string pattern = textFromPath(fs::temp_directory_path() / "vurovaz-check-XXXXXX");
    // mkdtemp writes the final name over the X's in pattern, so pattern must be a writable string
    // and is read only after the call.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The records of the two files that differ, as one phrase: "records 3, 7 and 2 more".
std::string differingRecords(const PdbFileView& given, const PdbFileView& fresh) {
  // Only the records' bytes are compared, not header fields or unique ids. A record present in
  // just one file counts as differing: 10 records against 12 give at least 10 and 11.
  std::vector<std::size_t> differ;
  for (std::size_t r = 0; r < std::max(given.records.size(), fresh.records.size()); ++r) {
    const bool both = r < given.records.size() && r < fresh.records.size();
    if (!both || !std::equal(given.records[r].bytes.begin(), given.records[r].bytes.end(),
                             fresh.records[r].bytes.begin(), fresh.records[r].bytes.end()))
      differ.push_back(r);
  }
  if (differ.empty()) return given.records.size() == fresh.records.size() ? "" : "the header";
  std::string text = differ.size() == 1 ? "record" : "records";
  // At most five indexes are named: seven differing records give five numbers "and 2 more".
  for (std::size_t i = 0; i < std::min<std::size_t>(differ.size(), 5); ++i)
    text += (i == 0 ? " " : ", ") + std::to_string(differ[i]);
  if (differ.size() > 5) text += " and " + std::to_string(differ.size() - 5) + " more";
  return text;
}

// Converts the game afresh in the image database's mode and compares both databases with it.
void checkAgainstGame(const std::string& gameFolder, const DatabaseFile& images, const DatabaseFile& scenario,
                      const ImageFacts& facts, std::vector<std::string>& problems) {
  const GamePictures pictures = gamePictures(gameFolder);
  const std::string game = visibleText(gameFolder, TextEncoding::utf8);
  if (!pictures.complete) {
    problems.push_back("the game " + game + ": its picture archives could not all be read");
    return;
  }
  // A different count is reported, but the conversion still runs, so the report can also name the
  // records that differ.
  if (pictures.names.size() != facts.pictures)
    problems.push_back(format("the game's catalog has %zu pictures, the image database %zu: not made from it",
                              pictures.names.size(), facts.pictures));
  TempFolder temp;
  if (temp.path().empty()) {
    problems.push_back("cannot make a temporary folder to convert the game into");
    return;
  }
  JobSettings settings;
  settings.gameFolder = gameFolder;
  addTrailingSeparator(settings.gameFolder, kPathEncoding);
  settings.outputFolder = textFromPath(temp.path());
  // The mode comes from the image database itself; converting in another one would make its
  // pictures differ even for the right game.
  settings.modeCode = facts.modeKnown ? facts.mode : kDefaultModeCode;
  CollectingPanel panel;
  const std::atomic<int> noCancel{0};
  JobContext context(settings, panel, noCancel);
  ImageCatalog catalog;
  (void)buildCatalog(context, catalog);
  (void)convertScenario(context, catalog, 1000, 0);
  (void)convertImages(context, catalog, 1000, 0);
  (void)freeCatalog(catalog);

  // Each row ties a given database to the file name the conversion writes in the temporary folder.
  const struct {
    const DatabaseFile& given;
    const char* file;
    const char* what;
  } pairs[] = {{scenario, "qlrscn.pdb", "scenario database"}, {images, "qlrimg.pdb", "image database"}};
  for (const auto& pair : pairs) {
    DatabaseFile fresh;
    // The results of the conversion steps are dropped above, so a failed step shows up here, as a
    // file that is missing or does not load. The other database is still compared.
    if (!fs::exists(temp.path() / pair.file) ||
        !fresh.load(textFromPath(temp.path() / pair.file), std::nullopt)) {
      problems.push_back(std::string("the game could not be converted to compare the ") + pair.what);
      continue;
    }
    const std::string differ = differingRecords(pair.given.view(), fresh.view());
    if (!differ.empty())
      problems.push_back(std::string("the ") + pair.what + " was not made from this game" +
                         (std::string(pair.file) == "qlrimg.pdb"
                              ? " in mode " + std::string(modeName(settings.modeCode))
                              : std::string()) +
                         ": " + differ + " differ from a fresh conversion");
  }
}

[[nodiscard]] int runCheck(const CheckArguments& arguments) {
  DatabaseFile images, scenario;
  if (!images.load(arguments.images, DatabaseKind::image)) return kExitFailure;
  if (!scenario.load(arguments.scenario, DatabaseKind::scenario)) return kExitFailure;
  std::vector<std::string> problems;
  // Must come before the scenario check, which takes the picture count as its limit.
  const ImageFacts imageFacts = checkImages(images.view(), problems);
  const ScenarioFacts scenarioFacts = checkScenario(scenario.view(), imageFacts.pictures, problems);

  // The test for 0 keeps the unsigned count from wrapping round to a huge last record index.
  std::printf("%s: the image database, %zu pictures (records 0 to %zu = pictures 1 to %zu), %zu bytes",
              visibleText(arguments.images, TextEncoding::utf8).c_str(), imageFacts.pictures,
              imageFacts.pictures == 0 ? 0 : imageFacts.pictures - 1, imageFacts.pictures,
              images.bytes().size());
  if (imageFacts.modeKnown)
    std::printf(", mode %s (%d x %d pixels)", std::string(modeName(imageFacts.mode)).c_str(),
                imageFacts.width, imageFacts.height);
  std::printf(
      "\n%s: the scenario database, %zu scripts and the decode table, %zu bytes; %zu picture uses, the "
      "highest picture %zu\n",
      visibleText(arguments.scenario, TextEncoding::utf8).c_str(), scenarioFacts.scripts,
      scenario.bytes().size(), scenarioFacts.pictureUses, scenarioFacts.highestPicture);
  if (!arguments.game.empty()) {
    // The success line for the game depends only on what the comparison adds, so it can appear
    // even when earlier checks found problems.
    const std::size_t before = problems.size();
    checkAgainstGame(arguments.game, images, scenario, imageFacts, problems);
    if (problems.size() == before)
      std::printf("Both databases are what this game converts to in mode %s.\n",
                  std::string(modeName(imageFacts.modeKnown ? imageFacts.mode : kDefaultModeCode)).c_str());
  }
  if (problems.empty()) {
    std::puts("No problems found: the pair is ready for the handheld.");
    return kExitOk;
  }
  std::printf("%zu problem(s):\n", problems.size());
  for (const auto& problem : problems) std::printf("  %s\n", problem.c_str());
  return kExitFailure;
}

}  // namespace

// "vurovaz check qlrimg.pdb qlrscn.pdb [--game DIR]": the one command to run before copying the
// pair to the handheld.
void addCheckCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("check", "Check a qlrimg.pdb and qlrscn.pdb pair before copying it");
  // Shared with the callback, which runs during parsing, after this function has returned; the
  // options write into the same object.
  auto arguments = std::make_shared<CheckArguments>();
  command->add_option("images", arguments->images, "The image database (qlrimg.pdb)")->required();
  command->add_option("scenario", arguments->scenario, "The scenario database (qlrscn.pdb)")->required();
  // With VUROVAZ_GAME_DIR set, the conversion and comparison run even if --game is not typed.
  command
      ->add_option("--game", arguments->game,
                   "The game folder: both databases must be what it converts to (the mode is read from the "
                   "images)")
      ->envname("VUROVAZ_GAME_DIR");
  command->footer(kNumberingFooter);
  command->callback([arguments, &exitCode] { exitCode = runCheck(*arguments); });
}

}  // namespace vurovaz::cli

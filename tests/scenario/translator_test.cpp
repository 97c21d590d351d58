/*
 * Feeds source scripts to translateScript and compares the byte code it writes, as hex text, with
 * the expected one. The fixture provides what the translator depends on: a picture lookup over a
 * small catalog, whose messages are collected, and a script table that turns ids into rows. The
 * tests go through the operand forms, then the three limits: the script's length, the end of the
 * data and the size of the output area. An instruction that cannot be finished leaves no bytes,
 * and the code is padded to an even length. The last two tests cover the number helpers by
 * themselves.
 */
#include "scenario/translator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "gamewriter/scenario_archive_writer.h"
#include "scenario/picture_lookup.h"
#include "scenario/script_format.h"
#include "scenario/text_encoding.h"
#include "support/cp932.h"

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using gamewriter::ScriptSource;
using test::sj;

std::string hex(ByteSpan bytes) {
  std::string out;
  for (const auto b : bytes) {
    char text[4];
    std::snprintf(text, sizeof text, out.empty() ? "%02X" : " %02X", b);
    out += text;
  }
  return out;
}

PictureName nameOf(const std::string& part1, const std::string& part2) {
  PictureName name{};
  std::size_t at = 0;
  for (const auto& part : {part1, part2}) {
    for (const char c : part) name.at(at++) = static_cast<std::uint8_t>(c);
    name.at(at++) = 0;
  }
  return name;
}

struct Translate : ::testing::Test {
  ImageCatalog catalog;
  ScriptTable scripts;
  std::vector<std::string> messages;
  // Goes through the real lookupPicture, so the tests also see its fallback numbers, and a failed
  // lookup lands in messages.
  PictureLookup lookup = [this](const PictureName& name) {
    return lookupPicture(catalog, name, [this](std::string_view text) { messages.emplace_back(text); });
  };

  void SetUp() override {
    catalog.entries.assign(kCatalogCapacity, CatalogEntry{});
    // A picture's number is its place in this list, counted from 1. The last is stored as 02１ but
    // asked for as 02, so it comes out as 8 + 8192 = 0x2008, written 20 08.
    const std::vector<PictureName> names = {
        nameOf(sj("アイキャッチ用立ち絵"), sj("祐美")),  // 1
        nameOf(sj("アイキャッチ用立ち絵"), sj("礼")),    // 2
        nameOf("BG", "01"),                              // 3
        nameOf(sj("移動画面"), sj("キャラ絵/祐美1")),    // 4
        nameOf(sj("移動画面"), sj("キャラ絵/x")),        // 5
        nameOf("L", "R"),                                // 6
        nameOf("pic", "a"),                              // 7
        nameOf("BG", sj("02１")),                        // 8, found by the fallback
    };
    for (std::size_t i = 0; i < names.size(); ++i) catalog.entries[i].name = names[i];
    // Script 100 is row 1 and script 200 row 2; the empty entry at the end stops the search for
    // other ids.
    scripts.entries = {{100, 0, 1}, {200, 1, 1}, {}};
  }

  // The byte code for source, with an output area of outputBytes.
  std::string run(const Bytes& source, std::size_t scriptLength, std::size_t outputBytes,
                  TranslateResult& result) {
    // The 8 marker bytes lie outside the span given to the translator, so a write past the area
    // changes the first of them.
    Bytes output(outputBytes + 8, 0xEE);
    result =
        translateScript(source, scriptLength, scripts, lookup, MutableByteSpan(output).first(outputBytes));
    EXPECT_EQ(result.length % 2, 0u);
    EXPECT_EQ(output[outputBytes], 0xEE) << "written past the output area";
    return hex(ByteSpan(output).first(result.length));
  }
  // For scripts expected to translate completely: it takes the whole source as the script and
  // fails the test if either the output area or the data ran out.
  std::string run(const Bytes& source) {
    TranslateResult result;
    const std::string code = run(source, source.size(), script::kOutputAreaBytes, result);
    EXPECT_FALSE(result.outputFull || result.sourceEnded);
    return code;
  }
};

ScriptSource S() { return ScriptSource(); }

TEST_F(Translate, InstructionsAndOperandForms) {
  // Opcode 4 packs two operands into one byte: 2 << 6 | 5 = 85. Opcode 5 does likewise with a
  // 16-bit picture number: 6 mod 4 = 2 goes to the top two bits above picture 7, giving 80 07. The
  // 0x1234 passed along with a text is not written. Opcodes 34 and 35 write the row of a script
  // instead of its id, as two bytes with the high one first, and 0 for an unknown id.
  const struct {
    const char* what;
    Bytes source;
    const char* code;
  } cases[] = {
      {"empty script", {}, ""},
      {"one bare opcode and the pad", {0x01}, "01 00"},
      {"every bare opcode",
       {1, 3, 6, 12, 17, 19, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 36},
       "01 03 06 0C 11 13 18 19 1A 1B 1C 1D 1E 1F 20 21 24 00"},
      {"dropped opcodes", {0x00, 0x0F, 0x26, 0xFF, 0x08, 0x33}, ""},
      {"opcode 4", {0x04, 0x02, 0x05}, "04 85"},
      {"opcode 9", {0x09, 0x07}, "09 07"},
      {"opcode 2", S().op(2).byte(5).text(sj("祐美「あ」"), 0x1234).bytes(), "02 05 14 B1 A3 00"},
      {"opcode 10", S().op(10).text(sj("祐美さん")).bytes(), "0A 15 BB DD 00 00"},
      {"opcode 5 keeps a mod 4 in the top bits", S().op(5).byte(6).list({"pic", "a"}).bytes(), "05 80 07 00"},
      {"opcode 11", S().op(11).list({"42"}).bytes(), "0B 2A"},
      {"opcode 11 with an empty list", S().op(11).list({}).bytes(), "0B 00"},
      {"opcodes 13 and 14 skip their list", S().op(13).list({"a", "b"}).op(14).list({"c"}).op(1).bytes(),
       "01 00"},
      {"opcode 16 packs", S().op(16).u32(100).bytes(), "10 41 24 00"},
      {"opcode 16 zero", S().op(16).u32(0).bytes(), "10 00"},
      {"opcode 16 4096", S().op(16).u32(4096).bytes(), "10 41 40 00"},
      {"opcode 16 all ones", S().op(16).u32(0xFFFFFFFF).bytes(), "10 7F 7F 3F"},
      {"every packed opcode",
       S().op(18).u32(1).op(20).u32(2).op(21).u32(3).op(22).u32(4).op(23).u32(5).bytes(),
       "12 01 14 02 15 03 16 04 17 05"},
      {"opcode 34 gives the row", S().op(34).u32(100).bytes(), "22 00 01 00"},
      {"opcode 35 gives the row", S().op(35).u32(200).bytes(), "23 00 02 00"},
      {"an id not in the table", S().op(34).u32(999).bytes(), "22 00 00 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.source), c.code) << c.what;
  EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Translate, Opcode7ByK) {
  // The first byte, k, selects how the list is read. Kinds 0, 2, 3 and 4 write one number by its
  // low byte, so -1 gives FF and "x" gives 00. Kind 1 writes two picture numbers: the first from
  // the name that starts s1, so 礼服 looks up 礼, the second from s2 and s3. Kinds 5 and 6 write four
  // bytes and then a picture number.
  const struct {
    const char* what;
    Bytes source;
    const char* code;
  } cases[] = {
      {"k 0", S().op(7).byte(0).list({"12"}).bytes(), "07 00 0C 00"},
      {"k 2", S().op(7).byte(2).list({"13"}).bytes(), "07 02 0D 00"},
      {"k 3", S().op(7).byte(3).list({"-1"}).bytes(), "07 03 FF 00"},
      {"k 4", S().op(7).byte(4).list({"x"}).bytes(), "07 04 00 00"},
      {"k 1, both eye-catch pictures", S().op(7).byte(1).list({sj("祐美"), "BG", "01"}).bytes(),
       "07 01 00 01 00 03"},
      {"k 1, 礼 takes two bytes, P2 by fallback", S().op(7).byte(1).list({sj("礼服"), "BG", "02"}).bytes(),
       "07 01 00 02 20 08"},
      {"k 1, n and empty s2 look nothing up", S().op(7).byte(1).list({"nobody", ""}).bytes(),
       "07 01 00 00 00 00"},
      {"k 1, 久 and （", S().op(7).byte(1).list({sj("久美"), sj("（無し）"), "x"}).bytes(),
       "07 01 00 00 00 00"},
      {"k 1, 奈", S().op(7).byte(1).list({sj("奈々")}).bytes(), "07 01 00 00 00 00"},
      {"k 5", S().op(7).byte(5).list({"1", "2", "3", "4", "L", "R"}).bytes(), "07 05 01 02 03 04 00 06"},
      {"k 6 without s5", S().op(7).byte(6).list({"1", "2", "3", "4"}).bytes(), "07 06 01 02 03 04 00 00"},
      {"k 9 writes nothing more; the list is skipped", S().op(7).byte(9).list({"5", "L"}).op(1).bytes(),
       "07 09 01 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.source), c.code) << c.what;
  // A failed lookup would leave a message, so the empty list shows that names starting with n, 久
  // or 奈, and an s2 that is empty or starts with （, are not looked up.
  EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Translate, Opcode37ByTheWholeValue) {
  // The whole number selects the form, though only its low byte is written: 257 goes out as 01 but
  // is not handled as 1. Unknown names get a number of their own: 24 for a place, 07 for a
  // weekday, 09 for a spot. In form 6 a CP932 name is looked up with a 1 behind it, 祐美 as
  // キャラ絵/祐美1, an ASCII name as it stands. The packed 70 is 64 + 6, hence 41 06.
  const struct {
    const char* what;
    Bytes source;
    const char* code;
  } cases[] = {
      {"5 writes only k", S().op(37).list({"5", "9"}).bytes(), "25 05"},
      {"99", S().op(37).list({"99"}).bytes(), "25 63"},
      {"257 writes 01 and nothing more", S().op(37).list({"257", sj("廊下"), "10"}).bytes(), "25 01"},
      {"1: place, two values, weekday", S().op(37).list({"1", sj("廊下"), "10", "30", sj("日")}).bytes(),
       "25 01 23 0A 1E 06"},
      {"1: names not in their lists", S().op(37).list({"1", sj("宇宙"), "0", "0", "x"}).bytes(),
       "25 01 24 00 00 07"},
      {"2", S().op(37).list({"2", "7"}).bytes(), "25 02 07 00"},
      {"4", S().op(37).list({"4", "8"}).bytes(), "25 04 08 00"},
      {"11", S().op(37).list({"11", "9"}).bytes(), "25 0B 09 00"},
      {"12", S().op(37).list({"12", "300"}).bytes(), "25 0C 2C 00"},
      {"3 with s3", S().op(37).list({"3", "100", "5", "6"}).bytes(), "25 03 41 24 00 05 00 06"},
      {"3 without s3", S().op(37).list({"3", "100"}).bytes(), "25 03 41 24 00 00"},
      {"6 with a CP932 character name", S().op(37).list({"6", sj("トイレ"), sj("祐美"), "70"}).bytes(),
       "25 06 03 00 04 41 06 00"},
      {"6 with an ASCII name", S().op(37).list({"6", sj("テラス"), "x", "1"}).bytes(), "25 06 08 00 05 01"},
      {"6 with n and an unknown spot", S().op(37).list({"6", "?", "none", "0"}).bytes(), "25 06 09 00 00 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.source), c.code) << c.what;
  EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Translate, MissingPicturesAreReportedAndWrittenAsZero) {
  // The top two bits still carry the first operand, 1 << 6 = 40, although the picture number below
  // them is 0.
  EXPECT_EQ(run(S().op(5).byte(1).list({"no", "such"}).bytes()), "05 40 00 00");
  EXPECT_EQ(run(S().op(37).list({"6", sj("レジ"), sj("謎"), "0"}).bytes()), "25 06 04 00 00 00");
  EXPECT_THAT(messages, ::testing::ElementsAre("no/such", sj("移動画面/キャラ絵/謎1")));
}

TEST_F(Translate, ReadsAnInstructionWholePastTheScriptsEnd) {
  // The script is 1 byte long, but the data goes on. The length limits where an instruction may
  // begin, not where its operands end: opcode 9 still gets its 07, while the 01 behind it is not
  // started.
  const Bytes data = {0x09, 0x07, 0x01};
  TranslateResult result;
  EXPECT_EQ(run(data, 1, script::kOutputAreaBytes, result), "09 07");
  EXPECT_FALSE(result.sourceEnded);
}

TEST_F(Translate, OperandsPastTheEndOfTheDataEndTheScript) {
  // Each source has a complete opcode 1 in front, so "01 00" shows that the broken instruction is
  // dropped together with its opcode, while the code before it is kept and padded.
  const struct {
    const char* what;
    Bytes source;
    const char* code;
  } cases[] = {
      {"missing byte", {0x01, 0x09}, "01 00"},
      {"missing u32 bytes", {0x01, 0x10, 0x01, 0x02}, "01 00"},
      {"text without its zero byte", {0x01, 0x0A, 0x00, 0x00, 'a', 'b'}, "01 00"},
      {"text without its field", {0x01, 0x0A, 0x00}, "01 00"},
      {"list shorter than its count", S().op(1).op(11).listWithCount(3, {"1", "2"}).bytes(), "01 00"},
  };
  for (const auto& c : cases) {
    TranslateResult result;
    EXPECT_EQ(run(c.source, c.source.size(), script::kOutputAreaBytes, result), c.code) << c.what;
    EXPECT_TRUE(result.sourceEnded) << c.what;
  }
}

TEST_F(Translate, LongTextsAndListsAreCutToTheirArea) {
  const std::string longText(2000, 'x');
  // The text is cut to the area less its zero byte, but reading goes on behind its real end: the
  // opcode 1 that follows is translated and not lost in the rest of the x's.
  EXPECT_EQ(run(S().op(10).text(longText).op(1).bytes()),
            "0A " + hex(Bytes(script::kStringAreaBytes - 1, 'x')) + " 00 01");
  // s3 does not fit the 1024-byte list area; it and every string after it read as empty.
  EXPECT_EQ(run(S().op(37).list({"3", "100", std::string(1100, '7'), "6"}).op(1).bytes()),
            "25 03 41 24 00 00 01 00");
}

TEST_F(Translate, AFullOutputAreaEndsAtTheLastWholeInstruction) {
  const auto text = S().op(2).byte(5).text(sj("あい")).bytes();  // 02 05 B1 B2 00
  // The area holds 6 bytes. Opcode 1 and the 5-byte text fill it exactly; after two of opcode 1
  // the text would need a seventh byte and is left out whole. Three of them leave an odd length,
  // and the pad byte still fits.
  const struct {
    const char* what;
    Bytes source;
    const char* code;
  } cases[] = {
      {"fits exactly, the next does not", S().op(1).raw(text).op(1).bytes(), "01 02 05 B1 B2 00"},
      {"the text does not fit", S().op(1).op(1).raw(text).bytes(), "01 01"},
      {"padded after the cut", S().op(1).op(1).op(1).raw(text).bytes(), "01 01 01 00"},
  };
  for (const auto& c : cases) {
    TranslateResult result;
    EXPECT_EQ(run(c.source, c.source.size(), 6, result), c.code) << c.what;
    EXPECT_TRUE(result.outputFull) << c.what;
  }
}

TEST(PackedNumber, Boundaries) {
  // Six bits go into a byte, highest first, and 0x40 marks the bytes that have another one behind
  // them: 64 is 1 * 64 + 0, hence 41 00. The number of bytes follows from the whole value and
  // stops at three, so 262144 (2 to the power 18) still takes three although its low 18 bits are
  // 0.
  const struct {
    std::uint32_t value;
    Bytes code;
  } cases[] = {
      {0, {0x00}},
      {63, {0x3F}},
      {64, {0x41, 0x00}},
      {4095, {0x7F, 0x3F}},
      {4096, {0x41, 0x40, 0x00}},
      {262143, {0x7F, 0x7F, 0x3F}},
      {262144, {0x40, 0x40, 0x00}},  // only the low 18 bits survive
  };
  for (const auto& c : cases) {
    Bytes out;
    appendPacked(out, c.value);
    EXPECT_EQ(out, c.code) << c.value;
  }
}

TEST(DecimalValue, FollowsStrtolOn32Bits) {
  // Leading white space and one sign are accepted, and reading stops at the first byte that is no
  // ASCII digit; with no digits the value is 0. Too large numbers stop at the 32-bit limits even
  // where the platform's long has 64 bits.
  const struct {
    std::string text;
    std::int32_t value;
  } cases[] = {
      {"", 0},
      {"42", 42},
      {" \t\n-17x", -17},
      {"+8", 8},
      {"--1", 0},
      {"- 1", 0},
      {"x7", 0},
      {sj("７"), 0},
      {"2147483647", INT32_MAX},
      {"99999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(decimalValue(c.text), c.value) << "\"" << c.text << "\"";
  // The view ends in the middle of the digits with no zero byte there, so a reader that looked for
  // one would return 12345.
  EXPECT_EQ(decimalValue(std::string_view("12345", 2)), 12) << "reads only the given bytes";
}

}  // namespace
}  // namespace vurovaz

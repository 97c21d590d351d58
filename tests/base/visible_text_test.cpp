/*
 * Checks how text of unknown origin is made printable on one line: characters valid in the given
 * encoding pass through, while control characters and broken sequences come out as \xNN, one group
 * for each byte. A table fixes the expected text for chosen inputs in both encodings, and a sweep
 * over byte values then checks two properties that must hold whatever the input.
 */
#include "base/visible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vurovaz {
namespace {

using namespace std::string_view_literals;

struct Case {
  TextEncoding encoding;
  // The rows use sv literals because these carry their length: "x\x00y\x7f" would end at the NUL
  // if it were built from a plain pointer.
  std::string_view input;
  std::string_view shown;
  const char* what;
};

TEST(VisibleText, Table) {
  // After a broken sequence the scan resumes at the next byte, so 81 1B gives \x81\x1b and the ESC
  // is escaped as well. The digit 2 in "\xc2\x9b\x32J" is written as \x32 since a plain 2 would be
  // read as part of the hex escape before it.
  const Case cases[] = {
      {TextEncoding::cp932, "Back_c 01"sv, "Back_c 01"sv, "plain ASCII is kept"},
      {TextEncoding::cp932, "\x82\xa0\x83\x41\x95\x5c"sv, "\x82\xa0\x83\x41\x95\x5c"sv,
       "double-byte characters, trail 0x5C included"},
      {TextEncoding::cp932, "\xb1\xdf"sv, "\xb1\xdf"sv, "half-width katakana"},
      {TextEncoding::cp932, "C:\\Game\\"sv, "C:\\Game\\"sv, "a backslash stays a separator"},
      {TextEncoding::cp932, "\x1b[2Jevil"sv, "\\x1b[2Jevil"sv, "ESC"},
      {TextEncoding::cp932, "a\r\nb\tc"sv, "a\\x0d\\x0ab\\x09c"sv, "CR, LF and TAB: the row stays one line"},
      {TextEncoding::cp932, "x\x00y\x7f"sv, "x\\x00y\\x7f"sv, "NUL and DEL"},
      {TextEncoding::cp932, "\x80\xa0\xfd\xfe\xff"sv, "\\x80\\xa0\\xfd\\xfe\\xff"sv,
       "bytes that are no CP932 character"},
      {TextEncoding::cp932, "\x81\x1b[2J"sv, "\\x81\\x1b[2J"sv,
       "a lead byte does not swallow the ESC after it"},
      {TextEncoding::cp932, "\x81\x7f"sv, "\\x81\\x7f"sv, "DEL is no trail byte"},
      {TextEncoding::cp932, "ab\x82"sv, "ab\\x82"sv, "a lead byte at the end"},
      {TextEncoding::cp932, ""sv, ""sv, "empty"},

      {TextEncoding::utf8, "Back_c 01"sv, "Back_c 01"sv, "plain ASCII is kept"},
      {TextEncoding::utf8, "\xe3\x81\x82\xef\xbd\xb1\xc2\xa0\xf0\x9f\x98\x80"sv,
       "\xe3\x81\x82\xef\xbd\xb1\xc2\xa0\xf0\x9f\x98\x80"sv, "characters of two, three and four bytes"},
      {TextEncoding::utf8, "\xef\xbf\xbd"sv, "\xef\xbf\xbd"sv, "the replacement character"},
      {TextEncoding::utf8, "\x1b]0;title\x07"sv, "\\x1b]0;title\\x07"sv, "ESC and BEL"},
      {TextEncoding::utf8, "a\r\nb\tc\x7f"sv, "a\\x0d\\x0ab\\x09c\\x7f"sv, "CR, LF, TAB and DEL"},
      {TextEncoding::utf8, "\xc2\x9b\x32J"sv, "\\xc2\\x9b2J"sv, "C1 control (CSI) as its bytes"},
      {TextEncoding::utf8, "\xc2\x85"sv, "\\xc2\\x85"sv, "C1 next line"},
      {TextEncoding::utf8, "\xc0\xaf\xe0\x80\xaf"sv, "\\xc0\\xaf\\xe0\\x80\\xaf"sv, "overlong forms"},
      {TextEncoding::utf8, "\xed\xa0\x80"sv, "\\xed\\xa0\\x80"sv, "a surrogate"},
      {TextEncoding::utf8, "\xf4\x90\x80\x80"sv, "\\xf4\\x90\\x80\\x80"sv, "past U+10FFFF"},
      {TextEncoding::utf8, "\xe3\x81\x1b"sv, "\\xe3\\x81\\x1b"sv,
       "a cut character does not swallow the ESC after it"},
      {TextEncoding::utf8, "\xe3\x81"sv, "\\xe3\\x81"sv, "a character cut at the end"},
      {TextEncoding::utf8, "\x82\xa0"sv, "\\x82\\xa0"sv, "CP932 bytes are not UTF-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(visibleText(c.input, c.encoding), c.shown) << c.what;
}

// Whatever the bytes, the shown text holds no C0 byte or DEL and, shown again, stays as it is
// (so it holds no C1 control and no broken character either).
TEST(VisibleText, EveryByteAloneAndAfterALeadIsSafe) {
  for (const auto encoding : {TextEncoding::cp932, TextEncoding::utf8}) {
    // -1 stands for no lead, so the byte is tried alone; 0x81 and 0xE0 open double-byte characters
    // in CP932, 0xC2 and 0xE3 characters of two and three bytes in UTF-8.
    for (int lead : {-1, 0x81, 0xE0, 0xC2, 0xE3}) {
      for (int b = 0; b < 256; ++b) {
        std::string input;
        if (lead >= 0) input += static_cast<char>(lead);
        input += static_cast<char>(b);
        const std::string shown = visibleText(input, encoding);
        for (const char ch : shown) {
          // Where char is signed, a byte from 0x80 up is negative and would count as below 0x20
          // without this cast.
          const auto u = static_cast<unsigned char>(ch);
          ASSERT_FALSE(u < 0x20 || u == 0x7F) << "byte " << b << " after " << lead;
        }
        // An escape is itself plain ASCII and a backslash is not escaped, so a second pass has
        // nothing to change.
        ASSERT_EQ(visibleText(shown, encoding), shown) << "byte " << b << " after " << lead;
      }
    }
  }
}

}  // namespace
}  // namespace vurovaz

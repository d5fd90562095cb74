/*
 * Checks conversions between ANSI code page 1252, OEM code page 437, Unicode and UTF-8, plus the
 * case mapping of ANSI bytes. Most tests walk a table whose rows pair an input with its expected
 * result, and a row is run in both directions where the mapping can be reversed. The functions are
 * called without any setup.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace {

using namespace kv::cp;

TEST(Codepage, Cp1252HighControlsAreNotLatin1) {
  struct Case { unsigned char c; char32_t u; };
  const Case cases[] = {
      {0x80, 0x20AC}, {0x82, 0x201A}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x8C, 0x0152},
      {0x92, 0x2019}, {0x93, 0x201C}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9F, 0x0178},
      {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x41, 0x0041},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ansi_to_unicode(c.c), c.u) << int(c.c);
    EXPECT_EQ(unicode_to_ansi(c.u), c.c) << int(c.c);
  }
  // the five holes of 1252 have no character, and nothing maps onto them
  for (unsigned char c : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(ansi_to_unicode(c), 0xFFFDu);
  EXPECT_EQ(unicode_to_ansi(0x0081), -1);  // C1 control is not a 1252 byte
  EXPECT_EQ(unicode_to_ansi(0x0100), -1);
  EXPECT_EQ(unicode_to_ansi(0xFFFD), -1);
}

TEST(Codepage, Utf8RoundTripOfEveryDefinedByte) {
  // Byte 0 and the five holes are left out, so the string holds 250 bytes. A hole would become
  // U+FFFD, which has no byte to come back to.
  std::string all;
  for (int c = 1; c < 256; ++c)
    if (ansi_to_unicode(static_cast<unsigned char>(c)) != 0xFFFD) all += static_cast<char>(c);
  std::string utf8 = ansi_to_utf8(all);
  EXPECT_EQ(utf8_to_ansi(utf8), all);
  std::string exact;
  EXPECT_TRUE(utf8_to_ansi_exact(utf8, exact));
  EXPECT_EQ(exact, all);
  EXPECT_EQ(ansi_to_utf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(ansi_to_utf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
}

TEST(Codepage, MalformedUtf8) {
  // A byte that fits no valid sequence costs one '?', and decoding resumes at the next byte: C3 28
  // gives "?(", so the bracket is not swallowed. A valid sequence that 1252 lacks costs a single
  // '?' for all its bytes.
  struct Case { std::string in; std::string lenient; };
  const Case cases[] = {
      {"A\xC3", "A?"},                 // cut sequence at the end
      {"\xC3(", "?("},                 // bad continuation byte
      {"\xC0\xAF", "??"},              // overlong slash
      {"\xED\xA0\x80", "???"},         // surrogate
      {"\xFF\xFE", "??"},
      {"\xE2\x82", "??"},              // euro cut short
      {"\xF0\x9F\x98\x80", "?"},       // valid, but outside 1252
      {"\xC3\xA9\xE2\x82\xAC", "\xE9\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_to_ansi(c.in), c.lenient) << c.in;
    std::string out;
    // No input holds a real '?', so a '?' in the expected text means a loss, and then the exact
    // form must return false.
    EXPECT_EQ(utf8_to_ansi_exact(c.in, out), c.lenient.find('?') == std::string::npos) << c.in;
  }
  EXPECT_EQ(utf8_to_ansi("\xF0\x9F\x98\x80", '_'), "_");
}

TEST(Codepage, Cp437BoxAndAccents) {
  struct Case { unsigned char oem; char32_t u; };
  const Case cases[] = {
      {0xC4, 0x2500}, {0xB3, 0x2502}, {0xDA, 0x250C}, {0xBF, 0x2510}, {0xC0, 0x2514},
      {0xD9, 0x2518}, {0xC5, 0x253C}, {0xCD, 0x2550}, {0xBA, 0x2551}, {0xC9, 0x2554},
      {0xDB, 0x2588}, {0xB0, 0x2591}, {0x82, 0x00E9}, {0x87, 0x00E7}, {0x85, 0x00E0},
      {0x90, 0x00C9}, {0xE1, 0x00DF}, {0xFF, 0x00A0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oem_to_unicode(c.oem), c.u) << int(c.oem);
    EXPECT_EQ(unicode_to_oem(c.u), c.oem) << int(c.oem);
  }
  EXPECT_EQ(oem_to_unicode(0x01), 0x01u);
  // With the flag set, a control code gives its screen picture instead of the control character.
  EXPECT_EQ(oem_to_unicode(0x01, true), 0x263Au);
  EXPECT_EQ(oem_to_utf8("\xC9\xCD\xBB"), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
}

TEST(Codepage, AnsiOemConversions) {
  // accents that 437 has survive both ways
  EXPECT_EQ(ansi_to_oem("\xE9\xE8\xE0\xE7"), "\x82\x8A\x85\x87");
  EXPECT_EQ(oem_to_ansi("\x82\x8A\x85\x87"), "\xE9\xE8\xE0\xE7");
  // what 437 lacks gets a close letter or '_'
  EXPECT_EQ(ansi_to_oem("\xC0\xC8"), "AE");   // À and È are not in 437
  EXPECT_EQ(ansi_to_oem("\x8A"), "S");         // Š
  EXPECT_EQ(ansi_to_oem("\x80"), "_");         // euro
  // box characters have no ANSI form
  EXPECT_EQ(oem_to_ansi("\xC4\xB3\xC5\xDB"), "-|+#");
}

TEST(Codepage, AnsiUpperOfAccentedLetters) {
  // The distance between the cases varies: 0xE9 to 0xC9 is 0x20, 0x9A to 0x8A is 0x10, and 0xFF to
  // 0x9F is 0x60, so one fixed offset cannot serve.
  struct Case { unsigned char lower, upper; };
  const Case cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {0xE9, 0xC9}, {0xE0, 0xC0}, {0xE7, 0xC7}, {0xFE, 0xDE},
      {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ansi_upper(c.lower), c.upper) << int(c.lower);
    EXPECT_EQ(ansi_lower(c.upper), c.lower) << int(c.upper);
  }
  // no partner: unchanged
  for (unsigned char c : {0xDF, 0xB5, 0xF7, 0xD7, 0x31, 0x5F})
    EXPECT_EQ(ansi_upper(c), c) << int(c);
  // 0xD7 and 0xF7 are the multiplication and division signs. They lie 0x20 apart like a letter
  // pair but must not turn into each other.
  EXPECT_EQ(ansi_lower(0xD7), 0xD7);
  EXPECT_EQ(ansi_upper("r\xE9pertoire \xE0 \xE9t\xE9"), "R\xC9PERTOIRE \xC0 \xC9T\xC9");
}

}  // namespace

/*
 * Checks the helpers for file names, paths, wildcards and fixed-width text. Names follow the DOS
 * form of up to eight characters plus an extension of up to three, and the tables hold the limits
 * and odd shapes of that form. Many helpers edit a caller's buffer in place, so the tests copy
 * each literal into an array first. Only the length-limited append also reports to the user, so
 * its test attaches a fake screen.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fake_backend.h"
#include "services/messages.h"
#include "services/names.h"

namespace {

TEST(Names, NameValidity) {
  // The result is 1 for a bad name. A blank is allowed inside but not at either end, and a dot is
  // refused because the extension is handled apart. An empty name passes.
  struct Case { const char* text; int invalid; };
  const Case cases[] = {
      {"", 0},          {"README", 0},   {"READ ME", 0},  {" README", 1}, {"README ", 1},
      {" ", 1},         {"A*", 1},       {"A?", 1},       {"A.B", 1},     {"A:B", 1},
      {"A\\B", 1},      {"A\"B", 1},     {"A+B", 1},      {"A,B", 1},     {"A/B", 1},
      {"A;B", 1},       {"A<B", 1},      {"A=B", 1},      {"A>B", 1},     {"A[B", 1},
      {"A]B", 1},       {"A|B", 1},      {"\xC9T\xC9", 0},  {"_-~!#$%&'()@^{}", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(kv::name_is_invalid(c.text), c.invalid) << c.text;
}

TEST(Names, PatternFix) {
  // The text is cut at the first forbidden character or just after the first '*': "A|*B" becomes
  // "A" and "A*B" becomes "A*". A result of 1 does not always mean a cut, since a blank at either
  // end is reported but left in place.
  struct Case { const char* in; const char* out; int result; };
  const Case cases[] = {
      {"A*B", "A*", 1},   {"A.B", "A", 1},     {"*", "*", 0},       {"A?Z*", "A?Z*", 0},
      {" AB", " AB", 1},  {"AB ", "AB ", 1},   {"", "", 0},         {"**", "*", 1},
      {"A?B", "A?B", 0},  {"A|*B", "A", 1},    {"*.*", "*", 1},     {"A\\B", "A", 1},
      {"READ ME", "READ ME", 0},  {"A:", "A", 1},  {"?*?", "?*", 1},
  };
  for (const auto& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    EXPECT_EQ(kv::pattern_fix(buf), c.result) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(Names, UpperAndLowerAsciiOnly) {
  char s[] = "abc\xE9z.Txt";
  // The result is the length of the text, not the number of letters changed: nine characters here,
  // of which six change.
  EXPECT_EQ(kv::upper_ascii(s), 9);
  EXPECT_STREQ(s, "ABC\xE9Z.TXT");  // accented letters stay as typed
  char t[] = "ABC\xC9Z";
  EXPECT_EQ(kv::lower_ascii(t), 5);
  EXPECT_STREQ(t, "abc\xC9z");
}

TEST(Names, SplitNameExt) {
  // The last dot separates, except when it is the first character, so ".X" is all name while
  // "A.B.C" gives "A.B" and "C". The result is 1 when a part was cut to fit its field or the input
  // was empty.
  struct Case { const char* full; const char* name; const char* ext; int result; };
  const Case cases[] = {
      {"README", "README", "", 0},   {"README.TXT", "README", "TXT", 0},
      {".X", ".X", "", 0},           {"A.TEXT", "A", "TEX", 1},
      {"A.B.C", "A.B", "C", 0},      {"", "", "", 1},
      {"A.", "A", "", 0},            {"..", ".", "", 0},
      {"TOOLONGNAME.TXT", "TOOLONGN", "TXT", 1},  // cut to the field, reported
  };
  for (const auto& c : cases) {
    char name[9], ext[4];
    // Filling both fields with 'x' makes a missing terminator show up as a wrong text. The sizes
    // are eight and three characters plus the terminator.
    std::memset(name, 'x', sizeof name);
    std::memset(ext, 'x', sizeof ext);
    EXPECT_EQ(kv::split_name_ext(c.full, name, ext), c.result) << c.full;
    EXPECT_STREQ(name, c.name) << c.full;
    EXPECT_STREQ(ext, c.ext) << c.full;
  }
}

TEST(Names, JoinAndPaths) {
  char buf[200];
  kv::join_name_ext(buf, "README", "TXT");
  EXPECT_STREQ(buf, "README.TXT");
  kv::join_name_ext(buf, "README", "");
  EXPECT_STREQ(buf, "README");

  // The two joins differ only for an empty folder: the plain one still puts a backslash before the
  // name, the other returns the bare name. Neither doubles a backslash that already ends the
  // folder.
  struct Case { const char* dir; const char* name; const char* joined; const char* opt; };
  const Case cases[] = {
      {"D:\\", "X", "D:\\X", "D:\\X"},
      {"D:\\DOS", "X", "D:\\DOS\\X", "D:\\DOS\\X"},
      {"\\", "X", "\\X", "\\X"},
      {"", "X", "\\X", "X"},
  };
  for (const auto& c : cases) {
    kv::path_join(c.dir, c.name, buf);
    EXPECT_STREQ(buf, c.joined) << c.dir;
    kv::path_join_opt(c.dir, c.name, buf);
    EXPECT_STREQ(buf, c.opt) << c.dir;
  }
  kv::drive_path(buf, 'C', "\\KV2");
  EXPECT_STREQ(buf, "C:\\KV2");
}

TEST(Names, PathParent) {
  // The root's backslash is kept, so "D:\DOS" becomes "D:\" and not "D:", which in DOS means the
  // current folder of that drive. The root itself and a text without a backslash stay as they are.
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"\\DOS\\BIN", "\\DOS"}, {"\\DOS", "\\"}, {"\\", "\\"},
      {"D:\\DOS\\BIN", "D:\\DOS"}, {"D:\\DOS", "D:\\"}, {"NOSLASH", "NOSLASH"},
  };
  for (const auto& c : cases) {
    char buf[64];
    std::strcpy(buf, c.in);
    kv::path_parent(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(Names, AppendNameLimitedStopsAt120) {
  kvtest::ScopedFakeBackend screen;
  char path[131];
  // 108 + 1 + 12 = 121: too long
  std::string p108 = "C:\\" + std::string(105, 'A');
  std::strcpy(path, p108.c_str());
  EXPECT_EQ(kv::append_name_limited(path, "ABCDEFGH", "TXT"), 1);
  // The length is checked before anything is written, so a refused path can still be used.
  EXPECT_EQ(path, p108);  // unchanged
  EXPECT_EQ(screen.fake.beeps, 1);
  EXPECT_EQ(kv::pending_message(), 2003);
  EXPECT_EQ(screen.fake.last_line(), "ERREUR : Le chemin est trop long");

  // 107 + 1 + 12 = 120: allowed
  std::string p107 = "C:\\" + std::string(104, 'A');
  std::strcpy(path, p107.c_str());
  EXPECT_EQ(kv::append_name_limited(path, "ABCDEFGH", "TXT"), 0);
  EXPECT_EQ(std::string(path), p107 + "\\ABCDEFGH.TXT");
  EXPECT_EQ(std::strlen(path), 120u);

  // a root path needs no separator; no extension means no dot
  std::strcpy(path, "C:\\");
  EXPECT_EQ(kv::append_name_limited(path, "DOS", ""), 0);
  EXPECT_STREQ(path, "C:\\DOS");
  // Still the one beep of the refused path: the joins that fit are silent.
  EXPECT_EQ(screen.fake.beeps, 1);
}

TEST(Names, WildMatch) {
  // A '*' accepts whatever is left and ends the comparison, so "*X" matches "ABC" although it has
  // no X. A '?' needs exactly one character: "A?*" matches "ABC" but not "A".
  struct Case { const char* text; const char* pattern; int match; };
  const Case cases[] = {
      {"", "*", 1},        {"", "", 1},         {"TXT", "", 0},       {"AB", "AB?", 0},
      {"abz", "A?Z", 1},   {"", "?", 0},        {"ABC", "A*", 1},     {"ABC", "*X", 1},
      {"ABC", "ABC", 1},   {"ABCD", "ABC", 0},  {"AB", "ABC", 0},     {"A", "A*", 1},
      {"\xE9t\xE9", "\xC9T\xC9", 1},           {"X", "?", 1},        {"XY", "?", 0},
      {"ABC", "A?*", 1},   {"A", "A?*", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kv::wild_match(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
  EXPECT_EQ(kv::name_matches("README", "TXT", "READ*", "T?T"), 1);
  EXPECT_EQ(kv::name_matches("README", "", "*", ""), 1);
  // An empty extension pattern matches only a file without an extension; it does not mean "any
  // extension".
  EXPECT_EQ(kv::name_matches("README", "TXT", "*", ""), 0);
  EXPECT_EQ(kv::name_matches("README", "", "*", "?"), 0);
}

TEST(Names, CompareCi) {
  struct Case { const char* a; const char* b; int r; };
  const Case cases[] = {
      {"abc", "ABC", 0},  {"ABC", "ABD", -1},  {"ABD", "ABC", 1},   {"AB", "ABC", -1},
      {"ABC", "AB", 1},   {"", "", 0},         {"", "A", -1},
      {"\xE9", "\xC9", 0},        // é and É are the same letter
      {"Z", "\xC9", -1},          // unsigned codes: 0xC9 sorts after Z
      {"_", "a", 1},              // '_' (0x5F) after 'A' (0x41) once upper-cased
  };
  for (const auto& c : cases) EXPECT_EQ(kv::compare_ci(c.a, c.b), c.r) << c.a << " / " << c.b;
}

TEST(Names, TextHelpers) {
  EXPECT_EQ(kv::text_differs("ab", "ab"), 0);
  EXPECT_EQ(kv::text_differs("ab", "AB"), 1);
  // Only the first three bytes count, so the X and Y at the end are not seen.
  EXPECT_EQ(kv::bytes_differ("abcX", "abcY", 3), 0);
  EXPECT_EQ(kv::bytes_differ("abcX", "abcY", 4), 1);

  char buf[32];
  kv::pad_right(buf, "AB", 5);
  EXPECT_STREQ(buf, "AB   ");
  // Text that is too wide loses its end here, while pad_left keeps the end: "123456" in four
  // columns gives "3456". The two functions also take source and destination in opposite order.
  kv::pad_right(buf, "ABCDEFG", 3);
  EXPECT_STREQ(buf, "ABC");
  kv::pad_left("42", buf, 5, '0');
  EXPECT_STREQ(buf, "00042");
  kv::pad_left("123456", buf, 4, ' ');
  EXPECT_STREQ(buf, "3456");
  kv::fill_chars(buf, '=', 4);
  EXPECT_STREQ(buf, "====");
  kv::fill_chars(buf, '=', 0);
  EXPECT_STREQ(buf, "");

  const unsigned char label[] = {'D', 'A', 0x01, 'T', 'A', ' ', ' ', ' '};
  // The control byte becomes a dot and the blanks at the end are dropped. If nothing but blanks is
  // there, the fallback text is used instead.
  kv::printable_copy(buf, label, 8, "(aucun)");
  EXPECT_STREQ(buf, "DA.TA");
  const unsigned char blanks[] = {' ', ' ', ' '};
  kv::printable_copy(buf, blanks, 3, "(aucun)");
  EXPECT_STREQ(buf, "(aucun)");
  const unsigned char zero[] = {0, 'A'};
  // The length rules, not a terminator: a zero byte is shown as a dot and the copy goes on.
  kv::printable_copy(buf, zero, 2, "-");
  EXPECT_STREQ(buf, ".A");

  char t[] = "A/B/C";
  kv::replace_char(t, '/', '\\');
  EXPECT_STREQ(t, "A\\B\\C");
}

}  // namespace

/*
 * Checks the INI text engine in memory, without files: ProfileText holds the text, profile_string
 * and profile_int read from it, and profile_write changes it. Reading takes the first matching
 * section and key, ignoring case, and a change must leave the rest of the text byte for byte as it
 * was. The fixed cases settle single rules such as buffer limits, line ends and refused names. The
 * last test applies random changes and compares the engine with a fresh parse of its own output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "services/profile.h"

namespace {

using kv::ProfileText;

// Splits a NUL-separated list as the list forms return it.
std::vector<std::string> split_list(const char* buf, int n) {
  std::vector<std::string> out;
  std::string cur;
  // n does not count the terminator that closes the whole list. A name is added only when its own
  // terminator is met, so a name cut short at the end is dropped.
  for (int i = 0; i < n; ++i) {
    if (buf[i] == '\0') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += buf[i];
    }
  }
  return out;
}

// The shared sample has a second [WINDOWS], a repeated "beep", blanks around names and values, a
// comment and a line without '=', so that reading and writing can be tested on awkward lines.
const char* const kWin =
    "; WIN.INI of the test machine\r\n"
    "[windows]\r\n"
    "Beep = yes  \r\n"
    "load=\r\n"
    "  Run=  notepad.exe   \r\n"
    "beep=no\r\n"
    "\r\n"
    "[Desktop]\r\n"
    "Pattern=(None)\r\n"
    "; a note about wallpaper\r\n"
    "Wallpaper=leaves.bmp\r\n"
    "a line without equals\r\n"
    "\r\n"
    "[WINDOWS]\r\n"
    "Beep=maybe\r\n"
    "Extra=1\r\n"
    "[intl]\r\n"
    "iCountry=33\r\n"
    "sCountry=France\r\n";

TEST(ProfileEngine, ReadingFollowsTheFirstMatchCaseBlind) {
  ProfileText ini(kWin);
  // found is kept apart from value because a key with nothing after '=' exists and reads as empty,
  // while a missing key is not found at all. Comments and lines without '=' are never keys.
  struct Case { const char* section; const char* key; bool found; const char* value; };
  const Case cases[] = {
      {"windows", "beep", true, "yes"},      // trimmed, first key of the first section
      {"WINDOWS", "BEEP", true, "yes"},
      {"windows", "Run", true, "notepad.exe"},  // leading blanks before the key too
      {"windows", "load", true, ""},
      {"windows", "Extra", false, ""},       // only in the second [WINDOWS]
      {"desktop", "wallpaper", true, "leaves.bmp"},
      {"desktop", "a line without equals", false, ""},
      {"desktop", "; a note about wallpaper", false, ""},
      {"intl", "sCountry", true, "France"},  // last line of the file
      {"nosuch", "Beep", false, ""},
      {" windows ", " beep ", true, "yes"},
  };
  for (const auto& c : cases) {
    std::string v;
    EXPECT_EQ(ini.get(c.section, c.key, &v), c.found) << c.section << "/" << c.key;
    if (c.found) {
      EXPECT_EQ(v, c.value) << c.section << "/" << c.key;
    }
  }
  // the text comes back byte for byte when nothing changed
  EXPECT_EQ(ini.bytes(), kWin);
}

TEST(ProfileEngine, AccentedNamesCompareThroughAnsiUpper) {
  ProfileText ini("[R\xE9seau]\r\nD\xE9lai=5\r\n");
  std::string v;
  // Bytes 0xE9 and 0xC9 are the same letter in two cases, so matching has to go through the ANSI
  // table and not only A to Z.
  EXPECT_TRUE(ini.get("R\xC9SEAU", "D\xC9LAI", &v));
  EXPECT_EQ(v, "5");
}

TEST(ProfileEngine, BufferFormsAndLists) {
  ProfileText ini(kWin);
  char buf[256];
  int n = kv::profile_string(ini, nullptr, nullptr, "", buf, sizeof buf);
  // A repeated section is listed once, under the spelling of its first header.
  EXPECT_EQ(split_list(buf, n), (std::vector<std::string>{"windows", "Desktop", "intl"}));
  EXPECT_EQ(buf[n], '\0');
  // Each name counts with its terminator: "windows" 8, "Desktop" 8 and "intl" 5 make 21. The
  // closing terminator of the list is not counted.
  EXPECT_EQ(n, 8 + 8 + 5);

  n = kv::profile_string(ini, "WINDOWS", nullptr, "", buf, sizeof buf);
  // The later "beep" is the same key as "Beep" and is not listed again. The second [WINDOWS] adds
  // nothing, so "Extra" is missing.
  EXPECT_EQ(split_list(buf, n), (std::vector<std::string>{"Beep", "load", "Run"}));
  EXPECT_EQ(buf[n], '\0');

  n = kv::profile_string(ini, "nosuch", nullptr, "x", buf, sizeof buf);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(buf[0], '\0');
  // An empty list is two terminators, so a caller walking the names stops at once. The default "x"
  // is not used for a list.
  EXPECT_EQ(buf[1], '\0');

  n = kv::profile_string(ini, "windows", "Run", "dflt", buf, sizeof buf);
  EXPECT_STREQ(buf, "notepad.exe");
  EXPECT_EQ(n, 11);
  n = kv::profile_string(ini, "windows", "missing", "dflt", buf, sizeof buf);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(n, 4);
  // A null default counts as an empty text.
  n = kv::profile_string(ini, "windows", "missing", nullptr, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
}

TEST(ProfileEngine, SmallBuffersAreCutAndTerminated) {
  ProfileText ini(kWin);
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // Size 5 leaves room for four characters and the terminator, and the result counts only the
  // characters.
  EXPECT_EQ(kv::profile_string(ini, "windows", "Run", "", buf, 5), 4);
  EXPECT_STREQ(buf, "note");
  EXPECT_EQ(buf[5], 'x');  // nothing written past the size given

  std::memset(buf, 'x', sizeof buf);
  int n = kv::profile_string(ini, nullptr, nullptr, "", buf, 8);
  // A cut list must still end in two terminators, so eight bytes hold six characters: "window" and
  // two zeros.
  EXPECT_EQ(n, 6);
  EXPECT_EQ(std::string(buf, 8), std::string("window\0\0", 8));

  EXPECT_EQ(kv::profile_string(ini, "windows", "Run", "", buf, 1), 0);
  EXPECT_EQ(buf[0], '\0');
  // With size 0 there is no room even for a terminator.
  EXPECT_EQ(kv::profile_string(ini, "windows", "Run", "", buf, 0), 0);
}

TEST(ProfileEngine, Integers) {
  ProfileText ini(
      "[n]\r\na=42\r\nb= 17 \r\nc=12abc\r\nd=abc\r\ne=\r\nf=-5\r\ng=99999999999\r\n");
  // Reading stops at the first character that is not a digit: "12abc" gives 12, while "abc" and
  // "-5" give 0. A number too large stops at 2147483647. The default 7 is used when the key is
  // missing or its value is empty, but not for a text such as "abc".
  struct Case { const char* key; int result; };
  const Case cases[] = {{"a", 42}, {"b", 17},  {"c", 12},        {"d", 0},
                        {"e", 7},  {"f", 0},   {"g", 2147483647}, {"missing", 7}};
  for (const auto& c : cases) EXPECT_EQ(kv::profile_int(ini, "n", c.key, 7), c.result) << c.key;
  EXPECT_EQ(kv::profile_int(ini, "nosuch", "a", -1), -1);
}

TEST(ProfileEngine, WritingReplacesAppendsAndKeepsTheRest) {
  ProfileText ini(kWin);
  // existing key: its line is rewritten in place, the second [WINDOWS] is not touched
  EXPECT_TRUE(kv::profile_write(ini, "WINDOWS", "BEEP", "off"));
  // new key: after the last line of its section, before the blank line
  EXPECT_TRUE(kv::profile_write(ini, "desktop", "TileWallpaper", "1"));
  // new section: at the end, after a blank line
  EXPECT_TRUE(kv::profile_write(ini, "ports", "COM1:", "9600,n,8,1"));
  // The rewritten line takes the key spelling of the call and loses the old blanks, so "Beep = yes
  // " becomes "BEEP=off". The key "COM1:" shows that a colon is allowed in a key.
  EXPECT_EQ(ini.bytes(),
            "; WIN.INI of the test machine\r\n"
            "[windows]\r\n"
            "BEEP=off\r\n"
            "load=\r\n"
            "  Run=  notepad.exe   \r\n"
            "beep=no\r\n"
            "\r\n"
            "[Desktop]\r\n"
            "Pattern=(None)\r\n"
            "; a note about wallpaper\r\n"
            "Wallpaper=leaves.bmp\r\n"
            "a line without equals\r\n"
            "TileWallpaper=1\r\n"
            "\r\n"
            "[WINDOWS]\r\n"
            "Beep=maybe\r\n"
            "Extra=1\r\n"
            "[intl]\r\n"
            "iCountry=33\r\n"
            "sCountry=France\r\n"
            "\r\n"
            "[ports]\r\n"
            "COM1:=9600,n,8,1\r\n");
  std::string v;
  EXPECT_TRUE(ini.get("windows", "beep", &v));
  EXPECT_EQ(v, "off");
}

TEST(ProfileEngine, DeletingKeysAndSections) {
  ProfileText ini(kWin);
  // null value: the first matching key goes; the second "beep=no" is then the first
  EXPECT_TRUE(kv::profile_write(ini, "windows", "beep", nullptr));
  std::string v;
  EXPECT_TRUE(ini.get("windows", "beep", &v));
  EXPECT_EQ(v, "no");
  // null key: the section with its comments and odd lines, up to the next header
  EXPECT_TRUE(kv::profile_write(ini, "DESKTOP", nullptr, nullptr));
  EXPECT_FALSE(ini.has_section("desktop"));
  EXPECT_EQ(ini.bytes(),
            "; WIN.INI of the test machine\r\n"
            "[windows]\r\n"
            "load=\r\n"
            "  Run=  notepad.exe   \r\n"
            "beep=no\r\n"
            "\r\n"
            "[WINDOWS]\r\n"
            "Beep=maybe\r\n"
            "Extra=1\r\n"
            "[intl]\r\n"
            "iCountry=33\r\n"
            "sCountry=France\r\n");
  // the first [windows] goes; the second one is found afterwards
  EXPECT_TRUE(kv::profile_write(ini, "windows", nullptr, nullptr));
  // "Extra" stands only in the second section, so finding it shows that the later header now
  // answers to the name.
  EXPECT_TRUE(ini.get("windows", "Extra", &v));
  // deleting what is not there changes nothing
  std::string before = ini.bytes();
  // These return true although nothing is found: true means the request was acceptable, not that
  // something was removed.
  EXPECT_TRUE(kv::profile_write(ini, "nosuch", nullptr, nullptr));
  EXPECT_TRUE(kv::profile_write(ini, "intl", "nosuch", nullptr));
  EXPECT_EQ(ini.bytes(), before);
}

TEST(ProfileEngine, SectionKeptWhenItsOnlyKeyGoes) {
  // the INI editor makes an empty section by writing a key and deleting it again
  ProfileText ini("[a]\r\nx=1\r\n");
  kv::profile_write(ini, "new", "dummy", "");
  // Deleting the last key takes away its line only; the header stays until the whole section is
  // deleted.
  kv::profile_write(ini, "new", "dummy", nullptr);
  EXPECT_EQ(ini.bytes(), "[a]\r\nx=1\r\n\r\n[new]\r\n");
  EXPECT_TRUE(ini.has_section("NEW"));
  EXPECT_TRUE(ini.keys("new").empty());
  kv::profile_write(ini, "new", "k", "v");
  EXPECT_EQ(ini.bytes(), "[a]\r\nx=1\r\n\r\n[new]\r\nk=v\r\n");
}

TEST(ProfileEngine, LineEndsAndUnterminatedLastLine) {
  ProfileText lf("[a]\nx=1");  // LF file, no line end on the last line
  kv::profile_write(lf, "a", "y", "2");
  kv::profile_write(lf, "b", "z", "3");
  // The unfinished last line first gets its line end; otherwise the new key would run on as
  // "x=1y=2". New lines follow the line end the file already uses.
  EXPECT_EQ(lf.bytes(), "[a]\nx=1\ny=2\n\n[b]\nz=3\n");

  ProfileText empty("");
  kv::profile_write(empty, "boot", "shell", "progman.exe");
  // With no text before it, the first section gets no blank line in front, and CR LF is used as
  // there is no line end to follow.
  EXPECT_EQ(empty.bytes(), "[boot]\r\nshell=progman.exe\r\n");

  ProfileText mixed("[a]\r\nx=1\ny=2\r\n");
  kv::profile_write(mixed, "a", "y", "3");
  EXPECT_EQ(mixed.bytes(), "[a]\r\nx=1\ny=3\r\n");  // each line keeps its own end
}

TEST(ProfileEngine, LongLines) {
  std::string big(3000, 'v');
  // The 2000 semicolons form one long comment line between the two keys. A reader that cut long
  // lines into pieces could lose "after" or change the text it returns.
  std::string text = "[s]\r\nlong=" + big + "\r\n" + std::string(2000, ';') + "\r\nafter=1\r\n";
  ProfileText ini(text);
  std::string v;
  ASSERT_TRUE(ini.get("s", "long", &v));
  EXPECT_EQ(v, big);
  EXPECT_TRUE(ini.get("s", "after", &v));
  EXPECT_EQ(v, "1");
  EXPECT_EQ(ini.bytes(), text);
  std::vector<char> buf(200);
  EXPECT_EQ(kv::profile_string(ini, "s", "long", "", buf.data(), 200), 199);
  // Doubling the value to 6000 characters shows that a rewritten line may outgrow the one it
  // replaces.
  kv::profile_write(ini, "s", "long", (big + big).c_str());
  ASSERT_TRUE(ini.get("s", "long", &v));
  EXPECT_EQ(v.size(), 6000u);
}

TEST(ProfileEngine, RefusesTextsThatWouldReadBackAsOtherLines) {
  ProfileText ini("[a]\r\nx=1\r\n");
  const std::string before = ini.bytes();
  // Written as given, the line break would end the value and "[evil]" would become a new section
  // header.
  EXPECT_FALSE(kv::profile_write(ini, "a", "x", "1\r\n[evil]"));
  EXPECT_FALSE(kv::profile_write(ini, "a]\r\nb", "x", "1"));
  // The key would end at the first '=', so "k=v=1" would read back as key "k" with the value
  // "v=1".
  EXPECT_FALSE(kv::profile_write(ini, "a", "k=v", "1"));
  EXPECT_FALSE(kv::profile_write(ini, "a", "", "1"));
  EXPECT_FALSE(kv::profile_write(ini, nullptr, "x", "1"));
  // A refused call must leave the text as it was, with no half-finished change.
  EXPECT_EQ(ini.bytes(), before);
}

TEST(ProfileEngine, KeysBeforeAnySectionBelongToNone) {
  ProfileText ini("x=1\r\n[a]\r\ny=2\r\n");
  std::string v;
  // The empty name is not a way to reach lines above the first header, and they are not listed
  // either.
  EXPECT_FALSE(ini.get("", "x", &v));
  EXPECT_EQ(ini.sections(), std::vector<std::string>{"a"});
  EXPECT_EQ(ini.keys("a"), std::vector<std::string>{"y"});
}

}  // namespace

namespace {

// A short seeded run over random texts: what the engine answers after a change must be
// what a fresh read of its written text answers, and a change touches only its own key.
TEST(ProfileEngine, RandomTextsStayConsistent) {
  // The pieces mix headers with odd case and blanks, an unclosed "[c", a line with no key before
  // '=', a comment and values that contain '='. Several of them repeat the key "k", so duplicates
  // are common.
  const char* const pieces[] = {"[a]", "[A]", " [b] ", "[c", "k=1", "K = 2 ", "j=", "=x",
                                ";k=3", "junk", "", "  ", "m=a=b", "[ b ]", "k=4"};
  const char* const ends[] = {"\r\n", "\n", "\r"};
  const char* const names[] = {"a", "b", "c", "z"};
  const char* const keys[] = {"k", "j", "m", "n"};
  // The fixed seed gives the same texts in every run, so a failing round can be repeated.
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    int lines = pick(12);
    for (int i = 0; i < lines; ++i) {
      text += pieces[pick(15)];
      // The last line gets a line end only about half the time, which covers files that stop in
      // the middle of a line. A lone CR is one of the endings.
      if (i + 1 < lines || pick(2)) text += ends[pick(3)];
    }
    ProfileText ini(text);
    ASSERT_EQ(ini.bytes(), text);
    auto answers = [&](const ProfileText& p) {
      std::vector<std::string> out;
      for (const char* s : names)
        for (const char* k : keys) {
          std::string v;
          out.push_back(p.get(s, k, &v) ? v : "<none>");
        }
      return out;
    };
    const auto before = answers(ini);
    const char* s = names[pick(4)];
    const char* k = keys[pick(4)];
    int op = pick(3);
    // The round number makes a value that occurs in none of the pieces, so finding it proves that
    // this write put it there.
    std::string value = "v" + std::to_string(round);
    if (op == 0) kv::profile_write(ini, s, k, value.c_str());
    if (op == 1) kv::profile_write(ini, s, k, nullptr);
    if (op == 2) kv::profile_write(ini, s, nullptr, nullptr);
    const auto after = answers(ini);
    // The answers of the changed object must agree with those of its text parsed anew; a
    // difference would mean that its state and its text have drifted apart.
    EXPECT_EQ(answers(ProfileText(ini.bytes())), after) << text;
    for (size_t i = 0; i < 4; ++i)
      for (size_t j = 0; j < 4; ++j) {
        // answers() loops over sections first and keys second, four each, so section "b" with key
        // "j" is 1 * 4 + 1 = 5.
        size_t at = i * 4 + j;
        bool same_section = std::string(names[i]) == s;
        if (op == 0 && same_section && std::string(keys[j]) == k) {
          EXPECT_EQ(after[at], value) << text;
        } else if (op == 0 || !same_section) {
          // After a write, nothing but the written key may change. After a removal only the other
          // sections are compared, since a duplicate can come to light in the same one: deleting
          // the first "k" may uncover "k=4", and deleting the first [a] may uncover [A].
          EXPECT_EQ(after[at], before[at]) << text << " op " << op << " " << s << "/" << k;
        }
      }
    // a removal shortens the text exactly when there was something to remove
    ProfileText original(text);
    // This is asked of a fresh copy of the old text, because ini has already been changed. A null
    // result pointer asks only whether the key exists.
    bool had = op == 1 ? original.get(s, k, nullptr) : original.has_section(s);
    if (op != 0) {
      EXPECT_EQ(ini.bytes().size() < text.size(), had) << text;
    }
  }
}

}  // namespace

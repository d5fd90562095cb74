/*
 * Checks the XPM reader with small texts written in place, then the lookup of pictures by name,
 * then thousands of damaged copies of a real face. A load has two permitted outcomes: true with a
 * whole picture, or false with a reason and an empty picture. The tests hold the reader to this
 * even when the picture passed in was not empty before.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/resources.h"
#include "platform/xpm.h"

using kv::pic::load_picture;
using kv::pic::Picture;

namespace {

std::string xpm(const std::string& body) { return "/* XPM */\nstatic const char *p[] = {\n" + body + "};\n"; }

}  // namespace

TEST(XpmParser, ReadsColoursKeysAndRows) {
  // Two characters per pixel, every colour form, comments between strings, a hot spot,
  // an escaped quote as key, and a line offering several contexts ("c" wins over "m").
  std::string text = xpm(
      "/* values */ \"3 2 5 2 1 0\",\n"
      "\"aa c #F00\",\n"
      "\"b. c #00ff80\",\n"
      "\"\\\" c None\",\n"
      "\"zz m #000000 c #12345678ABCD\",\n"
      "\"q  s edge g4 #808080\",\n"
      "// rows\n"
      "\"aab.\\\" \",\n"
      "\"zzq aa\"\n");
  Picture p;
  std::string why;
  // With two characters per pixel the first row splits into "aa", "b." and a quote followed by a
  // space, the second into "zz", "q " and "aa".
  ASSERT_TRUE(load_picture(text, p, why)) << why;
  ASSERT_EQ(p.w, 3);
  ASSERT_EQ(p.h, 2);
  // The three-digit form doubles each digit: #F00 becomes FF0000.
  EXPECT_EQ(p.at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p.at(1, 0), 0xFF00FF80u);
  EXPECT_EQ(p.at(2, 0), 0x00000000u);
  // With four digits per channel the upper two are kept: 1234, 5678, ABCD become 12, 56, AB.
  EXPECT_EQ(p.at(0, 1), 0xFF1256ABu);
  // This colour line has no "c" entry, so its "g4" value is used; the "s" name is not a colour.
  EXPECT_EQ(p.at(1, 1), 0xFF808080u);
  EXPECT_EQ(p.at(2, 1), 0xFFFF0000u);
}

TEST(XpmParser, ExtensionsAfterThePixelsAreAllowedOnlyWhenAnnounced) {
  Picture p;
  std::string why;
  EXPECT_TRUE(load_picture(xpm("\"1 1 1 1 XPMEXT\",\"a c #000\",\"a\",\"XPMEXT x\",\"XPMENDEXT\""), p, why)) << why;
  // The same kind of surplus string without XPMEXT in the values line must be refused.
  EXPECT_FALSE(load_picture(xpm("\"1 1 1 1\",\"a c #000\",\"a\",\"a\""), p, why));
  EXPECT_NE(why.find("more strings"), std::string::npos) << why;
}

TEST(XpmParser, RejectsMalformedFiles) {
  // Each text breaks one rule, and the expected part of the message shows that it was refused for
  // that rule and not for another.
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // part of the message
  } cases[] = {
      {"no mark", "static const char *p[] = {\"1 1 1 1\",\"a c #000\",\"a\"};", "XPM"},
      {"empty", "/* XPM */", "no strings"},
      {"values short", xpm("\"1 1 1\",\"a c #000\",\"a\""), "values line"},
      {"values not numbers", xpm("\"one 1 1 1\",\"a c #000\",\"a\""), "values line"},
      {"negative", xpm("\"-1 1 1 1\",\"a c #000\",\"a\""), "values line"},
      {"zero width", xpm("\"0 1 1 1\",\"a c #000\",\"\""), "out of range"},
      {"huge", xpm("\"5000 5000 1 1\",\"a c #000\",\"a\""), "out of range"},
      {"too many pixels", xpm("\"4096 4096 1 1\",\"a c #000\",\"a\""), "out of range"},
      {"zero colours", xpm("\"1 1 0 1\",\"a\""), "colour count"},
      {"cpp zero", xpm("\"1 1 1 0\",\"a c #000\",\"a\""), "characters per pixel"},
      {"cpp five", xpm("\"1 1 1 5\",\"aaaaa c #000\",\"aaaaa\""), "characters per pixel"},
      {"junk in values", xpm("\"1 1 1 1 junk\",\"a c #000\",\"a\""), "unexpected"},
      {"missing colour line", xpm("\"1 1 2 1\",\"a c #000\""), "colour lines"},
      {"missing row", xpm("\"1 2 1 1\",\"a c #000\",\"a\""), "pixel rows"},
      {"short row", xpm("\"2 1 1 1\",\"a c #000\",\"a\""), "pixel row 0"},
      {"long row", xpm("\"2 1 1 1\",\"a c #000\",\"aaa\""), "pixel row 0"},
      {"row of half a pixel", xpm("\"1 1 1 2\",\"ab c #000\",\"a\""), "pixel row 0"},
      {"undefined key", xpm("\"2 1 1 1\",\"a c #000\",\"ab\""), "undefined colour"},
      {"key twice", xpm("\"1 1 2 1\",\"a c #000\",\"a c #fff\",\"a\""), "defined twice"},
      {"colour name", xpm("\"1 1 1 1\",\"a c black\",\"a\""), "not understood"},
      {"bad hex", xpm("\"1 1 1 1\",\"a c #00GG00\",\"a\""), "not understood"},
      {"odd hex length", xpm("\"1 1 1 1\",\"a c #0000\",\"a\""), "not understood"},
      {"no context", xpm("\"1 1 1 1\",\"a #000\",\"a\""), "context"},
      {"context without value", xpm("\"1 1 1 1\",\"a c\",\"a\""), "without a colour"},
      {"symbol only", xpm("\"1 1 1 1\",\"a s name\",\"a\""), "without a colour"},
      {"empty colour line", xpm("\"1 1 1 2\",\"a\",\"aa\""), "shorter"},
      {"open string", "/* XPM */\n\"1 1 1 1\",\n\"a c #000,\n\"a\"", "not closed"},
      {"open comment", "/* XPM */\n\"1 1 1 1\", /* note\n\"a c #000\",\"a\"", "not closed"},
      {"bad escape", xpm("\"1 1 1 1\",\"\\n c #000\",\"\\n\""), "escape"},
  };
  for (const auto& c : cases) {
    Picture p;
    // A width left over from before shows that a refusal really clears the picture; a fresh one
    // might be 0 anyway.
    p.w = 7;
    std::string why;
    EXPECT_FALSE(load_picture(c.text, p, why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(p.w, 0) << c.what;
    EXPECT_TRUE(p.argb.empty()) << c.what;
  }
}

TEST(XpmParser, MessagesNameTheLine) {
  Picture p;
  std::string why;
  ASSERT_FALSE(load_picture(xpm("\"2 2 1 1\",\n\"a c #000\",\n\"aa\",\n\"a\""), p, why));
  EXPECT_EQ(why.rfind("line 6:", 0), 0u) << why;
}

TEST(XpmParser, NamedPicturesAreKeptOnce) {
  const Picture* a = kv::pic::picture("toolbox/9082");
  ASSERT_NE(a, nullptr);
  // The same address must come back, so a caller sees one shared picture per name.
  EXPECT_EQ(kv::pic::picture("toolbox/9082"), a);
  EXPECT_EQ(kv::pic::picture("toolbox/no-such-face"), nullptr);
  // Asked a second time, a name that was not found must still give null.
  EXPECT_EQ(kv::pic::picture("toolbox/no-such-face"), nullptr);
  EXPECT_EQ(kv::pic::picture(""), nullptr);
}

TEST(XpmParser, DamagedFilesNeitherCrashNorHalfFill) {
  // Seeded byte damage on a shipped face: every result is either a whole picture of the
  // announced size or a refusal that leaves the picture empty.
  const std::string good(kv::res::get("pictures/toolbox/9082.xpm"));
  ASSERT_FALSE(good.empty());
  // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps by definition. The lowest 8 bits are dropped because in a generator
  // of this kind they repeat after short cycles.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  // Characters that mean something in an XPM file, so that damage hits quotes, comments, keys and
  // colours. The sizeof less 1 below leaves out the closing zero.
  const char junk[] = "\"\\ */,#09aFnN c\n";
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string t = good;
    int hits = 1 + next() % 4;
    for (int k = 0; k < hits; ++k) {
      size_t at = next() % t.size();
      switch (next() % 3) {
        case 0: t[at] = junk[next() % (sizeof junk - 1)]; break;
        // Removes 1 to 8 bytes; erase stops at the end of the string when fewer are left.
        case 1: t.erase(at, 1 + next() % 8); break;
        default: t.insert(at, 1, junk[next() % (sizeof junk - 1)]); break;
      }
      // The next hit takes a remainder by t.size(), which must not be zero.
      if (t.empty()) t = "x";
    }
    Picture p;
    std::string why;
    if (load_picture(t, p, why)) {
      // The cast comes before the product, so the multiplication is done in size_t and not in int.
      EXPECT_EQ(p.argb.size(), static_cast<size_t>(p.w) * p.h);
      EXPECT_GT(p.w, 0);
    } else {
      ++refused;
      EXPECT_FALSE(why.empty());
      EXPECT_TRUE(p.argb.empty());
      EXPECT_EQ(p.w, 0);
    }
  }
  // At least a third of the 3000 rounds must be refused, otherwise the damage would hardly test
  // the refusing paths.
  EXPECT_GT(refused, 1000);
}

/*
 * Checks the pictures shipped as resources: that they parse, keep to the sixteen colours, have the
 * size of their kind, and look the way the button code expects. The names come from the resource
 * list itself, so a new file is tested as soon as it is added. Pixels are compared as 32-bit ARGB
 * values, where 0 is a clear pixel. The toolbox table ties the faces to the commands in both
 * directions, so that neither a missing nor a spare face passes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/xpm.h"

using kv::pic::Picture;

namespace {

// The toolbox: slot k of 54 (rows of three) stands for this command; -1 is an empty slot.
constexpr int kToolbox[54] = {
    9093, 9171, 9172, 9055, 9092, 9054, 9003, 9002, 9181, 9106, 9022, 9132,
    -1,   -1,   -1,   9082, 9084, 9085, 9086, 9079, 9083, 9102, 9099, 9104,
    9096, 9095, 9098, -1,   -1,   -1,   9116, 9117, 9021, 9109, 9163, 9161,
    9061, 9066, 9062, 9058, 9071, 9063, -1,   -1,   -1,   9133, 9134, 9135,
    9087, 9089, 9088, 9069, 9076, 9070,
};

// The sixteen colours of the Windows 3.0 palette.
const std::set<uint32_t> kPalette = {
    0x000000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000080, 0x0000FF, 0xFF0000, 0x800000,
    0x00FF00, 0x008000, 0xFFFF00, 0x808000, 0x008080, 0x00FFFF, 0xFF00FF, 0x800080,
};
// Opaque colours carry 0xFF in the top byte, unlike the entries of kPalette, which hold only red,
// green and blue.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kFace = 0xFFC0C0C0, kShadow = 0xFF808080;

// "pictures/toolbox/9082.xpm" -> "toolbox/9082"
std::string name_of(std::string_view path) {
  // Drops the 9 characters of "pictures/" and the 4 of ".xpm". The path must have both, which
  // all_names sees to before calling.
  std::string s(path.substr(9));
  return s.substr(0, s.size() - 4);
}

std::vector<std::string> all_names() {
  std::vector<std::string> out;
  for (auto path : kv::res::list("pictures/"))
    if (path.size() > 4 && path.substr(path.size() - 4) == ".xpm") out.push_back(name_of(path));
  return out;
}

// Searching backwards from position 0 can only match at the very start, so this is a prefix test.
bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Every pixel of a rectangle.
std::vector<uint32_t> piece(const Picture& p, int x0, int y0, int w, int h) {
  // Pixels go in row by row, so two pieces of the same width and height are equal only when each
  // pixel is.
  std::vector<uint32_t> v;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) v.push_back(p.at(x, y));
  return v;
}

// Checks the button frame every face carries, and that its middle holds a drawing.
void expect_button(const Picture& p, const std::string& name) {
  // The button covers columns 0 to 30 and rows 0 to 16. These limits also hold for the larger pane
  // pictures, whose button sits in the top left corner.
  for (int x = 0; x < 31; ++x) {
    EXPECT_EQ(p.at(x, 0), kBlack) << name << " top border at " << x;
    EXPECT_EQ(p.at(x, 16), kBlack) << name << " bottom border at " << x;
  }
  for (int y = 0; y < 17; ++y) {
    EXPECT_EQ(p.at(0, y), kBlack) << name << " left border at " << y;
    EXPECT_EQ(p.at(30, y), kBlack) << name << " right border at " << y;
  }
  // Highlight and shadow lie one pixel inside the border, at column and row 1 and at column 29 and
  // row 15. They are sampled at single points, not along their whole length.
  EXPECT_EQ(p.at(1, 1), kWhite) << name;
  EXPECT_EQ(p.at(15, 1), kWhite) << name << " highlight on top";
  EXPECT_EQ(p.at(1, 8), kWhite) << name << " highlight on the left";
  EXPECT_EQ(p.at(29, 8), kShadow) << name << " shadow on the right";
  EXPECT_EQ(p.at(15, 15), kShadow) << name << " shadow at the bottom";
  int drawn = 0;
  for (uint32_t c : piece(p, kv::pic::kGlyphX, kv::pic::kGlyphY, kv::pic::kGlyphW, kv::pic::kGlyphH)) {
    EXPECT_NE(c & 0xFF000000u, 0u) << name << " has a transparent pixel in its face";
    // Any colour but the face grey counts as drawing. The two bounds below refuse both an almost
    // empty face and one filled nearly to its edges.
    if (c != kFace) ++drawn;
  }
  EXPECT_GE(drawn, 20) << name << " draws (almost) nothing";
  // a face drawn on the light grey face colour
  EXPECT_GE(kv::pic::kGlyphW * kv::pic::kGlyphH - drawn, 40) << name << " leaves no face colour";
}

}  // namespace

TEST(Pictures, EveryPictureParsesWithinThePalette) {
  auto names = all_names();
  // A minimum of 58 pictures, 46 of them toolbox faces. Without it an empty resource list would
  // let the loop pass with nothing checked.
  ASSERT_GE(names.size(), 46u + 8 + 4);
  for (const auto& n : names) {
    std::string text(kv::res::get("pictures/" + n + ".xpm"));
    Picture p;
    std::string why;
    ASSERT_TRUE(kv::pic::load_picture(text, p, why)) << n << ": " << why;
    // at most 16 entries in the colour table, and the pixels only use palette colours
    int w = 0, h = 0, colours = 0;
    // The first quote in the file opens the values line, "width height colours ...". Reading the
    // count from the text also catches table entries that no pixel uses.
    size_t q = text.find('"');
    ASSERT_NE(q, std::string::npos);
    ASSERT_EQ(std::sscanf(text.c_str() + q + 1, "%d %d %d", &w, &h, &colours), 3) << n;
    EXPECT_LE(colours, 16) << n;
    std::set<uint32_t> used;
    for (uint32_t c : p.argb) used.insert(c);
    EXPECT_LE(used.size(), 16u) << n;
    for (uint32_t c : used) {
      // Clear means the whole value is 0; a pixel with zero alpha but some colour left in it
      // fails.
      bool clear = c == 0, opaque_palette = (c >> 24) == 0xFF && kPalette.count(c & 0xFFFFFF);
      EXPECT_TRUE(clear || opaque_palette) << n << std::hex << " uses colour " << c;
    }
    EXPECT_EQ(kv::pic::picture(n.c_str()) != nullptr, true) << n;
  }
}

TEST(Pictures, SizesAreFixedByKind) {
  for (const auto& n : all_names()) {
    const Picture* p = kv::pic::picture(n.c_str());
    ASSERT_NE(p, nullptr) << n;
    int w = 0, h = 0;
    // The comma makes both assignments one statement under the if. A name that fits no branch is
    // reported and keeps 0 x 0, so a new kind of picture needs its own branch here.
    if (starts(n, "toolbox/")) w = 31, h = 17;
    else if (starts(n, "pane/")) w = 32, h = 18;
    else if (n == "gray1" || n == "gray2") w = 8, h = 8;
    else if (n == "bmchar") w = 26 * kv::pic::kLetterW, h = kv::pic::kLetterH;
    else if (n == "iconmini") w = 32, h = 32;
    else ADD_FAILURE() << "picture " << n << " has no place";
    EXPECT_EQ(p->w, w) << n;
    EXPECT_EQ(p->h, h) << n;
  }
}

TEST(Pictures, EveryToolboxCommandHasItsFaceAndNoFaceIsSpare) {
  std::set<std::string> wanted = {"toolbox/barred"};
  for (int cmd : kToolbox)
    if (cmd > 0) wanted.insert("toolbox/" + std::to_string(cmd));
  // 54 slots less 9 empty ones leave 45 commands, and the barred face makes 46. The set drops
  // duplicates, so a command listed twice would also fail here.
  ASSERT_EQ(wanted.size(), 46u);
  for (const auto& n : wanted) EXPECT_NE(kv::pic::picture(n.c_str()), nullptr) << n << " is missing";
  for (const auto& n : all_names()) {
    if (starts(n, "toolbox/")) {
      EXPECT_TRUE(wanted.count(n)) << n << " stands for no toolbox slot";
    }
  }
}

TEST(Pictures, FacesAreWholeButtonsAndAllDiffer) {
  std::map<std::vector<uint32_t>, std::string> seen;
  auto check = [&](const std::string& n, const Picture& p) {
    expect_button(p, n);
    // Only the middle is compared, since expect_button demands the same frame of each face.
    auto middle = piece(p, kv::pic::kGlyphX, kv::pic::kGlyphY, kv::pic::kGlyphW, kv::pic::kGlyphH);
    // emplace leaves an existing entry alone, so on a repeat it->second is the name of the earlier
    // face.
    auto [it, fresh] = seen.emplace(middle, n);
    EXPECT_TRUE(fresh) << n << " looks exactly like " << it->second;
  };
  for (int cmd : kToolbox) {
    if (cmd < 0) continue;
    std::string n = "toolbox/" + std::to_string(cmd);
    // A missing face is skipped here because the test before this one already reports it.
    if (const Picture* p = kv::pic::picture(n.c_str())) check(n, *p);
  }
  const Picture* barred = kv::pic::picture("toolbox/barred");
  ASSERT_NE(barred, nullptr);
  check("toolbox/barred", *barred);
  // The barred face says "not available": only greys and white, no colour of a command.
  for (uint32_t c : barred->argb)
    EXPECT_TRUE(c == kBlack || c == kWhite || c == kFace || c == kShadow) << std::hex << c;

  // The pane faces go through the same map, so they must differ from the toolbox faces too, not
  // just from each other.
  for (const char* n : kv::pic::kPaneFaces) {
    const Picture* p = kv::pic::picture(n);
    ASSERT_NE(p, nullptr) << n;
    check(n, *p);
    // the cell's last column and row are outside the button
    for (int x = 0; x < 32; ++x) EXPECT_EQ(p->at(x, 17), 0u) << n;
    for (int y = 0; y < 18; ++y) EXPECT_EQ(p->at(31, y), 0u) << n;
  }
}

TEST(Pictures, ShadingPatternsMatchTheFacesTheyExtend) {
  // A face built by the button code (patterns) must look like one drawn in a picture.
  const Picture* g1 = kv::pic::picture("gray1");
  const Picture* g2 = kv::pic::picture("gray2");
  ASSERT_NE(g1, nullptr);
  ASSERT_NE(g2, nullptr);
  for (uint32_t c : g1->argb) EXPECT_EQ(c, kShadow);
  for (uint32_t c : g2->argb) EXPECT_EQ(c, kFace);
}

TEST(Pictures, DriveLettersAreSeparateInkOnClearGround) {
  const Picture* p = kv::pic::picture("bmchar");
  ASSERT_NE(p, nullptr);
  std::set<std::vector<uint32_t>> letters;
  for (int i = 0; i < 26; ++i) {
    // Letter i fills the cell that starts at i times the letter width: A at 0, B at one width, C
    // at two.
    int x0 = i * kv::pic::kLetterW;
    auto cell = piece(*p, x0, 0, kv::pic::kLetterW, kv::pic::kLetterH);
    int ink = 0;
    for (uint32_t c : cell) {
      EXPECT_TRUE(c == 0 || c == kBlack) << char('A' + i);
      // The comparison adds 1 for a black pixel and 0 for a clear one.
      ink += c == kBlack;
    }
    EXPECT_GE(ink, 10) << char('A' + i);
    EXPECT_TRUE(letters.insert(cell).second) << char('A' + i) << " repeats another letter";
    // a clear column on the left and on the right keeps letters apart
    for (int y = 0; y < kv::pic::kLetterH; ++y) {
      EXPECT_EQ(p->at(x0, y), 0u) << char('A' + i);
      EXPECT_EQ(p->at(x0 + kv::pic::kLetterW - 1, y), 0u) << char('A' + i);
    }
  }
}

TEST(Pictures, IconHasAClearGroundAndADrawing) {
  const Picture* p = kv::pic::picture("iconmini");
  ASSERT_NE(p, nullptr);
  int clear = 0, ink = 0;
  // The conditional picks one of the two counters and the increment applies to it, so each pixel
  // counts once.
  for (uint32_t c : p->argb) (c == 0 ? clear : ink)++;
  EXPECT_EQ(p->at(31, 0), 0u);  // corners show the desktop
  EXPECT_GT(clear, 0);
  // More than 512 of the 1024 pixels must be drawn.
  EXPECT_GT(ink, 32 * 32 / 2);
}

/*
 * Pins down the options record and its password field at byte level, because the record's memory
 * image is also the file's content. The first tests cover the defaults, the repair of values out
 * of range and the menu toggles, which work on the global record. The password tests then cover
 * the one-way form, the older plain form and the empty field, first on bare 21-byte fields and
 * then through the options record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "panes/panes_fixture.h"
#include "platform/password.h"
#include "shell/options.h"

namespace {

// The default record as the file holds it, byte by byte.
std::string default_image() {
  std::string b("Kestrelvane 2.xx Config File         \n\x12", 39);
  b.push_back('\0');
  // The 40 bytes of signature, these 19 values of two bytes and the 21 bytes of password make 99.
  const uint16_t v[] = {1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 2, 2, 8};
  for (uint16_t x : v) {
    // Low byte first: the tab width 8 is stored as 08 00.
    b.push_back(char(x & 0xFF));
    b.push_back(char(x >> 8));
  }
  b.append(21, '\0');
  return b;
}

TEST(Options, DefaultsMatchTheFileLayout) {
  kv::Options o;
  // Filled with a pattern first, so any byte that the defaults leave unset shows up in the
  // comparison.
  std::memset(&o, 0xAA, sizeof o);
  kv::options_defaults(o);
  std::string img(reinterpret_cast<const char*>(&o), sizeof o);
  ASSERT_EQ(img.size(), 99u);
  EXPECT_EQ(img, default_image());
}

TEST(Options, RangeRepair) {
  struct Case { uint16_t level, tab, start; uint16_t want_level, want_tab, want_start; } cases[] = {
      {7, 1, 9, 2, 8, 3},   // expert, 8, no path
      {2, 30, 3, 2, 30, 3},
      {0, 2, 0, 0, 2, 0},
      {1, 31, 4, 1, 8, 3},
      {3, 0, 65535, 2, 8, 3},
  };
  // A tab width outside 2..30 goes back to 8, not to the nearer end: 31 gives 8, while 30 stays.
  // Level and start directory fall to their highest values, 2 and 3.
  for (const auto& c : cases) {
    kv::Options o;
    kv::options_defaults(o);
    o.user_level = c.level;
    o.tab_width = c.tab;
    o.start_dir = c.start;
    // Leaves the field without a terminator; the repair must zero byte 20 and nothing before it.
    std::memset(o.password, 'x', sizeof o.password);
    kv::options_repair(o);
    EXPECT_EQ(o.user_level, c.want_level);
    EXPECT_EQ(o.tab_width, c.want_tab);
    EXPECT_EQ(o.start_dir, c.want_start);
    EXPECT_EQ(o.password[20], 0);
    EXPECT_EQ(o.password[19], 'x');
  }
}

TEST(Options, TogglesInvertAndMarkChanged) {
  kv::options_defaults(kv::g_options);
  kv::g_options_changed = false;
  // The return value is the new state of the option.
  EXPECT_EQ(kv::option_toggle(9126), 1);
  EXPECT_EQ(kv::option_toggle(9126), 0);
  EXPECT_EQ(kv::g_options.title_clock, 0);
  EXPECT_TRUE(kv::g_options_changed);  // written at the end although back as before

  struct Case { int cmd; uint16_t kv::Options::*field; } cases[] = {
      {9123, &kv::Options::toolbox},       {9126, &kv::Options::title_clock},
      {9127, &kv::Options::recovery},      {9122, &kv::Options::toolbox_help},
      {9125, &kv::Options::sort_by_ext},   {9124, &kv::Options::minimise_on_run},
      {9128, &kv::Options::reduced_window},
  };
  for (const auto& c : cases) {
    kv::Options before = kv::g_options;
    kv::option_toggle(c.cmd);
    EXPECT_NE(kv::g_options.*c.field, before.*c.field) << c.cmd;
    // With the one field put back, the whole record must equal the snapshot, which shows that the
    // toggle changed nothing else. It also lets every case start from the same record.
    kv::g_options.*c.field = before.*c.field;
    EXPECT_EQ(std::memcmp(&before, &kv::g_options, sizeof before), 0) << c.cmd << " touched another field";
  }
  // Cleared so that the check below shows the refused command leaves the flag alone.
  kv::g_options_changed = false;
  EXPECT_EQ(kv::option_toggle(9118), -1);  // a level command, not a toggle
  EXPECT_FALSE(kv::g_options_changed);
}

TEST(Password, OneWayFormVerifiesAndRejects) {
  // The layout these tests rely on: marker in byte 0, iteration code in byte 1, salt in 2 to 7,
  // hash in 8 to 19 and a zero in byte 20.
  uint8_t f[kv::pw::kFieldSize];
  std::memset(f, 0x55, sizeof f);
  ASSERT_TRUE(kv::pw::hash_into("Secret 12", f));
  EXPECT_EQ(f[0], kv::pw::kMarker);
  EXPECT_EQ(f[1], kv::pw::kDefaultIterationCode);
  EXPECT_EQ(f[20], 0);
  EXPECT_TRUE(kv::pw::field_hashed(f));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f), 21).find("Secret"), std::string::npos);
  EXPECT_TRUE(kv::pw::verify("Secret 12", f));
  for (const char* wrong : {"secret 12", "Secret 1", "Secret 123", "", "Secret 12 "})
    EXPECT_FALSE(kv::pw::verify(wrong, f)) << wrong;

  // A fresh salt each time: the same password gives different fields that both verify.
  uint8_t g[kv::pw::kFieldSize];
  ASSERT_TRUE(kv::pw::hash_into("Secret 12", g));
  // Compares salt and hash only; the marker, the iteration code and the final zero are the same in
  // both fields.
  EXPECT_NE(std::memcmp(f + 2, g + 2, 18), 0);
  EXPECT_TRUE(kv::pw::verify("Secret 12", g));

  // A field that survived the loader's clearing of its last byte still verifies.
  f[20] = 0;
  EXPECT_TRUE(kv::pw::verify("Secret 12", f));
  // A changed hash byte, or an iteration code out of range, is refused.
  uint8_t h[kv::pw::kFieldSize];
  std::memcpy(h, f, sizeof h);
  h[19] ^= 1;
  EXPECT_FALSE(kv::pw::verify("Secret 12", h));
  std::memcpy(h, f, sizeof h);
  // The field is copied afresh, so the code one past the maximum is its only defect.
  h[1] = kv::pw::kMaxIterationCode + 1;
  EXPECT_FALSE(kv::pw::verify("Secret 12", h));
}

TEST(Password, KnownSaltGivesAFixedField) {
  const uint8_t salt[6] = {1, 2, 3, 4, 5, 6};
  uint8_t a[kv::pw::kFieldSize], b[kv::pw::kFieldSize];
  ASSERT_TRUE(kv::pw::hash_into_with("abc", salt, 0, a));
  ASSERT_TRUE(kv::pw::hash_into_with("abc", salt, 0, b));
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(std::memcmp(a + 2, salt, 6), 0);
  EXPECT_TRUE(kv::pw::verify("abc", a));
  // With the same salt and iteration code only the password differs, so the difference must lie in
  // the 12 hash bytes.
  ASSERT_TRUE(kv::pw::hash_into_with("abd", salt, 0, b));
  EXPECT_NE(std::memcmp(a + 8, b + 8, 12), 0);
}

TEST(Password, OldPlainFieldsAndEmptyFields) {
  uint8_t f[kv::pw::kFieldSize] = {};
  EXPECT_TRUE(kv::pw::field_empty(f));
  EXPECT_FALSE(kv::pw::verify("", f));  // empty = no password; callers never ask
  // Seven bytes without a terminator; the zeros already in the field end the text. Without the
  // marker the field counts as plain, and the comparison is exact in case and length.
  std::memcpy(f, "OldPass", 7);
  EXPECT_FALSE(kv::pw::field_hashed(f));
  EXPECT_TRUE(kv::pw::verify("OldPass", f));
  EXPECT_FALSE(kv::pw::verify("oldpass", f));
  EXPECT_FALSE(kv::pw::verify("OldPas", f));
  EXPECT_FALSE(kv::pw::verify("OldPassX", f));
  std::memset(f, 'Z', 20);  // twenty characters, the longest plain form
  f[20] = 0;
  EXPECT_TRUE(kv::pw::verify(std::string(20, 'Z'), f));

  kv::Options o;
  kv::options_defaults(o);
  EXPECT_FALSE(kv::standard_password_set(o));
  ASSERT_TRUE(kv::set_standard_password(o, "Lock it"));
  EXPECT_TRUE(kv::standard_password_set(o));
  EXPECT_TRUE(kv::standard_password_matches(o, "Lock it"));
  EXPECT_FALSE(kv::standard_password_matches(o, "lock it"));
  // Setting an empty password succeeds and means that there is none.
  ASSERT_TRUE(kv::set_standard_password(o, ""));
  EXPECT_FALSE(kv::standard_password_set(o));
  // Only the first twenty typed characters count.
  ASSERT_TRUE(kv::set_standard_password(o, "12345678901234567890EXTRA"));
  EXPECT_TRUE(kv::standard_password_matches(o, "12345678901234567890"));
}

}  // namespace

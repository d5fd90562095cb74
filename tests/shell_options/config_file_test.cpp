/*
 * Checks how the options are read from CONFIG.KV2, repaired, and written back as a 99-byte image
 * of kv::Options. The tests put chosen bytes on the host side of the emulated drive, call the
 * config functions with DOS paths or through the install folder, then compare the result code,
 * kv::g_options and the file. The file begins with a 40-byte signature, which decides whether it
 * is accepted. The changed flag links loading, toggling and saving: a good load clears it, a
 * toggle sets it, and a successful save clears it again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "panes/host_machine.h"
#include "panes/listing_options.h"
#include "panes/panes_fixture.h"
#include "platform/password.h"
#include "services/fs.h"
#include "shell/config_file.h"

namespace {

using kvtest::read_file;

// The struct's raw memory is the file format, so a change to the order or size of a field in
// kv::Options also changes what older files mean.
std::string image_of(const kv::Options& o) { return std::string(reinterpret_cast<const char*>(&o), sizeof o); }

class ConfigFile : public kvtest::InstallDirTest<kvtest::RecordingBackend> {
 protected:
  std::string config() const { return m.host("KV2/CONFIG.KV2"); }
};

TEST_F(ConfigFile, RoundTripByteForByte) {
  kv::Options o;
  kv::options_defaults(o);
  o.title_clock = 1;
  o.mouse_mode = 1;
  o.start_dir = kv::kStartNone;
  o.user_level = kv::kIntermediate;
  o.tab_width = 4;
  const uint8_t salt[6] = {9, 8, 7, 6, 5, 4};
  ASSERT_TRUE(kv::pw::hash_into_with("pw", salt, 0, o.password));
  std::string img = image_of(o);
  kvtest::write_file(config(), img);

  kv::Options r;
  ASSERT_EQ(kv::config_read_file("C:\\KV2\\CONFIG.KV2", r), 0);
  EXPECT_EQ(image_of(r), img);
  // The file put there by the test goes first, so the comparison below can only pass on bytes that
  // config_write_file wrote itself.
  std::filesystem::remove(config());
  ASSERT_EQ(kv::config_write_file("C:\\KV2\\CONFIG.KV2", r), 0);
  EXPECT_EQ(read_file(config()), img);
  // Nothing is left behind beside the file.
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(m.host("KV2"))) (void)e, ++n;
  EXPECT_EQ(n, 1);
}

TEST_F(ConfigFile, LoadRepairsAndReportsBadFiles) {
  kv::Options o;
  kv::options_defaults(o);
  // Three values out of range: each is replaced by its own fallback (7 by kExpert, 1 by 8, 9 by
  // kStartNone) while the load still returns 0 and shows no message.
  o.user_level = 7;
  o.tab_width = 1;
  o.start_dir = 9;
  std::memset(o.password, 0, sizeof o.password);
  kvtest::write_file(config(), image_of(o));
  kv::g_options_changed = true;
  EXPECT_EQ(kv::config_load(true), 0);
  EXPECT_EQ(kv::g_options.user_level, kv::kExpert);
  EXPECT_EQ(kv::g_options.tab_width, 8);
  EXPECT_EQ(kv::g_options.start_dir, kv::kStartNone);
  EXPECT_FALSE(kv::g_options_changed);
  EXPECT_TRUE(screen.lines.empty());

  kv::Options defaults;
  kv::options_defaults(defaults);
  std::string foreign = image_of(o);
  // One changed byte inside the signature is enough for 2092, though the length is right. The
  // 98-byte case fails earlier, with 2018, for being one byte short.
  foreign[5] = 'X';
  struct Case { std::string bytes; int result; const char* line; } cases[] = {
      {image_of(o).substr(0, 98), 2018, "ERREUR : Impossible de lire le contenu du fichier"},
      {"", 2018, "ERREUR : Impossible de lire le contenu du fichier"},
      {foreign, 2092, "ERREUR  : L'extension de fichier interne est inadéquate"},
      {std::string(99, 'K'), 2092, "ERREUR  : L'extension de fichier interne est inadéquate"},
  };
  for (const auto& c : cases) {
    kvtest::write_file(config(), c.bytes);
    screen.lines.clear();
    // 17 is neither the default nor in any case's file, so the comparison below proves that a
    // failed load puts the defaults in and does not keep the old options.
    kv::g_options.tab_width = 17;
    EXPECT_EQ(kv::config_load(true), c.result);
    EXPECT_EQ(screen.last(), c.line);
    EXPECT_EQ(image_of(kv::g_options), image_of(defaults));
  }
  // A missing file takes the defaults silently; a longer one is read as its first 99 bytes.
  std::filesystem::remove(config());
  screen.lines.clear();
  EXPECT_EQ(kv::config_load(true), -1);
  EXPECT_TRUE(screen.lines.empty());
  kv::Options longer;
  kv::options_defaults(longer);
  longer.sort_by_ext = 1;
  kvtest::write_file(config(), image_of(longer) + "trailing");
  kv::g_listing_options.by_extension = false;
  EXPECT_EQ(kv::config_load(true), 0);
  EXPECT_EQ(kv::g_options.sort_by_ext, 1);
  EXPECT_TRUE(kv::g_listing_options.by_extension);  // the panes' switch follows at start-up
  // The listing options are global, so they are put back for the tests that follow.
  kv::g_listing_options = kv::ListingOptions{};
}

TEST_F(ConfigFile, OldPlainPasswordIsReplacedAtTheNextSave) {
  kv::Options o;
  kv::options_defaults(o);
  // The password is stored as plain text, the old form. Loading accepts it as it is; the save
  // below replaces it with the hashed form, marked by kMarker at byte 78.
  std::memcpy(o.password, "Plain Old", 9);
  kvtest::write_file(config(), image_of(o));
  ASSERT_EQ(kv::config_load(false), 0);
  EXPECT_TRUE(kv::standard_password_matches(kv::g_options, "Plain Old"));
  EXPECT_FALSE(kv::standard_password_matches(kv::g_options, "plain old"));
  // The flag is set by hand because config_save_if_changed writes nothing without it.
  kv::g_options_changed = true;
  ASSERT_EQ(kv::config_save_if_changed(), 0);
  EXPECT_FALSE(kv::g_options_changed);
  std::string saved = read_file(config());
  ASSERT_EQ(saved.size(), 99u);
  EXPECT_EQ(saved.find("Plain"), std::string::npos);
  EXPECT_EQ(uint8_t(saved[78]), kv::pw::kMarker);
  EXPECT_EQ(saved[98], '\0');
  ASSERT_EQ(kv::config_load(false), 0);
  EXPECT_TRUE(kv::standard_password_matches(kv::g_options, "Plain Old"));
  EXPECT_FALSE(kv::standard_password_matches(kv::g_options, "Plain Ol"));
}

TEST_F(ConfigFile, SaveOnlyWhenChangedAndNeverLosesTheOldFile) {
  kv::options_defaults(kv::g_options);
  kv::g_options_changed = false;
  EXPECT_EQ(kv::config_save_if_changed(), 0);
  EXPECT_FALSE(std::filesystem::exists(config()));
  // 9123 flips the toolbox option, byte 40 of the file, just after the signature: 1 becomes 0
  // here, and the second toggle below makes it 1 again.
  kv::option_toggle(9123);
  ASSERT_EQ(kv::config_save_if_changed(), 0);
  std::string first = read_file(config());
  EXPECT_EQ(first[40], 0);  // toolbox hidden
  EXPECT_EQ(first.substr(0, 40), std::string(kv::kConfigSignature, 40));

  // The same folder seen through a read-only drive: no new file can be made there, the
  // save fails and the old file stays whole.
  kv::dos::DriveSpec r;
  r.letter = 'R';
  r.kind = "dir";
  r.target = m.dir.path();
  r.read_only = true;
  std::string why;
  ASSERT_EQ(m.machine.mount(r, why), 0) << why;
  kv::set_install_dir("R:\\KV2");
  kv::option_toggle(9123);
  EXPECT_EQ(kv::config_save_if_changed(), 2022);
  // The flag survives the failed save, so the change is still known to be unsaved. The later save
  // to C: then writes byte 40 as 1.
  EXPECT_TRUE(kv::g_options_changed);
  EXPECT_EQ(read_file(config()), first);
  // A file of the temporary files' kind lying there does not stop the next save, and the
  // save leaves nothing behind.
  kv::set_install_dir("C:\\KV2");
  kvtest::write_file(m.host("KV2/KV_12345.TMP"), "junk");
  ASSERT_EQ(kv::config_save(), 0);
  EXPECT_EQ(read_file(config())[40], 1);
  int left = 0;
  for (const auto& e : std::filesystem::directory_iterator(m.host("KV2")))
    left += e.path().filename().string() != "CONFIG.KV2";
  EXPECT_EQ(left, 1);  // only the file the test put there
}

}  // namespace

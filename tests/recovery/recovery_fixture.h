// A started machine with D: a 1.44 MB image filled by mtools from a host tree before
// start-up, the commands of recovery run against it, and the image read back by mtools,
// cmp and fsck.fat.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "copymove/command_fixture.h"
#include "platform/dos/machine.h"
#include "recovery/recovery_commands.h"
#include "services/fs.h"
#include "shell/options.h"

namespace rectest {

namespace fs = std::filesystem;

inline std::string q(const std::string& s) { return "'" + s + "'"; }

class Recovery : public cmtest::Commands {
 protected:
  // The tree that goes onto D: (paths under the staging folder), made by the test's
  // constructor or its fill() before start-up.
  virtual void fill() {}
  // mtools commands run on the image after the tree was copied, before start-up ("mdel
  // ::/A.TXT" without "-i").
  virtual std::vector<std::string> before_start() { return {}; }
  // Changes to the image's bytes before start-up (a chain cut short, ...).
  virtual void patch(std::string& img) { (void)img; }
  // The image's fault file, when it has one.
  virtual std::string faults() { return ""; }
  void stage(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(staged(rel)).parent_path());
    kvtest::write_file(staged(rel), bytes);
  }
  std::string staged(const std::string& rel) const { return dir.path() + "/stage/" + rel; }
  std::string image() const { return dir.path() + "/d.img"; }
  void extra_drives() override {
    fs::create_directories(staged(""));
    fill();
    cmtest::make_image(image(), 1440);
    std::string out;
    if (!fs::is_empty(staged(""))) {
      EXPECT_EQ(0, kvtest::run("cd " + q(staged("")) + " && MTOOLS_SKIP_CHECK=1 mcopy -s -m -i " + q(image()) +
                                   " * ::/ 2>&1", &out))
          << out;
    }
    for (const std::string& cmd : before_start()) {
      size_t sp = cmd.find(' ');
      EXPECT_EQ(0, kvtest::run("MTOOLS_SKIP_CHECK=1 " + cmd.substr(0, sp) + " -i " + q(image()) + cmd.substr(sp) +
                                   " 2>&1", &out))
          << cmd << "\n" << out;
    }
    std::string img = kvtest::read_file(image());
    const std::string before = img;
    patch(img);
    if (img != before) kvtest::write_file(image(), img);
    if (!faults().empty()) kvtest::write_file(image() + ".faults", faults());
    add_drive_line("D=image:d.img");
  }
  void SetUp() override {
    Commands::SetUp();
    kv::g_options.confirm_all = 0;
    kv::g_options.confirm_each = 0;
  }
  // What is on the image now, as other programs see it.
  void flush() { kv::dos::Machine::current()->flush_all(); }
  bool fsck_clean() {
    flush();
    return cmtest::fsck_clean(image());
  }
  // A file of the image through mtools, empty with ok = false when mtools cannot read it.
  std::string mread(const std::string& path, bool* ok = nullptr) {
    flush();
    std::string out = dir.path() + "/mread.bin";
    fs::remove(out);
    int st = kvtest::run("MTOOLS_SKIP_CHECK=1 mcopy -n -i " + q(image()) + " " + q("::" + path) + " " + q(out) +
                         " >/dev/null 2>&1");
    if (ok) *ok = st == 0;
    return st == 0 ? kvtest::read_file(out) : std::string();
  }
  int mtools(const std::string& args) {
    flush();
    std::string out;
    int st = kvtest::run("MTOOLS_SKIP_CHECK=1 " + args + " 2>&1", &out);
    EXPECT_EQ(0, st) << args << "\n" << out;
    return st;
  }
  std::string image_bytes() {
    flush();
    return kvtest::read_file(image());
  }
  void delete_with_recovery() {
    script("dialog DELETE\n check 334 1\n press 1\n");
    kv::delete_command(9084);
    run_steps();
  }
  // Equal bytes, or where they first differ.
  static ::testing::AssertionResult same(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                         << ", first difference at " << i;
  }
  // Bytes that differ from one test data byte to the next.
  static std::string data(size_t n, unsigned seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      s[i] = static_cast<char>(x >> 24);
    }
    return s;
  }
};

}  // namespace rectest

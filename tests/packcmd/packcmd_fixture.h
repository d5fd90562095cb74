// A machine with a tree to pack, and helpers to run the packer's commands through the
// dispatcher and compare trees as DOS and the host see them.
#pragma once
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <map>
#include <random>

#include "../fileops/fixture.h"
#include "services/fs.h"
#include "shell/main_handler.h"

namespace pctest {

struct DosEntry {
  uint8_t attr;
  uint16_t time, date;
  uint32_t size;
  bool operator==(const DosEntry& o) const {
    return attr == o.attr && time == o.time && date == o.date && size == o.size;
  }
};

class Packer : public fotest::Machine {
 protected:
  // Bytes that compress a little (text) or not at all (random).
  static std::string text_bytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    static const char* words[] = {"kestrel ", "vane ", "archive ", "disque ", "fichier ", "\r\n"};
    std::string s;
    while (s.size() < n) s += words[g() % 6];
    s.resize(n);
    return s;
  }
  static std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(g());
    return s;
  }
  void put(const std::string& rel, const std::string& data, int minute = 20) {
    fotest::fs::create_directories(fotest::fs::path(c(rel)).parent_path());
    kvtest::write_file(c(rel), data);
    stamp(rel, minute);
  }
  // A date in 2-second steps, as DOS keeps it.
  void stamp(const std::string& rel, int minute) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    tm.tm_hour = 10;
    tm.tm_min = minute;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    utimbuf t{std::mktime(&tm), std::mktime(&tm)};
    ASSERT_EQ(utime(c(rel).c_str(), &t), 0) << rel;
  }
  // The tree every round trip packs: nested directories, empty files, attributes, dates.
  void make_tree() {
    put("WORK/TREE/A.TXT", text_bytes(30000, 1), 1);
    put("WORK/TREE/EMPTY.DAT", "", 2);
    put("WORK/TREE/SUB/C.TXT", text_bytes(700, 2), 3);
    put("WORK/TREE/SUB/DEEP/B.BIN", random_bytes(70000, 3), 4);
    put("WORK/TREE/SUB/DEEP/ZERO", "", 5);
    fotest::fs::create_directories(c("WORK/TREE/HOLLOW"));
    put("WORK/TOP.TXT", text_bytes(5000, 4), 6);
    put("WORK/RUNS.BIN", std::string(20000, 'A') + std::string(3000, '\0'), 7);
    ASSERT_EQ(kv::fs_set_attributes("C:\\WORK\\TOP.TXT", 0x21), 0);       // read-only, archive
    ASSERT_EQ(kv::fs_set_attributes("C:\\WORK\\TREE\\SUB\\C.TXT", 0x04), 0);  // system
    ASSERT_EQ(kv::fs_set_attributes("C:\\WORK\\TREE\\A.TXT", 0x20), 0);
  }
  // Name -> attributes, time, date and size of every entry below a DOS directory.
  std::map<std::string, DosEntry> dos_tree(const std::string& dir, const std::string& rel = "") {
    std::map<std::string, DosEntry> out;
    kv::FindRecord f{};
    std::vector<std::string> subdirs;
    for (int rc = kv::fs_find_first((dir + "\\*.*").c_str(), 0x37, &f); rc == 0; rc = kv::fs_find_next(&f)) {
      std::string n = f.name;
      if (n == "." || n == "..") continue;
      DosEntry e{f.attr, f.time, f.date, f.size};
      if (f.attr & 0x10) {
        e.time = e.date = 0;  // a directory's own date is the date it was made
        subdirs.push_back(n);
      }
      out[rel + n] = e;
    }
    for (const auto& s : subdirs) {
      auto sub = dos_tree(dir + "\\" + s, rel + s + "\\");
      out.insert(sub.begin(), sub.end());
    }
    return out;
  }
  void same_tree(const std::string& a, const std::string& b) {
    ASSERT_TRUE(kvtest::require_tool("diff"));
    std::string out;
    EXPECT_EQ(kvtest::run("diff -r " + c(a) + " " + c(b) + " 2>&1", &out), 0) << out;
  }
  // Runs a command through the dispatcher with the scripted answers, to the end of its steps.
  void command(int id, const std::string& answers) {
    script(answers);
    kv::dispatch_command(id);
    run_steps();
  }
  // Closes the report window as the user does (Esc), and runs the closing steps.
  void close_report() {
    if (kv::work_window_open()) kv::set_cancel();
    run_steps();
    EXPECT_FALSE(kv::work_window_open());
  }
  bool has_line(const std::string& text) {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string all_lines() {
    std::string s;
    for (const auto& l : lines()) s += l + "\n";
    return s;
  }
  // The PACK answers: kind 476/477/478, coding 511/512, a prefix, password on or off.
  static std::string pack_answers(int kind, int coding, const std::string& prefix, const std::string& pw) {
    std::string s = "dialog PACK\n  check " + std::to_string(kind) + " 1\n  check " + std::to_string(coding) +
                    " 1\n";
    if (!pw.empty()) s += "  check 474 1\n";
    s += "  set 475 " + prefix + "\n  press 1\n";
    return s;
  }
  static std::string code_answers(const std::string& pw, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += "dialog GETCODE\n  set 409 " + pw + "\n  press 1\n";
    return s;
  }
};

}  // namespace pctest

// Small helpers of the listing tests: entries made from readable values, a screen that
// records the message line, and the listing options put back after each test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "panes/pane_model.h"
#include "platform/codepage.h"
#include "platform/ui.h"
#include "support/fake_backend.h"

namespace kvtest {

inline std::string ansi(const char* utf8) { return kv::cp::utf8_to_ansi(utf8); }

struct EntryValues {
  const char* name;   // UTF-8, "NAME" or "NAME.EXT"
  bool dir = false;
  uint64_t size = 0;
  int year = 1992, month = 3, day = 5, hour = 14, minute = 7, second = 8;
  uint8_t flags = 0;  // extra flags (attributes, selected)
};

inline kv::DirEntry make_entry(const EntryValues& s) {
  kv::DirEntry e;
  std::memset(&e, 0, sizeof e);
  std::string full = ansi(s.name);
  EXPECT_EQ(kv::entry_set_name(e, full.c_str()), 0) << s.name;
  e.flags = uint8_t(s.flags | (s.dir ? kv::kFlagDirectory : 0));
  kv::entry_set_size(e, s.dir && s.size != kv::kPlaceholderSize ? 0 : s.size);
  uint16_t dos_date = uint16_t((s.year - 1980) << 9 | s.month << 5 | s.day);
  uint16_t dos_time = uint16_t(s.hour << 11 | s.minute << 5 | s.second / 2);
  e.date = kv::entry_date_from_dos(dos_date);
  e.time = kv::entry_time_from_dos(dos_time);
  return e;
}

inline std::string entry_name(const kv::DirEntry& e) {
  std::string s = kv::cp::ansi_to_utf8(e.name);
  if (e.ext[0]) s += "." + kv::cp::ansi_to_utf8(e.ext);
  return s;
}

inline std::vector<std::string> names_of(const kv::DirEntry* e, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(entry_name(e[i]));
  return out;
}

// The recording screen, with the last message line read back as UTF-8.
class RecordingBackend : public FakeBackend {
 public:
  std::string last() const { return lines.empty() ? std::string() : kv::cp::ansi_to_utf8(lines.back()); }
};

// Installs the recording screen and fresh listing state for one test.
class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prev_ = kv::ui::backend();
    kv::ui::set_backend(&screen);
    kv::g_listing_options = kv::ListingOptions{};
    kv::set_intl_format(kv::IntlFormat{});
    kv::set_group_filter(kv::GroupFilter{});
    kv::g_panes[0] = kv::Pane{};
    kv::g_panes[1] = kv::Pane{};
    kv::g_changed_drive = 0;
  }
  void TearDown() override {
    kv::ui::set_backend(prev_);
    kv::g_listing_options = kv::ListingOptions{};
    kv::set_group_filter(kv::GroupFilter{});
    kv::g_panes[0] = kv::Pane{};
    kv::g_panes[1] = kv::Pane{};
  }
  // A valid pane holding these entries in this order.
  static void fill(kv::Pane& p, const std::vector<kv::DirEntry>& es, char drive = 'C',
                   const char* path = "\\WORK") {
    p = kv::Pane{};
    p.drive = drive;
    std::strcpy(p.path, path);
    p.state = kv::kPaneValid;
    p.capacity = int((es.size() / 64 + 1) * 64);
    p.entries.assign(p.capacity, kv::DirEntry{});
    for (size_t i = 0; i < es.size(); ++i) p.entries[i] = es[i];
    p.count = int(es.size());
    kv::pane_recount(p);
  }
  RecordingBackend screen;

 private:
  kv::ui::Backend* prev_ = nullptr;
};

}  // namespace kvtest

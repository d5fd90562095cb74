/*
 * Writes several WIN.INI files, loads the date and time format from each and checks how one fixed
 * file date is printed.
 */
#include <gtest/gtest.h>

#include "panes/host_machine.h"
#include "panes/listing_text.h"
#include "panes/panes_fixture.h"
#include "services/fs.h"
#include "shell/options_intl.h"

namespace {

TEST(IntlFormat, ReadFromWinIni) {
  kvtest::HostMachine m;
  m.mkdir("WINDOWS");
  kv::set_windows_dir("C:\\WINDOWS");
  auto e = kvtest::make_entry({"A", false, 1, 1992, 3, 5, 14, 7, 0, 0});
  struct Case { const char* ini; const char* with_time; } cases[] = {
      {"[intl]\r\niTime=1\r\niDate=1\r\nsDate=.\r\nsTime=h\r\n", "05.03.1992 14h07"},
      {"[intl]\r\niDate=2\r\n", "92/03/05 02:07PM"},
      {"[windows]\r\nload=\r\n", "03/05/92 02:07PM"},
      {"[intl]\r\niTime=1\r\niDate=5\r\nsDate=-\r\n", "03-05-92 02:07PM"},
  };
  // Missing keys take defaults, not the values of the case before. In the last case iDate=5 is out
  // of range: the order is month first and iTime=1 has no effect, yet the "-" is used.
  for (const auto& c : cases) {
    kvtest::write_file(m.host("WINDOWS/WIN.INI"), c.ini);
    kv::load_intl_format();
    char buf[20];
    EXPECT_STREQ(kv::format_entry_date(buf, e, true), c.with_time) << c.ini;
  }
  kv::set_intl_format(kv::IntlFormat{});
}

}  // namespace

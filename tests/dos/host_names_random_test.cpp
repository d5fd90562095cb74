// A seeded random run over awkward host names: files appear and go (on the host and
// through DOS) while listings are taken. After every round each listed DOS name is a
// valid, unique 8.3 name that opens exactly its own host file, every host file is listed,
// and no DOS name ever moves to another host file while the one it named still exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "dos/machine_fixture.h"
#include "platform/codepage.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_names.h"

using namespace kv::dos;

namespace {

class HostNamesRandom : public kvtest::MachineFixture {
 protected:
  std::string random_name(std::mt19937& rng) {
    static const char* pieces[] = {"a",  "B",  "readme", "README", "Data", "x",  ".",
                                   " ",  "~1", "+",      "\xc3\xa9", "\xff", "txt", "TXT",
                                   "longername", "_", "1", "\xe2\x82\xac"};
    std::uniform_int_distribution<int> count(1, 5), pick(0, std::size(pieces) - 1);
    std::string s;
    int n = count(rng);
    for (int i = 0; i < n; ++i) s += pieces[pick(rng)];
    if (s == "." || s == ".." || s.find('/') != std::string::npos) s = "plain";
    return s;
  }
  std::string read_dos(const std::string& name) {
    int h = -1;
    if (machine->open("C:\\" + name, OpenMode::Read, h)) return "<unopened>";
    char buf[512];
    size_t got = 0;
    machine->read(h, buf, sizeof buf, got);
    machine->close(h);
    return std::string(buf, got);
  }
};

TEST_F(HostNamesRandom, NamesStayValidUniqueAndStable) {
  std::mt19937 rng(20261222);
  std::set<std::string> on_host;                 // host names present
  std::map<std::string, std::string> ever;       // DOS name -> host name it stood for
  for (int round = 0; round < 60; ++round) {
    std::uniform_int_distribution<int> action(0, 9);
    int a = action(rng);
    if (a < 6 || on_host.size() < 3) {
      for (int k = 0; k < 3; ++k) {
        std::string h = random_name(rng);
        put(h, h);
        on_host.insert(h);
      }
    } else if (a < 8) {
      auto it = on_host.begin();
      std::advance(it, std::uniform_int_distribution<size_t>(0, on_host.size() - 1)(rng));
      unlink(host(*it).c_str());
      on_host.erase(it);
    } else {
      // Remove one through DOS, by the name the last listing gave it.
      for (auto& [dos, h] : ever) {
        if (!on_host.count(h)) continue;
        ASSERT_EQ(machine->remove("C:\\" + dos), kOk) << dos;
        on_host.erase(h);
        break;
      }
    }

    std::map<std::string, std::string> now;  // DOS name -> contents (= host name)
    FindRecord rec{};
    for (int r = machine->find_first("C:\\*.*", 0x37, rec); r == kOk; r = machine->find_next(rec)) {
      std::string name = rec.name;
      ASSERT_TRUE(is_valid_83(name)) << name;
      ASSERT_EQ(kv::cp::ansi_upper(name), name);
      ASSERT_TRUE(now.emplace(name, read_dos(name)).second) << "listed twice: " << name;
    }
    std::set<std::string> listed_hosts;
    for (auto& [dos, content] : now) {
      ASSERT_TRUE(on_host.count(content)) << dos << " opened '" << content << "'";
      listed_hosts.insert(content);
      auto e = ever.find(dos);
      if (e != ever.end() && e->second != content) {
        // A name moves only when the file it stood for is gone, and then only to a host
        // file that shows under that plain name by itself.
        EXPECT_FALSE(on_host.count(e->second)) << dos << " moved from " << e->second;
        EXPECT_EQ(direct_dos_name(content), dos) << dos << " moved to " << content;
      }
      ever[dos] = content;
    }
    ASSERT_EQ(listed_hosts, on_host) << "round " << round;
  }
}

}  // namespace

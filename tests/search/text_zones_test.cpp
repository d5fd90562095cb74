// Text zones: which 64-byte blocks of a file are reported as text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/text_zones.h"

namespace {

struct Blocks : kv::TextZoneSink {
  int block(uint64_t off, const uint8_t* b, size_t n) override {
    offsets.push_back(off);
    lines.push_back(kv::text_zone_line(off, b, n, "$%08lX : "));
    return 0;
  }
  std::vector<uint64_t> offsets;
  std::vector<std::string> lines;
};

Blocks zones(const std::string& data, int zone, int threshold, size_t chunk = 1 << 20) {
  kv::TextZoneFinder f(zone, threshold);
  Blocks b;
  for (size_t i = 0; i < data.size(); i += chunk)
    EXPECT_EQ(f.add(reinterpret_cast<const uint8_t*>(data.data()) + i, std::min(chunk, data.size() - i), b), 0);
  EXPECT_EQ(f.finish(b), 0);
  return b;
}

TEST(TextZones, AZoneMustReachTheThreshold) {
  // Zone 5 at 75 %: 3 printable bytes of 5 give 60 %, 4 give 80 %.
  struct Case {
    int run;
    bool reported;
  } cases[] = {{3, false}, {4, true}, {5, true}};
  for (const Case& c : cases) {
    std::string data(4096, '\x01');
    data.replace(2000, size_t(c.run), std::string(size_t(c.run), 'T'));
    Blocks b = zones(data, 5, 75);
    if (c.reported) EXPECT_EQ(b.offsets, (std::vector<uint64_t>{1984})) << c.run;
    else EXPECT_TRUE(b.offsets.empty()) << c.run;
  }
}

TEST(TextZones, AZoneReachingIntoTheNextBlockReportsItToo) {
  std::string data(4096, '\x02');
  data.replace(1020, 30, std::string(30, 'w'));    // 1020..1049 straddles the block at 1024
  EXPECT_EQ(zones(data, 25, 85).offsets, (std::vector<uint64_t>{960, 1024}));
  data.assign(4096, '\x02');
  data.replace(1000, 300, std::string(300, 'w'));  // five blocks of text
  EXPECT_EQ(zones(data, 25, 85).offsets, (std::vector<uint64_t>{960, 1024, 1088, 1152, 1216, 1280}));
}

TEST(TextZones, LinesShowControlBytesAsDots) {
  std::string data(1024, '\x00');
  data.replace(128, 64, std::string(30, 'a') + "\r\n" + std::string(32, 'b'));
  Blocks b = zones(data, 25, 85);
  // The zones that reach into the blocks before and after report them as well.
  ASSERT_EQ(b.offsets, (std::vector<uint64_t>{64, 128, 192}));
  EXPECT_EQ(b.lines[1], "$00000080 : " + std::string(30, 'a') + ".." + std::string(32, 'b'));
  EXPECT_EQ(b.lines[0], "$00000040 : " + std::string(64, '.'));
}

TEST(TextZones, TheTailIsJudgedAsWell) {
  // A short text file is text; a short binary one is not; a text tail after binary shows
  // only its own blocks, the last one shorter.
  EXPECT_EQ(zones("Hello, world\r\n", 25, 85).lines, (std::vector<std::string>{"$00000000 : Hello, world.."}));
  EXPECT_TRUE(zones(std::string(20, '\x03'), 25, 85).lines.empty());
  std::string data(1000, '\x03');
  data += std::string(100, 'q');
  Blocks b = zones(data, 25, 85);
  EXPECT_EQ(b.offsets, (std::vector<uint64_t>{960, 1024, 1088}));
  EXPECT_EQ(b.lines.back(), "$00000440 : " + std::string(12, 'q'));
}

TEST(TextZones, TheWayTheBytesArriveChangesNothing) {
  std::mt19937 rng(7);
  std::string data(50000, ' ');
  for (char& c : data) c = rng() % 3 ? char('a' + rng() % 26) : char(rng() % 32);
  for (int zone : {5, 25, 250}) {
    const Blocks whole = zones(data, zone, 75);
    EXPECT_FALSE(whole.offsets.empty());
    EXPECT_EQ(zones(data, zone, 75, 1).offsets, whole.offsets) << zone;
    EXPECT_EQ(zones(data, zone, 75, 399).offsets, whole.offsets) << zone;
  }
}

// A hole of a sparse file goes in as a count of zeros: the blocks reported, and their lines,
// are those of the same zeros added byte for byte, wherever the hole starts and ends
// against the blocks and the zones of text around it.
TEST(TextZones, ZerosAddedAsACountGiveTheZonesOfTheSameZerosAddedAsBytes) {
  std::mt19937 rng(11);
  auto text = [&](size_t n) {
    std::string t(n, ' ');
    for (char& c : t) c = rng() % 5 ? char('a' + rng() % 26) : char(rng() % 32);
    return t;
  };
  const std::string before = text(1000) + std::string(37, 'T');   // text right up to the hole
  const std::string after = std::string(29, 'U') + text(700);
  for (uint64_t hole : {0ull, 1ull, 63ull, 64ull, 65ull, 336ull, 401ull, 1000ull, 100003ull}) {
    for (size_t lead : {size_t(0), size_t(5), before.size()}) {
      const std::string head = before.substr(0, lead);
      const std::string dense = head + std::string(size_t(hole), '\0') + after;
      for (int zone : {5, 25, 250}) {
        for (int threshold : {75, 98}) {
          const Blocks want = zones(dense, zone, threshold);
          kv::TextZoneFinder f(zone, threshold);
          Blocks got;
          EXPECT_EQ(f.add(reinterpret_cast<const uint8_t*>(head.data()), head.size(), got), 0);
          EXPECT_EQ(f.add_zeros(hole, got), 0);
          EXPECT_EQ(f.add(reinterpret_cast<const uint8_t*>(after.data()), after.size(), got), 0);
          EXPECT_EQ(f.finish(got), 0);
          EXPECT_EQ(got.lines, want.lines) << "hole " << hole << " after " << lead << " zone " << zone << " at "
                                           << threshold;
        }
      }
    }
  }
  // A file that is one hole: nothing, without its bytes passing by.
  kv::TextZoneFinder f(25, 85);
  Blocks none;
  EXPECT_EQ(f.add_zeros(5ull << 30, none), 0);
  EXPECT_EQ(f.finish(none), 0);
  EXPECT_TRUE(none.lines.empty());
}

}  // namespace

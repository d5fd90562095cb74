// Unpacking with the records read ahead and the code expanded by a worker must be, seen
// from outside, the session alone: the same parts opened at the same moments, the same
// records, cancel checks and progress counts in the same order, the same files and the
// same message, whole or cut short, in one part or many, cancelled anywhere.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "packer/memory_parts.h"
#include "packer/unpack_pipeline.h"
#include "test_data.h"

using namespace kv::packer;
using kvtest::pk::tables;

namespace {

const uint8_t kStamp[4] = {0x0C, 0x1E, 0x7B, 0x2E};

struct Entry {
  enum Kind { File, Dir, EndDir } kind;
  std::string name, ext;
  std::vector<uint8_t> data;
};

std::vector<Entry> tree() {
  std::vector<Entry> t = {
      {Entry::File, "TEXTE", "TXT", kvtest::pk::text_bytes(1, 100000)},  // past one output buffer
      {Entry::File, "VIDE", "", {}},
      {Entry::Dir, "SOUS", "", {}},
      {Entry::File, "ALEA", "BIN", kvtest::pk::random_bytes(2, 9000)},  // stored as it is
      {Entry::File, "UN", "", {0x42}},
  };
  for (int i = 0; i < 12; ++i)
    t.push_back({Entry::File, "F" + std::to_string(i), "TXT", kvtest::pk::text_bytes(10 + i, 300 + 700 * i)});
  t.push_back({Entry::EndDir, "SOUS", "", {}});
  t.push_back({Entry::File, "GRAND", "DAT", std::vector<uint8_t>((1u << 20) + 5000, 'z')});  // past memory
  t.push_back({Entry::File, "FIN", "TXT", kvtest::pk::text_bytes(3, 5000)});
  return t;
}

std::vector<std::vector<uint8_t>> pack(const std::vector<Entry>& t, uint32_t limit) {
  MemoryPartTarget target;
  PackSession s;
  WriterOptions o;
  o.strong = true;
  o.limit = limit;
  EXPECT_EQ(0, s.begin(target, tables(), o));
  MemoryScratch scratch;
  for (const Entry& e : t) {
    ArchiveRecord r = make_record(e.name.c_str(), e.ext.c_str(), kAttrArchive, kStamp, uint32_t(e.data.size()));
    std::string line;
    if (e.kind == Entry::File) {
      MemoryContent content(e.data);
      EXPECT_EQ(0, s.add_file(r, content, scratch, {}, &line));
    } else if (e.kind == Entry::Dir) {
      EXPECT_EQ(0, s.begin_directory(r));
    } else {
      EXPECT_EQ(0, s.end_directory(e.name.c_str(), e.ext.c_str()));
    }
  }
  EXPECT_EQ(0, s.finish());
  return target.parts;
}

const std::vector<std::vector<uint8_t>>& one_part() {
  static const auto p = pack(tree(), kNoLimit);
  return p;
}
const std::vector<std::vector<uint8_t>>& small_parts() {
  static const auto p = pack(tree(), 3000);
  return p;
}

// What a run did, in order. The cancel is answered at one given event.
struct Log {
  std::vector<std::string> events;
  std::string cancel_at;
  std::string file;       // the file being extracted
  std::string last_poll;  // a wait for the worker asks the cancel again with the same count
  bool cancelled = false;
  bool answer(const std::string& what) {
    if (what == last_poll) return !cancelled;
    last_poll = what;
    events.push_back(what);
    if (what == cancel_at) cancelled = true;
    return !cancelled;
  }
  static bool poll(void* ctx, uint64_t n) {
    auto* l = static_cast<Log*>(ctx);
    return l->answer(l->file + " poll " + std::to_string(n));
  }
  static bool mark(void* ctx, uint64_t n) {
    auto* l = static_cast<Log*>(ctx);
    return l->answer(l->file + " << " + std::to_string(n));
  }
};

class LoggedSource : public MemoryPartSource {
 public:
  explicit LoggedSource(Log& log) : log_(log) {}
  int open_part(uint32_t n) override {
    log_.events.push_back("open " + std::to_string(n));
    return MemoryPartSource::open_part(n);
  }

 private:
  Log& log_;
};

class LoggedTarget : public MemoryTarget {
 public:
  explicit LoggedTarget(Log& log) : log_(log) {}
  int create(ByteSink** sink) override {
    log_.events.push_back(log_.file + " created");
    return MemoryTarget::create(sink);
  }

 private:
  Log& log_;
};

std::string digest(const std::vector<uint8_t>& d) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : d) h = (h ^ b) * 1099511628211ull;
  return std::to_string(d.size()) + ":" + std::to_string(h);
}

// Acts on one record as a command does; 0 to go on.
int act(Log& log, const ArchiveRecord& r, EntryKind kind, const RecordPlace& at,
        const std::function<int(LoggedTarget&, const PayloadProgress&, bool*)>& extract) {
  const std::string name = record_plain_name(r);
  if (kind == EntryKind::File) {
    log.file = at.walk_path + "\\" + name;
    LoggedTarget t(log);
    PayloadProgress progress{Progress{&Log::mark, &log}, Progress{&Log::poll, &log}};
    bool created = false;
    int rc = extract(t, progress, &created);
    log.events.push_back(log.file + " rc " + std::to_string(rc) + (created ? " made " : " ") +
                         (t.completed ? digest(t.data) : std::string("incomplete")));
    log.last_poll.clear();
    return rc;
  }
  log.events.push_back((kind == EntryKind::BeginDirectory ? "dir " : "end ") + at.entered_path + " " +
                       std::to_string(at.depth));
  return 0;
}

struct Outcome {
  int rc = 0;
  Log log;
  bool worker = false;
};

Outcome run(const std::vector<std::vector<uint8_t>>& parts, bool ahead, const std::string& cancel_at = "") {
  Outcome o;
  o.log.cancel_at = cancel_at;
  LoggedSource src(o.log);
  src.parts = parts;
  UnpackSession u;
  MemoryScratch scratch;
  int rc = u.open(src, tables());
  if (rc == 0 && ahead) {
    UnpackPipeline p(u, tables());
    while (rc == 0) {
      UnpackPipeline::Item* it = nullptr;
      if ((rc = p.front(&it)) != 0 || it->kind == EntryKind::End) break;
      rc = act(o.log, it->record, it->kind, it->place, [&](LoggedTarget& t, const PayloadProgress& pp, bool* c) {
        return p.extract(*it, t, scratch, pp, c);
      });
      p.pop();
      o.worker = o.worker || p.worker_running();
    }
  } else {
    while (rc == 0) {
      ArchiveRecord r;
      EntryKind kind;
      if ((rc = u.next(&r, &kind)) != 0 || kind == EntryKind::End) break;
      rc = act(o.log, r, kind, RecordPlace::of(u), [&](LoggedTarget& t, const PayloadProgress& pp, bool* c) {
        return u.extract(r, t, scratch, pp, c);
      });
    }
  }
  u.close();
  o.rc = rc;
  return o;
}

void expect_same(const std::vector<std::vector<uint8_t>>& parts, const std::string& cancel_at,
                 const std::string& what) {
  Outcome alone = run(parts, false, cancel_at), ahead = run(parts, true, cancel_at);
  EXPECT_EQ(alone.rc, ahead.rc) << what;
  EXPECT_EQ(alone.log.events, ahead.log.events) << what;
}

}  // namespace

TEST(ReadAhead, WholeArchivesGiveTheSessionsFilesAndEvents) {
  for (const auto* parts : {&one_part(), &small_parts()}) {
    Outcome alone = run(*parts, false), ahead = run(*parts, true);
    EXPECT_EQ(0, ahead.rc);
    EXPECT_TRUE(ahead.worker);  // the expansion did go to the worker
    EXPECT_EQ(alone.log.events, ahead.log.events) << parts->size() << " parts";
  }
  EXPECT_GT(small_parts().size(), 10u);
}

// A short part is an error where the session meets it (the next part, missing, fails
// to open): after every file before it is complete, never a quiet end.
TEST(ReadAhead, CutShortAnywhere) {
  const std::vector<uint8_t>& whole = one_part()[0];
  std::set<std::size_t> cuts = {60, 100, 140, whole.size() - 30, whole.size() - 1};
  for (std::size_t at = 200; at < whole.size(); at += whole.size() / 37) cuts.insert(at);
  for (std::size_t at : cuts) {
    std::vector<std::vector<uint8_t>> parts = {std::vector<uint8_t>(whole.begin(), whole.begin() + long(at))};
    Outcome ahead = run(parts, true);
    EXPECT_EQ(2017, ahead.rc) << "cut at " << at;
    expect_same(parts, "", "cut at " + std::to_string(at));
  }
}

TEST(ReadAhead, SeriesWithAPartMissingOrCut) {
  for (std::size_t gone : {std::size_t(1), std::size_t(7), small_parts().size() - 1}) {
    auto parts = small_parts();
    parts.erase(parts.begin() + long(gone), parts.end());
    expect_same(parts, "", "parts up to " + std::to_string(gone));
    parts = small_parts();
    parts[gone].resize(parts[gone].size() / 2);
    expect_same(parts, "", "part " + std::to_string(gone) + " cut");
  }
}

// Cancelled at a copy chunk, at a progress count of the expansion, or at its last count:
// the same files made, left incomplete or never begun.
TEST(ReadAhead, CancelledAnywhere) {
  for (const auto* parts : {&one_part(), &small_parts()}) {
    const std::vector<std::string> all = run(*parts, false).log.events;
    std::vector<std::string> at;
    for (std::size_t i = 0; i < all.size(); i += 13)
      if (all[i].find(" poll ") != std::string::npos || all[i].find(" << ") != std::string::npos)
        at.push_back(all[i]);
    ASSERT_GT(at.size(), 10u);
    for (const std::string& e : at) {
      Outcome ahead = run(*parts, true, e);
      EXPECT_EQ(3670, ahead.rc) << e;
      expect_same(*parts, e, "cancelled at " + e);
    }
  }
}

#include "packer/unpack_pipeline.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "packer/lzhuf.h"

namespace kv::packer {

namespace {
constexpr int kMsgRead = 2018, kMsgWrite = 2023, kMsgCancel = 3670;
constexpr std::size_t kChunk = ArchiveReader::kMaxRequest;
// How long the command's thread waits for the worker between two cancel checks.
constexpr auto kWaitSlice = std::chrono::milliseconds(5);

// Reads with parts opened as they come (a prompt for the next disk included), for what is
// read in its turn; reading ahead holds them again afterwards.
class InTurn {
 public:
  explicit InTurn(ArchiveReader& r) : r_(r) { r_.hold_parts(false); }
  ~InTurn() { r_.hold_parts(true); }
  InTurn(const InTurn&) = delete;
  InTurn& operator=(const InTurn&) = delete;

 private:
  ArchiveReader& r_;
};

// The progress of the worker's expansion: the counts, for the command's thread to show
// and check the cancel at, in the same places as an expansion of its own.
struct MarkProgress {
  std::vector<uint64_t>* marks;
  const std::atomic<bool>* stop;
  static bool fn(void* ctx, uint64_t count) {
    auto* m = static_cast<MarkProgress*>(ctx);
    m->marks->push_back(count);
    return !m->stop->load(std::memory_order_relaxed);
  }
};

// Appends the next chunk of `total` bytes of the stream to it.bytes (nothing when the
// reader gives an error or holds the part).
int read_chunk(ArchiveReader& r, UnpackPipeline::Item& it, uint64_t total) {
  const std::size_t k = std::size_t(std::min<uint64_t>(total - it.bytes.size(), kChunk));
  const uint8_t* p;
  if (int rc = r.ensure(k, &p)) return rc;
  it.bytes.insert(it.bytes.end(), p, p + k);
  r.consume(k);
  ++it.chunks;
  return 0;
}
}  // namespace

UnpackPipeline::UnpackPipeline(UnpackSession& u, const uint8_t* tables) : u_(u), tables_(tables) {
  u_.reader().hold_parts(true);
}

UnpackPipeline::~UnpackPipeline() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    stop_ = true;
  }
  posted_cv_.notify_all();
  if (worker_.joinable()) worker_.join();
  u_.reader().hold_parts(false);
}

int UnpackPipeline::front(Item** item) {
  if (items_.empty() || !ended_) fill();
  if (items_.empty()) return kMsgRead;  // not reached: reading ahead always gives a record
  Item& it = *items_.front();
  if (it.read_rc) return it.read_rc;
  *item = &it;
  return 0;
}

void UnpackPipeline::pop() {
  if (items_.empty()) return;
  Item& it = *items_.front();
  // A payload left in the stream: the records after it cannot be found.
  if (it.kind == EntryKind::File && !it.taken) ended_ = true;
  queued_ -= it.weight;
  bool busy = false;
  if (it.posted) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!it.picked) todo_.erase(std::find(todo_.begin(), todo_.end(), &it));
    else busy = !it.decoded;
  }
  // An expansion no one waited for may still be running: the item goes with the pipeline.
  if (busy) retired_.push_back(std::move(items_.front()));
  items_.pop_front();
  if (items_.empty()) wait_front_ = false;
}

void UnpackPipeline::fill() {
  ArchiveReader& r = u_.reader();
  while (!ended_ && queued_ < kMaxQueued && items_.size() < kMaxItems) {
    if (wait_front_ && !items_.empty()) return;
    wait_front_ = false;
    auto it = std::make_unique<Item>();
    int rc;
    if (held_header_) {
      // The next part is opened in its turn: once every record before it is done.
      if (!items_.empty()) return;
      InTurn turn(r);
      held_header_ = false;
      rc = u_.next(&it->record, &it->kind);
    } else {
      rc = u_.next(&it->record, &it->kind);
    }
    if (rc == ArchiveReader::kPartHeld) {
      held_header_ = true;
      continue;
    }
    if (rc) {
      it->read_rc = rc;
      ended_ = true;
    } else {
      it->place = RecordPlace::of(u_);
      if (it->kind == EntryKind::End) ended_ = true;
      else if (it->kind == EntryKind::File) read_payload(*it);
    }
    queued_ += it->weight;
    Item& added = *it;
    items_.push_back(std::move(it));
    if (added.posted) post(added);
  }
}

// Reads the payload of a file record as far as the open part and the memory bound allow.
void UnpackPipeline::read_payload(Item& it) {
  ArchiveReader& r = u_.reader();
  const uint32_t size = record_size(it.record);
  // Anything not read whole here is read in its turn, before any record after it.
  wait_front_ = true;
  if (size > kMemoryScratchMax) return;  // Unread: through the session, with a temporary file
  it.payload = Item::Payload::Part;
  uint8_t len[4];
  int rc = r.get(len, 4);
  if (rc == ArchiveReader::kPartHeld) return;
  if (rc) {
    it.payload_rc = rc;
    it.payload = Item::Payload::Whole;
    ended_ = true;
    return;
  }
  it.have_length = true;
  it.length = get_le32(len);
  const uint64_t total = it.length == kStoredLength ? size : it.length;
  if (total > 2 * uint64_t(kMemoryScratchMax)) return;  // a damaged length: read in its turn
  it.bytes.reserve(std::size_t(total));
  while (it.bytes.size() < total) {
    rc = read_chunk(r, it, total);
    if (rc == ArchiveReader::kPartHeld) {
      it.weight = it.bytes.size();
      return;
    }
    if (rc) {
      it.payload_rc = rc;
      it.payload = Item::Payload::Whole;
      it.weight = it.bytes.size();
      ended_ = true;
      return;
    }
  }
  it.payload = Item::Payload::Whole;
  wait_front_ = false;
  it.weight = it.bytes.size();
  if (it.length != kStoredLength) {
    it.weight += size;
    it.posted = true;
  }
}

void UnpackPipeline::post(Item& it) {
  if (!worker_.joinable() && !worker_failed_) {
    try {
      worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      worker_failed_ = true;  // the command's thread expands every file itself
    }
  }
  {
    std::lock_guard<std::mutex> lk(mu_);
    todo_.push_back(&it);
  }
  posted_cv_.notify_one();
}

void UnpackPipeline::run() {
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    posted_cv_.wait(lk, [this] { return stop_ || !todo_.empty(); });
    if (stop_) return;
    Item* it = todo_.front();
    todo_.pop_front();
    it->picked = true;
    lk.unlock();
    MemorySource src(it->bytes);
    MemorySink sink(it->out);
    MarkProgress mp{&it->marks, &stop_};
    const uint32_t size = record_size(it->record);
    it->out.reserve(size);
    int rc = lzhuf_expand(tables_, src, sink, size, Progress{&MarkProgress::fn, &mp});
    lk.lock();
    it->decode_rc = rc;
    it->decoded = true;
    done_cv_.notify_all();
  }
}

int UnpackPipeline::wait_decoded(Item& it, const PayloadProgress& progress) {
  std::unique_lock<std::mutex> lk(mu_);
  while (!done_cv_.wait_for(lk, kWaitSlice, [&] { return it.decoded; })) {
    lk.unlock();
    const bool go_on = progress.chunks.report(it.bytes.size());
    lk.lock();
    if (!go_on) return kMsgCancel;
  }
  return 0;
}

int UnpackPipeline::extract(Item& it, ContentTarget& target, ScratchStore& scratch,
                            const PayloadProgress& progress, bool* created) {
  *created = false;
  it.taken = true;
  ArchiveReader& r = u_.reader();
  if (it.payload == Item::Payload::Unread) {
    InTurn turn(r);
    return u_.extract(it.record, target, scratch, progress, created);
  }
  // What was not read ahead is read now, in its turn.
  InTurn turn(r);
  const bool part = it.payload == Item::Payload::Part;
  if (!it.have_length) {
    if (it.payload_rc) return it.payload_rc;
    uint8_t len[4];
    if (int rc = r.get(len, 4)) return rc;
    it.have_length = true;
    it.length = get_le32(len);
  }
  const uint32_t size = record_size(it.record);
  const bool stored = it.length == kStoredLength;
  const uint64_t total = stored ? size : it.length;
  ByteSink* sink = nullptr;
  if (stored) {
    // The target is made once the first chunk is there (also for an empty file).
    if (it.chunks == 0 && it.payload_rc) return it.payload_rc;
    if (it.chunks == 0 && size > 0) {
      const uint8_t* p;
      if (int rc = r.ensure(std::size_t(std::min<uint64_t>(size, kChunk)), &p)) return rc;
    }
    if (int rc = target.create(&sink)) return rc;
    *created = true;
  }
  // The chunks read ahead, then the rest; the cancel is asked after each, as in a copy.
  uint64_t done = 0;
  for (uint32_t j = 0; j < it.chunks; ++j) {
    const std::size_t k = std::size_t(std::min<uint64_t>(total - done, kChunk));
    if (stored && !sink->write(it.bytes.data() + done, k)) return kMsgWrite;
    done += k;
    if (!progress.chunks.report(done)) return kMsgCancel;
  }
  if (it.payload_rc) return it.payload_rc;
  while (done < total) {
    if (int rc = read_chunk(r, it, total)) return rc;
    const std::size_t k = it.bytes.size() - std::size_t(done);
    if (stored && !sink->write(it.bytes.data() + done, k)) return kMsgWrite;
    done += k;
    if (!progress.chunks.report(done)) return kMsgCancel;
  }
  if (stored) return target.complete(it.record);
  bool mine = part;
  if (!mine) {
    // Not yet taken by the worker: expanded here rather than waited for.
    std::lock_guard<std::mutex> lk(mu_);
    if (!it.picked) {
      auto at = std::find(todo_.begin(), todo_.end(), &it);
      if (at != todo_.end()) todo_.erase(at);
      it.posted = false;
      mine = true;
    }
  }
  if (int rc = target.create(&sink)) return rc;
  *created = true;
  if (mine) {
    MemorySource src(it.bytes);
    if (int rc = lzhuf_expand(tables_, src, *sink, size, progress.engine)) return rc;
    return target.complete(it.record);
  }
  if (int rc = wait_decoded(it, progress)) return rc;
  // The progress of the expansion, shown and checked where it was reported; the last count
  // of a complete expansion comes after the bytes, as it does when expanding into a file.
  const std::size_t n = it.marks.size();
  const std::size_t before = it.decode_rc == 0 && n > 0 ? n - 1 : n;
  for (std::size_t i = 0; i < before; ++i)
    if (!progress.engine.report(it.marks[i])) return kMsgCancel;
  if (!it.out.empty() && !sink->write(it.out.data(), it.out.size())) return kMsgWrite;
  if (it.decode_rc) return it.decode_rc;
  if (before < n && !progress.engine.report(it.marks[before])) return kMsgCancel;
  return target.complete(it.record);
}

}  // namespace kv::packer

// Unpacking a strong-coded archive with the expansion of the code beside the file writes.
// The command's thread reads records and their code ahead of the record it acts on (never
// opening a next part before its turn), a worker thread expands the code of the files read
// ahead into memory, and the command's thread acts on the records in archive order, as with
// the session alone: the same questions, lines, cancel checks, messages and files. The
// worker touches no file and no window: it expands from memory into memory.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "packer/sessions.h"
#include "packer/tree_files.h"

namespace kv::packer {

class UnpackPipeline {
 public:
  // Output of the files read ahead and waiting (their code and their expansion).
  static constexpr std::size_t kMaxQueued = 4u << 20;
  static constexpr std::size_t kMaxItems = 256;

  struct Item {
    int read_rc = 0;  // the record could not be read: the message that ends the archive
    EntryKind kind = EntryKind::End;
    ArchiveRecord record{};
    RecordPlace place;
    // How much of a file's payload was read ahead: all of it, part of it (the rest is read
    // in its turn: the end of the part was met), or nothing (a file past the memory store,
    // unpacked through the session).
    enum class Payload { Whole, Part, Unread } payload = Payload::Unread;
    bool have_length = false;
    uint32_t length = 0;         // of the code, or kStoredLength
    std::vector<uint8_t> bytes;  // the code, or the file as it is, read so far
    uint32_t chunks = 0;         // chunks read so far (the cancel is asked after each)
    int payload_rc = 0;          // what ended the reading of the payload
    bool taken = false;          // the payload went to its target (or failed to)
    std::size_t weight = 0;      // its share of the queued bytes
    // The expansion, by the worker (under the lock until `decoded`).
    bool posted = false, picked = false, decoded = false;
    std::vector<uint8_t> out;
    std::vector<uint64_t> marks;  // the counts the expansion reported progress at
    int decode_rc = 0;
  };

  UnpackPipeline(UnpackSession& u, const uint8_t* tables);
  ~UnpackPipeline();  // stops the worker and waits for it
  UnpackPipeline(const UnpackPipeline&) = delete;
  UnpackPipeline& operator=(const UnpackPipeline&) = delete;

  // The record to act on next, in archive order, after reading ahead as far as allowed:
  // 0 and *item, or the message that ends the archive (nothing more is read).
  int front(Item** item);
  // Done with the front record.
  void pop();
  // The payload of the front file record into its target.
  int extract(Item& it, ContentTarget& target, ScratchStore& scratch, const PayloadProgress& progress,
              bool* created);
  bool worker_running() const { return worker_.joinable(); }
  // Whether the command's thread expands a file itself when the worker has not begun it
  // (rather than wait); off, every expansion read ahead goes to the worker.
  void set_helping(bool on) { helping_ = on; }

 private:
  void fill();
  void read_payload(Item& it);
  void post(Item& it);
  int wait_decoded(Item& it, const PayloadProgress& progress);
  void run();

  UnpackSession& u_;
  const uint8_t* tables_;
  std::deque<std::unique_ptr<Item>> items_;
  std::vector<std::unique_ptr<Item>> retired_;  // done with, but the worker may hold them
  std::size_t queued_ = 0;     // bytes held by items_
  bool ended_ = false;         // nothing more is read ahead
  bool wait_front_ = false;    // read on only once the front records are done
  bool held_header_ = false;   // the next record begins in the next part
  bool worker_failed_ = false;
  bool helping_ = true;

  std::mutex mu_;
  std::condition_variable posted_cv_, done_cv_;
  std::deque<Item*> todo_;
  std::atomic<bool> stop_{false};
  // One worker: with two or three, the hand-offs of many small files cost more than the
  // expansion they share out (measured on 2,000 files of 200 to 3,200 bytes).
  std::thread worker_;
};

}  // namespace kv::packer

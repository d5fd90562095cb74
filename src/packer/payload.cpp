/*
 * Moves one file's bytes between a source or target and the archive stream. Normal coding puts
 * them straight into the stream; strong coding puts a four-byte length first, then either LZHUF
 * code or, when that length is kStoredLength, the file unchanged. The code passes through the
 * scratch store both ways: packing must know its length before writing it, and unpacking collects
 * all of it before expanding. Calls return 0 or a message number.
 */
#include "packer/payload.h"

#include <cstdio>

#include "packer/lzhuf.h"

namespace kv::packer {

namespace {
constexpr int kMsgRead = 2018, kMsgWrite = 2023, kMsgCancel = 3670;
constexpr std::size_t kPackChunk = 5120;

// Puts exactly `size` bytes read from src, in chunks, with a cancel check after each.
int put_from(ArchiveWriter& w, ByteSource& src, uint64_t size, const Progress& chunks) {
  uint8_t buf[kPackChunk];
  uint64_t done = 0;
  while (done < size) {
    std::size_t want = std::size_t(size - done < kPackChunk ? size - done : kPackChunk);
    std::size_t got = 0;
    // A source may return fewer bytes than asked for, so this reads on until the chunk is full;
    // 12000 bytes go as 5120, 5120 and 1760. A source that ends before `size` is an error, because
    // the record ahead of the payload already announces that size.
    while (got < want) {
      long k = src.read(buf + got, want - got);
      if (k <= 0) return kMsgRead;  // short or failed read
      got += std::size_t(k);
    }
    if (int rc = w.put(buf, got)) return rc;
    done += got;
    if (!chunks.report(done)) return kMsgCancel;
  }
  return 0;
}

// Copies `size` bytes of the stream into sink, in chunks of at most 4620.
int copy_out(ArchiveReader& r, ByteSink& sink, uint64_t size, const Progress& chunks) {
  uint64_t done = 0;
  while (done < size) {
    std::size_t k = std::size_t(size - done < ArchiveReader::kMaxRequest ? size - done
                                                                         : ArchiveReader::kMaxRequest);
    const uint8_t* p;
    if (int rc = r.ensure(k, &p)) return rc;
    // p points at bytes the reader still holds, so they are written before consume() gives them
    // up.
    if (!sink.write(p, k)) return kMsgWrite;
    r.consume(k);
    done += k;
    if (!chunks.report(done)) return kMsgCancel;
  }
  return 0;
}

void put_length(uint8_t out[4], uint32_t v) { put_le32(out, v); }
}  // namespace

int pack_content(ArchiveWriter& w, const uint8_t* data_file, ContentSource& content, uint32_t size,
                 const std::string& display_name, ScratchStore& scratch,
                 const PayloadProgress& progress, std::string* line) {
  line->clear();
  ByteSource* src = nullptr;
  if (!w.strong()) {
    if (int rc = content.open(&src)) return rc;
    int rc = put_from(w, *src, size, progress.chunks);
    content.close();
    return rc;
  }
  // Strong coding: the code goes to the scratch store first, for its length.
  uint64_t code_length = 0;
  int rc = 0;
  if (size > 0) {
    ByteSink* sink = nullptr;
    if ((rc = scratch.create(&sink)) != 0) return rc;
    if ((rc = content.open(&src)) == 0) {
      rc = lzhuf_compress(data_file, *src, *sink, progress.engine, &code_length);
      content.close();
    }
    // Closed after a failed compression too; the earlier error then wins over one from closing.
    int crc = scratch.close_write();
    if (rc == 0) rc = crc;
    if (rc) {
      scratch.remove();
      return rc;
    }
  }
  uint8_t len[4];
  if (size > code_length) {
    put_length(len, uint32_t(code_length));
    rc = w.put(len, 4);
    if (rc == 0 && (rc = scratch.open_read(&src)) == 0) rc = put_from(w, *src, code_length, progress.chunks);
    scratch.remove();
    if (rc) return rc;
    // The division rounds down: 1000 bytes coded in 999 give 100 - 99 = 1 %, while coded in 5 they
    // give 100, which is cut to 99.
    unsigned d = unsigned(100 - (code_length * 100) / size);
    if (d > 99) d = 99;
    char text[64];
    // The literal is split after \xE9 because a hex escape would take the following d as another
    // digit.
    std::snprintf(text, sizeof text, " r\xE9" "duit d'environ %u %%", d);
    *line = display_name + text;
  } else {
    // The code is not shorter (every empty file too): the file as it is.
    scratch.remove();
    put_length(len, kStoredLength);
    if ((rc = w.put(len, 4)) != 0) return rc;
    // For a non-empty file this is the second opening, since the compressor has already read from
    // the first.
    if ((rc = content.open(&src)) != 0) return rc;
    rc = put_from(w, *src, size, progress.chunks);
    content.close();
    if (rc) return rc;
    *line = display_name + " Compactage impossible";
  }
  return 0;
}

int unpack_content(ArchiveReader& r, const uint8_t* data_file, const ArchiveRecord& record,
                   ContentTarget& target, ScratchStore& scratch, const PayloadProgress& progress,
                   bool* created) {
  *created = false;
  uint32_t size = record_size(record);
  uint32_t length = kStoredLength;
  if (r.strong()) {
    uint8_t len[4];
    if (int rc = r.get(len, 4)) return rc;
    length = get_le32(len);
  }
  ByteSink* sink = nullptr;
  int rc = 0;
  if (length == kStoredLength) {
    // The target is created once the first chunk is there (also for an empty file).
    const uint8_t* p;
    // Gets the first bytes without consuming them, so copy_out sees them again and a failed read
    // leaves no target behind.
    if (size > 0 && (rc = r.ensure(size < ArchiveReader::kMaxRequest ? size : ArchiveReader::kMaxRequest, &p)))
      return rc;
    if ((rc = target.create(&sink)) != 0) return rc;
    *created = true;
    if ((rc = copy_out(r, *sink, size, progress.chunks)) != 0) return rc;
    return target.complete(record);
  }
  // LZHUF code: copied out to the scratch store, then expanded into the target.
  if ((rc = scratch.create(&sink)) != 0) return rc;
  // All the code leaves the archive stream before it is expanded, so after a full copy the reader
  // stands at the next record, however much the expander reads. The target is created only after
  // that.
  rc = copy_out(r, *sink, length, progress.chunks);
  int crc = scratch.close_write();
  if (rc == 0) rc = crc;
  ByteSource* src = nullptr;
  if (rc == 0) rc = scratch.open_read(&src);
  if (rc == 0) rc = target.create(&sink);
  if (rc == 0) {
    *created = true;
    rc = lzhuf_expand(data_file, *src, *sink, size, progress.engine);
  }
  scratch.remove();
  if (rc) return rc;
  return target.complete(record);
}

// Strong coding has its length field consumed first; the stored marker means that the record's own
// size counts, any other value is the number of code bytes to pass over.
int skip_content(ArchiveReader& r, const ArchiveRecord& record, const Progress& progress) {
  uint64_t n = record_size(record);
  if (r.strong()) {
    uint8_t len[4];
    if (int rc = r.get(len, 4)) return rc;
    uint32_t length = get_le32(len);
    if (length != kStoredLength) n = length;
  }
  return r.skip(n, progress);
}

}  // namespace kv::packer

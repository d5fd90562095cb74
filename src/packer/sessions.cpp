/*
 * Writes and reads an archive as a sequence of fixed-size records, with a file's payload directly
 * after its record. Packing runs from begin() through the entries to finish(), or to abort() after
 * a failure. Unpacking calls next() repeatedly; after a file record the caller must use extract()
 * or skip() first, or payload bytes would be taken for a record. path_ follows the directory
 * records, and holder_path_ keeps its value from before the latest one.
 */
#include "packer/sessions.h"

#include <cstring>

namespace kv::packer {

namespace {
constexpr int kMsgFormat = 2057;
}

int PackSession::begin(PartTarget& target, const uint8_t* data_file, const WriterOptions& options) {
  data_file_ = data_file;
  depth_ = 0;
  return writer_.begin(target, data_file, options);
}

int PackSession::add_file(const ArchiveRecord& record, ContentSource& content, ScratchStore& scratch,
                          const PayloadProgress& progress, std::string* line) {
  ArchiveRecord r = record;
  r.attr = uint8_t(r.attr & 0x0F);  // archive, hidden, read-only, system
  std::memset(r.zero, 0, 2);
  if (int rc = writer_.put(reinterpret_cast<const uint8_t*>(&r), sizeof r)) return rc;
  // The size in the record and the bytes put must agree, since unpacking relies on that size to
  // find the next record.
  return pack_content(writer_, data_file_, content, record_size(r), record_plain_name(r), scratch,
                      progress, line);
}

int PackSession::begin_directory(const ArchiveRecord& record) {
  ArchiveRecord r = record;
  r.attr = uint8_t((r.attr & 0x0F) | kAttrDirectory);
  std::memset(r.size, 0, 4);
  std::memset(r.zero, 0, 2);
  ++depth_;
  return writer_.put(reinterpret_cast<const uint8_t*>(&r), sizeof r);
}

int PackSession::end_directory(const char* name, const char* ext) {
  ArchiveRecord r = make_record(name, ext, kKindEndDir, nullptr, 0);
  --depth_;
  return writer_.put(reinterpret_cast<const uint8_t*>(&r), sizeof r);
}

int PackSession::finish() {
  uint8_t zero[sizeof(ArchiveRecord)] = {};
  if (int rc = writer_.put(zero, sizeof zero)) return rc;
  return writer_.finish();
}

int PackSession::abort() { return writer_.close_on_error(); }

int UnpackSession::open(PartSource& source, const uint8_t* data_file, std::size_t max_walk_path) {
  data_file_ = data_file;
  max_walk_path_ = max_walk_path;
  path_.clear();
  holder_path_.clear();
  depth_ = 0;
  return reader_.open(source, data_file);
}

int UnpackSession::next(ArchiveRecord* record, EntryKind* kind) {
  if (int rc = reader_.get(record, sizeof *record)) return rc;
  holder_path_ = path_;
  // Tested before the name, since the zero bytes that finish() writes hold no name to check.
  if (record_ends_archive(*record)) {
    *kind = EntryKind::End;
    return 0;
  }
  if (!record_name_is_safe(*record)) return kMsgFormat;
  std::string name = record_plain_name(*record);
  switch (record_kind(*record)) {
    case kKindFile:
      // The separator counts too: \A and B.TXT make 2 + 1 + 5 = 8 characters.
      if (path_.size() + 1 + name.size() > max_walk_path_) return kMsgFormat;
      *kind = EntryKind::File;
      return 0;
    case kKindBeginDir:
      if (path_.size() + 1 + name.size() > max_walk_path_) return kMsgFormat;
      // Entering A from the top makes path_ \A while holder_path_ stays empty; a file read next
      // has \A in both.
      path_ += "\\" + name;
      ++depth_;
      *kind = EntryKind::BeginDirectory;
      return 0;
    case kKindEndDir: {
      // Above depth 0 path_ holds a backslash for rfind to find, so \A\B becomes \A.
      if (depth_ == 0) return kMsgFormat;
      path_.resize(path_.rfind('\\'));  // closes the directory begun last
      --depth_;
      *kind = EntryKind::EndDirectory;
      return 0;
    }
    default:
      return kMsgFormat;
  }
}

int UnpackSession::extract(const ArchiveRecord& record, ContentTarget& target, ScratchStore& scratch,
                           const PayloadProgress& progress, bool* created) {
  return unpack_content(reader_, data_file_, record, target, scratch, progress, created);
}

int UnpackSession::skip(const ArchiveRecord& record, const Progress& progress) {
  return skip_content(reader_, record, progress);
}

}  // namespace kv::packer

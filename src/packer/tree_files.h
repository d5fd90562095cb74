// Packing entries from the disk and unpacking them into a target directory, one entry per
// call, without any window: the commands call these for each walk record or archive
// record and write their own report lines from the outcomes.
#pragma once
#include <cstdint>
#include <string>

#include "packer/file_io.h"
#include "packer/sessions.h"

namespace kv::packer {

// Packs the file at `path` (its record made by the caller from the walk record).
// Refuses (2053) a file that is a part of the series being written.
int pack_file_entry(PackSession& s, const DirPartTarget* parts, const char* path,
                    const ArchiveRecord& record, const ProgressHooks& hooks, std::string* line);

struct UnpackOptions {
  bool overwrite_all = false;        // also set by the answer "all" during the run
  bool copy_dir_attributes = false;
  // The parts of the series being read: a file record that would replace one of them is
  // refused (2053), whatever the answers, so an archive never overwrites itself.
  const DirPartTarget* series_parts = nullptr;
};

// What to do when a target file exists.
struct ExistsAnswer {
  enum What { Overwrite, OverwriteAll, Rename, Cancel } what = Cancel;
  char name[9] = {};
  char ext[4] = {};
};

class UnpackQuestions {
 public:
  virtual ~UnpackQuestions() = default;
  // `renamed`: the name is one the user gave after a rename (the dialog says 2025 first).
  // 0 with an answer, or 3670 / 2002.
  virtual int file_exists(const std::string& plain_name, bool renamed, ExistsAnswer* answer) = 0;
};

// Where a record belongs: the session's paths and depth just after it was read. A record
// read ahead is acted on later, with the place it had.
struct RecordPlace {
  std::string walk_path;     // the directory that holds the entry
  std::string entered_path;  // after a begin-directory record: the new directory
  int depth = 0;
  static RecordPlace of(const UnpackSession& u) { return {u.walk_path(), u.entered_path(), u.depth()}; }
};

// How the payload of a file record gets into its target (from the session, or from what
// was read ahead).
class PayloadStep {
 public:
  virtual ~PayloadStep() = default;
  virtual int extract(const ArchiveRecord& record, ContentTarget& target, ScratchStore& scratch,
                      const PayloadProgress& progress, bool* created) = 0;
};

// The payload as the session reads it, from where its reader is.
class SessionPayload : public PayloadStep {
 public:
  explicit SessionPayload(UnpackSession& u) : u_(u) {}
  int extract(const ArchiveRecord& record, ContentTarget& target, ScratchStore& scratch,
              const PayloadProgress& progress, bool* created) override {
    return u_.extract(record, target, scratch, progress, created);
  }

 private:
  UnpackSession& u_;
};

// The code of a file up to this size is kept in memory instead of a temporary file: a tree
// of many small files would otherwise make and delete one for each of them.
constexpr uint32_t kMemoryScratchMax = 1u << 20;

struct DirOutcome {
  bool created = false;
  bool attributes_copied = false;
};

// A begin-directory record just read by the session: creates the directory below
// target_root (2028), or checks the one there (2059, 2034), and copies its attributes
// when asked (2013).
int unpack_directory_entry(const std::string& target_root, UnpackSession& u, const ArchiveRecord& r,
                           const UnpackOptions& options, DirOutcome* out);
int unpack_directory_entry(const std::string& target_root, const RecordPlace& place, const ArchiveRecord& r,
                           const UnpackOptions& options, DirOutcome* out);

struct FileOutcome {
  bool renamed = false;
  std::string plain_name;     // the name written (the new one after a rename)
  bool created = false;       // a target file was made
  bool deleted_again = false;  // the incomplete file was deleted after a failure
  bool delete_failed = false;  // ... or could not be
};

// A file record just read by the session: asks when the target exists, then extracts.
int unpack_file_entry(const std::string& target_root, UnpackSession& u, const ArchiveRecord& r,
                      UnpackOptions& options, UnpackQuestions& questions, const ProgressHooks& hooks,
                      FileOutcome* out);
int unpack_file_entry(const std::string& target_root, const RecordPlace& place, const ArchiveRecord& r,
                      UnpackOptions& options, UnpackQuestions& questions, const ProgressHooks& hooks,
                      PayloadStep& payload, FileOutcome* out);

// The longest walk path an archive may use below target_root (paths stay within 120).
std::size_t walk_path_room(const std::string& target_root);

}  // namespace kv::packer

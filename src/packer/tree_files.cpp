/*
 * Connects archive entries with files and directories on disk. Packing hands a file's content to
 * the session; unpacking takes a record already read, works out its path below the target root,
 * settles name conflicts through questions and lets the payload step fill the file. Both
 * directions pick a scratch store by file size and pass progress and cancelling through small
 * callback objects. Those objects live on the stack of the call, so nothing may keep a pointer to
 * them afterwards.
 */
#include "packer/tree_files.h"

#include <cstring>

#include "panes/dir_entry.h"
#include "services/fs.h"

namespace kv::packer {

namespace {
constexpr int kMsgCancel = 3670, kMsgBadSource = 2053, kMsgMkdir = 2028, kMsgCompare = 2059,
              kMsgType = 2034, kMsgAttr = 2013, kMsgFormat = 2057;
constexpr std::size_t kPathLimit = 120;

// Progress takes a plain function and a context pointer, hence the static member. False stops the
// work; without a cancelled hook it goes on.
struct HookProgress {
  const ProgressHooks* hooks;
  static bool fn(void* ctx, uint64_t) {
    auto* h = static_cast<HookProgress*>(ctx)->hooks;
    return !(h->cancelled && h->cancelled(h->ctx));
  }
};

struct EngineLine {
  const ProgressHooks* hooks;
  std::string name;
  const char* arrows;
  static bool fn(void* ctx, uint64_t count) {
    auto* p = static_cast<EngineLine*>(ctx);
    // The line hook is optional. A file A.TXT being packed shows "A.TXT >> 3000" at a count of
    // 3000.
    if (p->hooks->line) {
      std::string text = p->name + " " + p->arrows + " " + std::to_string(count);
      p->hooks->line(p->hooks->ctx, text.c_str());
    }
    return !(p->hooks->cancelled && p->hooks->cancelled(p->hooks->ctx));
  }
};
}  // namespace

// The early 0 keeps the unsigned subtraction from wrapping; C:\TMP has 6 characters and leaves
// 114.
std::size_t walk_path_room(const std::string& target_root) {
  return target_root.size() >= kPathLimit ? 0 : kPathLimit - target_root.size();
}

int pack_file_entry(PackSession& s, const DirPartTarget* parts, const char* path,
                    const ArchiveRecord& record, const ProgressHooks& hooks, std::string* line) {
  line->clear();
  // An archive never packs itself: a file that is one of this run's parts is refused.
  if (parts && parts->is_part(path)) return kMsgBadSource;
  FsContent content(path);
  MemoryScratch in_memory;
  FsScratch on_disk;
  // Both stores are constructed but only the chosen one is used; a file of exactly
  // kMemoryScratchMax bytes still goes to memory.
  ScratchStore& scratch = record_size(record) <= kMemoryScratchMax ? static_cast<ScratchStore&>(in_memory)
                                                                  : static_cast<ScratchStore&>(on_disk);
  HookProgress hp{&hooks};
  EngineLine el{&hooks, record_plain_name(record), ">>"};
  PayloadProgress progress{Progress{&EngineLine::fn, &el}, Progress{&HookProgress::fn, &hp}};
  return s.add_file(record, content, scratch, progress, line);
}

int unpack_directory_entry(const std::string& target_root, UnpackSession& u, const ArchiveRecord& r,
                           const UnpackOptions& options, DirOutcome* out) {
  return unpack_directory_entry(target_root, RecordPlace::of(u), r, options, out);
}

int unpack_directory_entry(const std::string& target_root, const RecordPlace& place, const ArchiveRecord& r,
                           const UnpackOptions& options, DirOutcome* out) {
  *out = DirOutcome{};
  // entered_path already includes this record's directory, so the record must have been applied
  // before this call.
  std::string path = target_root + place.entered_path;
  if (path.size() > kPathLimit) return kMsgFormat;
  if (kv::fs_exists(path.c_str()) != 0) {
    if (kv::fs_make_dir(path.c_str()) != 0) return kMsgMkdir;
    out->created = true;
  } else {
    FindRecord f{};
    // The name is taken: a directory is reused, anything else gives 2034. The mask 0x37 includes
    // the directory bit 0x10 that is tested next.
    if (kv::fs_find_first(path.c_str(), 0x37, &f) != 0) return kMsgCompare;
    if (!(f.attr & 0x10)) return kMsgType;
  }
  if (options.copy_dir_attributes) {
    uint8_t attr = kv::dos_from_flags(uint8_t(r.attr & 0x0F), false);
    // Only the low four bits came from the record, so the directory bit is added again here.
    if (kv::fs_set_attributes(path.c_str(), uint8_t(attr | 0x10)) != 0) return kMsgAttr;
    out->attributes_copied = true;
  }
  return 0;
}

int unpack_file_entry(const std::string& target_root, UnpackSession& u, const ArchiveRecord& r,
                      UnpackOptions& options, UnpackQuestions& questions, const ProgressHooks& hooks,
                      FileOutcome* out) {
  SessionPayload payload(u);
  return unpack_file_entry(target_root, RecordPlace::of(u), r, options, questions, hooks, payload, out);
}

int unpack_file_entry(const std::string& target_root, const RecordPlace& place, const ArchiveRecord& r,
                      UnpackOptions& options, UnpackQuestions& questions, const ProgressHooks& hooks,
                      PayloadStep& payload, FileOutcome* out) {
  *out = FileOutcome{};
  std::string dir = target_root + place.walk_path;
  ArchiveRecord named = r;
  out->plain_name = record_plain_name(named);
  std::string path = dir + "\\" + out->plain_name;
  // Looked up once for each name: the questions, the check against the series' own parts
  // and the way the file is made all go by it.
  bool exists = kv::fs_exists(path.c_str()) == 0;
  while (!options.overwrite_all && exists) {
    ExistsAnswer a;
    if (int rc = questions.file_exists(out->plain_name, out->renamed, &a)) return rc;
    if (a.what == ExistsAnswer::Cancel) return kMsgCancel;
    if (a.what == ExistsAnswer::Overwrite) break;
    if (a.what == ExistsAnswer::OverwriteAll) {
      // options belongs to the caller, so this answer also covers later files unpacked with the
      // same options.
      options.overwrite_all = true;
      break;
    }
    // A new name: it must pass the same checks as a name from the archive.
    ArchiveRecord n = named;
    // Both fields are cleared in full first, so a short new name keeps no tail of a longer old
    // one.
    std::memset(n.name, 0, sizeof n.name);
    std::memset(n.ext, 0, sizeof n.ext);
    std::memcpy(n.name, a.name, strnlen(a.name, 8));
    std::memcpy(n.ext, a.ext, strnlen(a.ext, 3));
    // After a refused name the question comes again for the previous one, as named and path are
    // still unchanged.
    if (!record_name_is_safe(n)) continue;
    named = n;
    out->renamed = true;
    out->plain_name = record_plain_name(named);
    path = dir + "\\" + out->plain_name;
    exists = kv::fs_exists(path.c_str()) == 0;
  }
  // Tested after the loop because a new name can change the length of the path.
  if (path.size() > kPathLimit) return kMsgFormat;
  // A part of the series is a file that exists.
  if (exists && options.series_parts && options.series_parts->is_part(path.c_str())) return kMsgBadSource;
  FsTarget target(path, r, exists ? FsTarget::Existing::Yes : FsTarget::Existing::No);
  MemoryScratch in_memory;
  FsScratch on_disk;
  ScratchStore& scratch = record_size(r) <= kMemoryScratchMax ? static_cast<ScratchStore&>(in_memory)
                                                             : static_cast<ScratchStore&>(on_disk);
  HookProgress hp{&hooks};
  EngineLine el{&hooks, out->plain_name, "<<"};
  PayloadProgress progress{Progress{&EngineLine::fn, &el}, Progress{&HookProgress::fn, &hp}};
  // r is passed rather than named, because a new name changes only the path.
  int rc = payload.extract(r, target, scratch, progress, &out->created);
  // Discards only a target that was created during this call; after an earlier failure there is
  // nothing to delete. The caller still gets the first error, and learns from *out whether the
  // deletion worked.
  if (rc && out->created) {
    if (target.discard() == 0) out->deleted_again = true;
    else out->delete_failed = true;
  }
  return rc;
}

}  // namespace kv::packer

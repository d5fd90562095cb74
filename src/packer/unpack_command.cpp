// Unpacking archive series selected in the Source pane below the target path, and listing
// the tree of names they hold. Every record is checked by the session before it is used:
// nothing is written outside the target directory.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileops/driver.h"
#include "fileops/walk.h"
#include "fileops/work_window.h"
#include "packer/file_io.h"
#include "packer/pack_command.h"
#include "packer/series_prompts.h"
#include "packer/tree_files.h"
#include "packer/unpack_pipeline.h"
#include "panes/pane_model.h"
#include "platform/dialog.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv::packer {

namespace {
// Each unpack step has a listing twin, and register_unpack_steps ties both to the same function,
// so the step functions choose their path from UnpackRun::listing and never from which code
// started them, apart from step_archive, which passes its own code on.
constexpr uint16_t kStepCollect = kStepUnpackCollect, kStepArchive = kStepUnpackArchive,
                   kStepCursor = kStepUnpackCursor;
// Stands in the step argument where step_archive otherwise gets the number of archives already
// read. It marks a run on the cursor entry alone, for which no archive name or separating rules
// are reported.
constexpr uint16_t kOnlyCursor = 0xFFFF;
constexpr int kMsgCancel = 3670, kMsgDialog = 2002;
const char* const kBlankItem = "            ";

// What is known of the room left on the target drive: the free space asked once, less
// what this run has written since, counted high (whole units, and a unit more for each
// entry), so that it never says more than the drive has.
struct TargetRoom {
  // While this is false, bytes means nothing and room_for has to ask the drive. Taking room from
  // it then does no harm, since the next answer replaces bytes.
  bool known = false;
  uint64_t bytes = 0;
  uint32_t unit = 512;
  // Taken for a file of `size` bytes: its data in whole units, with a unit for every 256
  // (index blocks of a host file system), one for its directory entry and one for its
  // attribute value.
  void take_file(uint64_t size) {
    // Rounded up to whole units. With 512-byte units a file of 1000 bytes has 2 data units, and 2
    // / 256 adds none, so (2 + 0 + 2) * 512 = 2048 bytes are taken. An empty file still takes 2
    // units. The unit must not be zero, which room_for sees to.
    const uint64_t units = (size + unit - 1) / unit;
    take((units + units / 256 + 2) * unit);
  }
  // A directory made: its first cluster, and its entry in its parent.
  void take_dir() { take(2 * uint64_t(unit)); }
  // Stops at zero instead of wrapping round to a huge value. At zero, the next file that is not
  // empty makes room_for ask the drive again.
  void take(uint64_t n) { bytes = n < bytes ? bytes - n : 0; }
};

// The state of one command, carried from step to step. start fills it and hands it to run(); the
// archive steps then work through archives by next. The options, the floppy choice and the answer
// "all" stay in force for the later archives, while archive_name, prefix, lines_for_archive and
// room are set anew for each one.
struct UnpackRun {
  bool listing = false;
  UnpackOptions options;
  bool floppies = false;     // later parts (and the first of later archives) on floppies
  char floppy = 0;
  std::vector<DirEntry> archives;
  size_t next = 0;
  CursorEntry cursor;
  // Both come from dir_base. open_part puts a backslash between source_dir and a part name,
  // whereas walk paths are appended to target_root as they are. target_root stays empty when
  // listing.
  std::string source_dir, target_root;
  std::string archive_name;  // name with extension of the archive being read
  std::string prefix;
  bool lines_for_archive = false;
  TargetRoom room;
};

// Owns the single run. It is empty before start has finished and after release_run, so every step
// checks it before use.
std::unique_ptr<UnpackRun>& run() {
  static std::unique_ptr<UnpackRun> r;
  return r;
}
void release_run() { run().reset(); }

// Schedules the next step and asks for the stepping to go on, so that one archive follows another
// without a new command from the user.
void keep(uint16_t code, uint16_t arg = 0) {
  schedule_step(code, arg);
  g_step.keep_stepping = true;
}

std::string name_of(const DirEntry& e) {
  std::string n = e.name;
  if (e.ext[0]) n += std::string(".") + e.ext;
  return n;
}

std::string padded12(std::string s) {
  if (s.size() < 12) s.resize(12, ' ');
  return s;
}

// Also notes that the current archive has produced lines, which tells step_archive to draw a rule
// before a closing message.
void line(int indent, int style, const std::string& t) {
  report_add_line(indent, style, t);
  if (UnpackRun* r = run().get()) r->lines_for_archive = true;
}

// The pane entry of an archive record.
DirEntry entry_of(const ArchiveRecord& r, const std::string& plain) {
  // Cleared first, because the name and extension are copied below without a terminator, and
  // shorter ones leave the rest of their fields zero.
  DirEntry e{};
  // The first two bytes of the stamp are the time and the next two the date, copied as raw bytes.
  std::memcpy(&e.time, r.stamp, 2);
  std::memcpy(&e.date, r.stamp + 2, 2);
  e.size = record_size(r);
  e.flags = uint8_t(r.attr & 0x1F);
  size_t dot = plain.find('.');
  // Split at the first dot: "READ.ME" gives "READ" and "ME". A name without a dot gets an empty
  // extension.
  std::string n = plain.substr(0, dot), x = dot == std::string::npos ? "" : plain.substr(dot + 1);
  std::memcpy(e.name, n.data(), std::min<size_t>(n.size(), 8));
  std::memcpy(e.ext, x.data(), std::min<size_t>(x.size(), 3));
  return e;
}

// The series question: where the later parts are.
class WhereProc : public ui::DialogProc {
 public:
  WhereProc(const std::string& header, bool floppy_preset) : header_(header), floppy_(floppy_preset) {}
  void init(ui::DialogHost& h) override {
    h.set_text(648, header_);
    h.set_check(floppy_ ? 650 : 649, true);
  }
  void command(ui::DialogHost& h, int id, int) override {
    // Ends with the id of the chosen button, so that 0 is left to mean cancel and a negative
    // result of run_dialog to mean that the dialog failed.
    if (id == 2) h.end(0);
    else if (id == 1) h.end(h.checked(650) ? 650 : 649);
  }

 private:
  std::string header_;
  bool floppy_;
};

class OptionsProc : public ui::DialogProc {
 public:
  OptionsProc(const std::string& header, UnpackOptions& o) : header_(header), o_(o) {}
  void init(ui::DialogHost& h) override {
    h.set_text(645, header_);
    h.set_check(646, false);
    h.set_check(647, false);
  }
  void command(ui::DialogHost& h, int id, int) override {
    if (id == 2) {
      h.end(0);
    } else if (id == 1) {
      // The options are written only on OK. They belong to the run that start is still building,
      // so a cancelled dialog leaves nothing behind.
      o_.overwrite_all = h.checked(647);
      o_.copy_dir_attributes = h.checked(646);
      h.end(1);
    }
  }

 private:
  std::string header_;
  UnpackOptions& o_;
};

class ExistsProc : public ui::DialogProc {
 public:
  void init(ui::DialogHost& h) override { h.set_check(654, true); }
  void command(ui::DialogHost& h, int id, int) override {
    // The result is the id of the chosen button: 654 overwrites this file, 655 this and all later
    // ones, 656 asks for another name. 0 is cancel.
    if (id == 2) h.end(0);
    else if (id == 1) h.end(h.checked(656) ? 656 : h.checked(655) ? 655 : 654);
  }
};

// The parts of the archive being read: the first in the source directory, later ones
// there or on floppies.
class CommandSource : public PartSource {
 public:
  // first_on_floppy_ keeps the floppy choice as it was when this archive began. If series_question
  // turns floppies on halfway through, part 0 of this archive still comes from the source
  // directory, and only its later parts from the floppy. For the next archive part 0 comes from
  // the floppy too.
  explicit CommandSource(UnpackRun& r) : r_(r), first_on_floppy_(r.floppies) {}
  ~CommandSource() override { close_part(); }
  int open_part(uint32_t n) override {
    // The previous part is closed before the prompt, since the user may take its disk out.
    close_part();
    const std::string name = part_file_name(r_.prefix, n);
    report_set_item(name);
    std::string path;
    if (r_.floppies && (n > 0 || first_on_floppy_)) {
      const std::string root = std::string(1, r_.floppy) + ":\\";
      path = root + name;
      // While the prompt is up, any disk may change: the room is asked again.
      r_.room.known = false;
      for (;;) {
        // The disk in the drive may be changed at the prompt: nothing of it is held open.
        if (insert_disk(r_.floppy, text_str(2419), text_s(2420, name), text_c(2421, r_.floppy)))
          return kMsgCancel;
        // A disk whose root can be neither found nor searched ends the run with 2005. A readable
        // disk without the wanted part only brings the prompt up again, until the part is there or
        // the user cancels.
        FindRecord fr{};
        if (fs_exists(root.c_str()) != 0 && fs_find_first((root + "*.*").c_str(), 0x37, &fr) == -1)
          return 2005;
        if (fs_exists(path.c_str()) == 0) break;
      }
    } else {
      path = r_.source_dir + "\\" + name;
    }
    handle_ = fs_open_read(path.c_str());
    return handle_ < 0 ? 2017 : 0;
  }
  long read_part(uint8_t* buf, std::size_t n) override {
    if (handle_ < 0) return -1;
    return fs_read(handle_, buf, unsigned(n));
  }
  int close_part() override {
    // Calling this with nothing open is fine and gives 0. The handle is forgotten even when
    // closing fails, so the destructor or the next open_part does not close it twice.
    if (handle_ < 0) return 0;
    int rc = fs_close(handle_);
    handle_ = -1;
    return rc ? 2020 : 0;
  }
  int ask_password(char* out) override {
    std::string t;
    if (int rc = ask_password_text(text_s(2422, r_.archive_name), &t)) return rc;
    // The caller's buffer must hold 41 bytes: up to 40 characters and the terminator. A longer
    // password is cut off.
    std::strncpy(out, t.c_str(), 40);
    out[40] = 0;
    return 0;
  }
  int series_question() override {
    if (r_.floppies) return 0;  // chosen for an earlier archive of this command
    const Pane& s = source_pane();
    // The floppy is offered as the preset when the source pane shows the root of a floppy drive.
    bool preset = is_floppy_drive(s.drive) && std::strcmp(s.path, "\\") == 0;
    WhereProc p(text_s(2423, r_.archive_name), preset);
    int res = run_dialog("UNPACK", p);
    if (res < 0) return kMsgDialog;
    if (res == 0) return kMsgCancel;
    if (res == 650) {
      char letter = 0;
      int rc = choose_floppy_drive(&letter);
      if (rc) return rc;
      // The target may not be on the drive where the disks are changed, as the files being written
      // would go out with the disk. Listing writes nothing and has no such limit.
      if (!r_.listing && letter == target_pane().drive) return 2060;
      r_.floppy = letter;
      r_.floppies = true;
      report_set_source(text_str(2429));
    }
    return 0;
  }

 private:
  UnpackRun& r_;
  bool first_on_floppy_;
  int handle_ = -1;
};

// Answers for one file record, turning dialog results into the answers unpack_file_entry acts on.
// It holds a reference to the record, so it must not outlive it.
class Questions : public UnpackQuestions {
 public:
  explicit Questions(const ArchiveRecord& r) : r_(r) {}
  int file_exists(const std::string& plain, bool renamed, ExistsAnswer* a) override {
    // The choice between overwriting and renaming is offered only for the name from the archive.
    // When a name the user gave exists as well, message 2025 is shown and another name is asked
    // for directly.
    if (!renamed) {
      ExistsProc p;
      int res = run_dialog("UPREP", p);
      if (res < 0) return kMsgDialog;
      if (res == 0) return kMsgCancel;
      if (res == 654) {
        a->what = ExistsAnswer::Overwrite;
        return 0;
      }
      if (res == 655) {
        a->what = ExistsAnswer::OverwriteAll;
        return 0;
      }
    } else {
      info_box(2025, true);
    }
    char name[9] = {}, ext[4] = {};
    // The record's fields may fill all 8 and 3 bytes without a terminator, hence strnlen; the
    // zeroed buffers supply it. The name offered is the record's own each time, not the one tried
    // last.
    std::memcpy(name, r_.name, strnlen(r_.name, 8));
    std::memcpy(ext, r_.ext, strnlen(r_.ext, 3));
    if (ask_name(text_s(2438, plain).c_str(), name, ext) != 1) return kMsgCancel;
    a->what = ExistsAnswer::Rename;
    std::memcpy(a->name, name, sizeof a->name);
    std::memcpy(a->ext, ext, sizeof a->ext);
    return 0;
  }

 private:
  const ArchiveRecord& r_;
};

// Indentation of the report line of the file in progress. line_hook gets no context pointer, so
// unpack_file sets this before it passes the hooks on.
int g_line_indent = 0;
void line_hook(void*, const char* text) { report_replace_line(g_line_indent, 2, text); }
// True means stop here. skip_hook has the opposite sense, where true means go on.
bool cancel_hook(void*) { return poll_cancel() == 1; }

// Tells whether unpacking into dir changes what the source pane shows, which happens when the
// target or a directory below it is the source directory itself.
bool is_source_dir(const UnpackRun& r, const std::string& dir) {
  const Pane& s = source_pane();
  return !r.listing && s.state == kPaneValid && dir == r.source_dir;
}

// The depth was taken after the begin record was read, so a directory directly below the target
// root has depth 1 and is shown at indent 0. One inside it has depth 2 and indent 2.
int unpack_dir(UnpackRun& r, const RecordPlace& at, const ArchiveRecord& rec, const std::string& plain) {
  const int indent = 2 * (at.depth - 1);
  const std::string head = plain + " (Dir)";
  line(indent, 2, head);
  DirOutcome out;
  int rc = unpack_directory_entry(r.target_root, at, rec, r.options, &out);
  // Room is taken for what was really made, before the result is looked at, because a directory
  // can be created and its attributes still fail to copy.
  if (out.created) r.room.take_dir();
  if (out.attributes_copied) r.room.take(r.room.unit);  // the directory's attribute value
  const bool in_source = is_source_dir(r, r.target_root + at.walk_path);
  // 2013 means that only copying the attributes failed. A directory created before that failure
  // exists and has to appear in the panes, with the directory flag alone because the recorded
  // attributes were not applied.
  if (rc == 0 || (rc == 2013 && out.created)) {
    DirEntry e = entry_of(rec, plain);
    e.flags |= kFlagDirectory;
    if (rc == 2013) e.flags = kFlagDirectory;
    // The entry's own parent is compared with the source directory, so at any depth the source
    // pane can gain a line. The target pane shows only the target root, hence depth 1 below.
    if (in_source) note_source_entry(e, true);
    if (at.depth == 1) {
      if (out.created) {
        // Copied out first, so that the name arguments do not point into the entry that the same
        // call is given.
        const std::string n = e.name, x = e.ext;
        make_placeholder(e, n.c_str(), x.c_str(), true);
      }
      note_target_entry(e, true);
    }
  }
  if (rc) report_replace_line(indent, 2, head + text_str(2424));
  else if (out.created) report_replace_line(indent, 2, head + text_str(out.attributes_copied ? 2432 : 2433));
  else if (out.attributes_copied) report_replace_line(indent, 2, head + text_str(2434));
  return rc;
}

// Whether the record's size fits on the target drive; asks when it does not. The drive is
// asked for its free space only when what is known of it does not show room enough.
int room_for(UnpackRun& r, const ArchiveRecord& rec, const std::string& plain) {
  const uint32_t size = record_size(rec);
  TargetRoom& room = r.room;
  // With 4096 bytes known to be left, a file of 1000 passes without asking the drive. One of 5000
  // makes it ask, and the user is questioned only if the fresh figure is too small as well.
  if (!room.known || size > room.bytes) {
    uint32_t free_bytes = 0, unit = 0;
    if (fs_free_room(r.target_root[0], &free_bytes, &unit) != 0) {
      // When the free space cannot be found out, the file is tried anyway, and the drive is asked
      // again for the next one.
      room.known = false;
      return 0;
    }
    room.known = true;
    room.bytes = free_bytes;
    room.unit = unit ? unit : 512;
    if (size > free_bytes) {
      std::string q = plain + " : place insuffisante sur le disque cible - Continuer ?";
      if (ask_continue(q.c_str()) != 1) return kMsgCancel;
    }
  }
  // Taken before the file is written, also when the user chose to continue without enough room;
  // the count then ends at zero.
  room.take_file(size);
  return 0;
}

// Shows a working line, checks the room, lets unpack_file_entry do the writing through the given
// payload, then replaces the line with the outcome and updates the panes. Files directly in the
// target root have depth 0, unlike directories, whose depth already counts themselves.
int unpack_file(UnpackRun& r, const RecordPlace& at, const ArchiveRecord& rec, const std::string& plain,
                PayloadStep& payload) {
  const int indent = 2 * at.depth;
  std::string padded = plain;
  // Filled with dots to the 12 characters of a full 8.3 name, so that the outcomes line up:
  // "A.TXT" becomes "A.TXT.......".
  if (padded.size() < 12) padded.resize(12, '.');
  std::string working = padded + text_str(2425);
  line(indent, 2, working);
  const std::string holder = r.target_root + at.walk_path;
  int rc = room_for(r, rec, plain);
  FileOutcome out;
  DirPartTarget series(r.source_dir, r.prefix);
  // Points at a local object while the options live on in the run, so it is cleared again below
  // before this function returns.
  r.options.series_parts = &series;
  if (rc == 0) {
    Questions q(rec);
    g_line_indent = indent;
    ProgressHooks hooks{&line_hook, &cancel_hook, nullptr};
    rc = unpack_file_entry(r.target_root, at, rec, r.options, q, hooks, payload, &out);
  }
  r.options.series_parts = nullptr;
  std::string end;
  // A failure is told by what is left on the disk: the incomplete file was deleted, could not be
  // deleted, or, in the last case, neither happened. That last case also covers a refusal at the
  // room question, where unpack_file_entry was never called.
  if (rc == 0) end = text_str(2428) + (out.renamed ? text_s(2450, out.plain_name) : std::string());
  else if (out.deleted_again) end = text_str(2426);
  else if (out.delete_failed) end = text_str(2437);
  else end = text_str(2427);
  if (out.renamed && rc) end = text_s(2439, out.plain_name) + end;
  report_replace_line(indent, 2, padded + end);
  const bool in_source = is_source_dir(r, holder);
  // A failed file still matters to the panes once its target had been created, since a file that
  // stood there before may have been replaced and then deleted.
  if ((in_source || at.depth == 0) && (rc == 0 || out.created)) {
    DirEntry e = entry_of(rec, out.plain_name.empty() ? plain : out.plain_name);
    // False after a failure whose incomplete file was deleted, so the panes are told that the name
    // is gone.
    bool present = rc == 0 || out.delete_failed;
    if (rc) entry_set_size(e, kPlaceholderSize);  // left incomplete: the pane reads it again
    if (in_source) note_source_entry(e, present);
    if (at.depth == 0) note_target_entry(e, present);
  }
  return rc;
}

// Passed as a progress function: returning false stops the skipping.
bool skip_hook(void*, uint64_t) { return poll_cancel() != 1; }

// Payload from an item of the pipeline. The record argument is not needed because the item holds
// its own. The item must still be the front one, as pop may free it.
class AheadPayload : public PayloadStep {
 public:
  AheadPayload(UnpackPipeline& p, UnpackPipeline::Item& it) : p_(p), it_(it) {}
  int extract(const ArchiveRecord&, ContentTarget& target, ScratchStore& scratch,
              const PayloadProgress& progress, bool* created) override {
    return p_.extract(it_, target, scratch, progress, created);
  }

 private:
  UnpackPipeline& p_;
  UnpackPipeline::Item& it_;
};

// Unpacks a strong-coded archive, the code of the files ahead expanded while the ones
// before are written: 0 or the message that ended it.
int unpack_ahead(UnpackRun& r, UnpackSession& u) {
  UnpackPipeline p(u, command_context().tables);
  int rc = 0;
  while (rc == 0) {
    UnpackPipeline::Item* it = nullptr;
    // The item stays owned by the pipeline and is valid until pop. An error met while reading
    // ahead shows up here only after the records before it have been dealt with.
    if ((rc = p.front(&it)) != 0) break;
    if (it->kind == EntryKind::End) break;
    const std::string plain = record_plain_name(it->record);
    switch (it->kind) {
      case EntryKind::BeginDirectory:
        // The place stored with the item is used, not the session's present one, because the
        // session may already have read several records further.
        rc = unpack_dir(r, it->place, it->record, plain);
        break;
      case EntryKind::EndDirectory:
        line(2 * it->place.depth + 2, 3, plain + " (Dir)");
        break;
      case EntryKind::File: {
        AheadPayload payload(p, *it);
        rc = unpack_file(r, it->place, it->record, plain, payload);
        break;
      }
      default:
        break;
    }
    // Done after a failure too. For a file whose payload was never taken, pop ends the reading
    // ahead, since the following records cannot be found in the stream.
    p.pop();
  }
  return rc;
}

// Reads (unpacks or lists) one archive: 0 or the message that ended it.
int read_archive(UnpackRun& r, UnpackSession& u) {
  CommandSource src(r);
  // Listing creates no paths, so the archive may use the full 120 characters; unpacking leaves
  // only what the target root does not take up.
  std::size_t room = r.listing ? 120 : walk_path_room(r.target_root);
  int rc = u.open(src, command_context().tables, room);
  // Only a strong-coded archive gains from expanding ahead. Listing never expands anything, so it
  // takes the plain loop for both kinds.
  if (rc == 0 && !r.listing && u.reader().strong()) {
    rc = unpack_ahead(r, u);
    report_set_item(kBlankItem);
    // The pipeline is a local of unpack_ahead, so its worker has been joined by now. The session
    // is closed before src, which it reads from, goes out of scope; the same holds at the end of
    // the plain loop.
    u.close();
    return rc;
  }
  while (rc == 0) {
    ArchiveRecord rec;
    EntryKind kind;
    if ((rc = u.next(&rec, &kind)) != 0) break;
    if (kind == EntryKind::End) break;
    const std::string plain = record_plain_name(rec);
    switch (kind) {
      case EntryKind::BeginDirectory:
        if (r.listing) line(2 * (u.depth() - 1), 2, plain + " (Dir)");
        else rc = unpack_dir(r, RecordPlace::of(u), rec, plain);
        break;
      case EntryKind::EndDirectory:
        line(2 * u.depth() + 2, 3, plain + " (Dir)");
        break;
      case EntryKind::File:
        if (r.listing) {
          line(2 * u.depth(), 2, plain);
          // The payload lies between this record and the next, so it must be passed over before
          // next is called again.
          rc = u.skip(rec, Progress{&skip_hook, nullptr});
        } else {
          SessionPayload payload(u);
          rc = unpack_file(r, RecordPlace::of(u), rec, plain, payload);
        }
        break;
      default:
        break;
    }
  }
  report_set_item(kBlankItem);
  u.close();
  return rc;
}

void header_lines(const UnpackRun& r) {
  report_source_header();
  if (!r.listing) report_target_header();
}

// Picks the selected first parts out of the source pane. Selected directories and other files are
// only reported as left out, and the run ends with 2053 if no archive remains.
void step_collect() {
  UnpackRun* r = run().get();
  if (!r) {
    end_abort();
    return;
  }
  header_lines(*r);
  bool lines = false;
  const Pane& s = source_pane();
  for (int i = 0; i < s.count; ++i) {
    const DirEntry& e = s.entries[size_t(i)];
    if (entry_is_blank(e) || !(e.flags & kFlagSelected)) continue;
    if (entry_is_dir(e)) {
      report_plain(text_s(2430, padded12(name_of(e))));
      lines = true;
    } else if (is_first_part_name(e.name, e.ext)) {
      // Stored as a copy, since unpacking into the source directory can change the pane's entries
      // while the run goes on.
      r->archives.push_back(e);
    } else {
      report_plain(text_s(2431, padded12(name_of(e))));
      lines = true;
    }
  }
  if (r->archives.empty()) {
    if (lines) report_rule(6);
    report_text(2053);
    end_finished();
    return;
  }
  if (lines) report_rule(5);
  r->next = 0;
  keep(r->listing ? uint16_t(kStepListArchive) : kStepArchive, 0);
}

void step_cursor() {
  UnpackRun* r = run().get();
  if (!r) {
    end_abort();
    return;
  }
  header_lines(*r);
  // Builds a list of one, so that step_archive serves the cursor and the selection alike.
  r->archives.assign(1, r->cursor.fresh);
  r->next = 0;
  keep(r->listing ? uint16_t(kStepListArchive) : kStepArchive, kOnlyCursor);
}

// Reads one archive per call and schedules itself again. With two archives the argument goes 0, 1,
// 2, and the third call finds the list used up and finishes.
void step_archive() {
  UnpackRun* r = run().get();
  if (!r) {
    end_abort();
    return;
  }
  // Copied before anything else runs, because scheduling a further step sets up the next code and
  // argument.
  const uint16_t arg = g_step.arg1, code = g_step.code;
  if (r->next >= r->archives.size()) {
    end_finished();
    return;
  }
  const DirEntry e = r->archives[r->next++];
  r->archive_name = name_of(e);
  if (arg != kOnlyCursor) {
    if (arg > 0) report_rule(5);
    report_plain(r->archive_name);
  }
  // The first four characters of the name are common to the series; part_file_name builds each
  // part's name from them and the part number.
  r->prefix = std::string(e.name).substr(0, 4);
  if (arg != kOnlyCursor) report_rule(6);
  r->lines_for_archive = false;
  r->room.known = false;  // asked again for every archive
  UnpackSession u;
  int rc = read_archive(*r, u);
  if (rc == 0) {
    keep(code, arg == kOnlyCursor ? arg : uint16_t(arg + 1));
    return;
  }
  // The first message that is not 0, a cancel included, ends the whole run, and the archives after
  // this one are not read.
  if (r->lines_for_archive) report_rule(6);
  report_text(rc);
  end_finished();
}

// Checks the selection or cursor entry and the target, opens the report window, asks for the
// options and only then hands the run over. Each early return drops the local run, so no
// half-prepared one is ever seen by a step.
void start(bool listing, bool for_cursor) {
  auto r = std::make_unique<UnpackRun>();
  r->listing = listing;
  const bool single = single_entry_mode(for_cursor);
  if (single) {
    if (!listing && require_target_path()) return;
    int rc = prepare_cursor_entry(r->cursor);
    // Only -1 gets its message here; other failures return without a further one.
    if (rc == -1) show_error(2014);
    if (rc) return;
    if (!is_first_part_name(r->cursor.fresh.name, r->cursor.fresh.ext)) {
      show_error(2061);
      return;
    }
  } else {
    if (require_selection()) return;
    if (!listing && require_target_path()) return;
  }
  take_cancel();
  if (open_report_window(listing ? 3708 : 3707) != 0) return;
  if (!listing) {
    std::string header = single ? text_s(2436, name_of(r->cursor.fresh)) : text_str(2435);
    OptionsProc p(header, r->options);
    if (run_dialog("UNPACK2", p) != 1) {
      // The report window is already open when the options are asked, so cancelling has to close
      // it again.
      close_report_window();
      return;
    }
  }
  const Pane& s = source_pane();
  const Pane& t = target_pane();
  r->source_dir = dir_base(s.drive, s.path);
  if (!listing) r->target_root = dir_base(t.drive, t.path);
  // Must come before scheduling, as a step that finds no run ends with end_abort. Any earlier run
  // is released by the assignment.
  run() = std::move(r);
  if (listing) schedule_step(single ? kStepListCursor : kStepListCollect);
  else schedule_step(single ? kStepCursor : kStepCollect);
}

}  // namespace

void unpack_command(bool for_cursor) { start(false, for_cursor); }
void list_command(bool for_cursor) { start(true, for_cursor); }

void register_unpack_steps() {
  // Makes repeated calls harmless: the steps and the close hook are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  register_step(kStepCollect, step_collect);
  register_step(kStepCursor, step_cursor);
  register_step(kStepArchive, step_archive);
  register_step(kStepListCollect, step_collect);
  register_step(kStepListCursor, step_cursor);
  register_step(kStepListArchive, step_archive);
  // The hook drops the run; a step that still comes after it finds none and aborts.
  add_close_hook(release_run);
}

}  // namespace kv::packer

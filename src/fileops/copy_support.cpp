/*
 * Builds the paths and message texts that copy, move and delete share, and updates panes while
 * those commands run. The settings hooks sit in one record that is replaced as a whole; setting()
 * reads an empty hook as false.
 */
#include "fileops/copy_support.h"

#include <cstdio>
#include <cstring>

#include "panes/pane_model.h"
#include "services/messages.h"

namespace kv {

namespace {

FileCommandSettings g_settings;

}  // namespace

void set_file_command_settings(const FileCommandSettings& s) { g_settings = s; }
const FileCommandSettings& file_command_settings() { return g_settings; }
bool setting(bool (*fn)()) { return fn && fn(); }

std::string path_with(const std::string& dir, const std::string& part) {
  if (part.empty()) return dir;
  std::string r = dir;
  // A root already ends in a backslash: "C:\" and "SUB" give "C:\SUB", just as "C:\WORK" and "SUB"
  // give "C:\WORK\SUB".
  if (r.empty() || r.back() != '\\') r.push_back('\\');
  return r + part;
}

std::string path_with(const std::string& dir, const std::string& part, const std::string& name) {
  return path_with(path_with(dir, part), name);
}

std::string pane_dir_text(const Pane& p) {
  std::string r(1, p.drive);
  r.push_back(':');
  r += p.path[0] ? p.path : "\\";
  return r;
}

std::string text_with(int n, const std::string& arg) {
  std::string fmt = text_str(n);
  size_t at = fmt.find("%s");
  if (at == std::string::npos) return fmt;
  return fmt.substr(0, at) + arg + fmt.substr(at + 2);
}

std::string result_suffix(int result) { return "..." + text_str(result == 3670 ? 2248 : result); }

void pane_note_quietly(Pane& p, const DirEntry& e) {
  if (p.state != kPaneValid) return;
  int i = pane_find_entry(p, e.name, e.ext);
  DirEntry c = e;
  // Selection and walk marks belong to the record passed in, not to this pane; an existing entry
  // gets its own selected bit back below.
  c.flags = static_cast<uint8_t>(c.flags & ~(kFlagSelected | kFlagWalkMarks));
  c.pane_index = 0;
  if (i < 0) {
    pane_append_entry(p, c);
  } else {
    c.flags = static_cast<uint8_t>(c.flags | (p.entries[size_t(i)].flags & kFlagSelected));
    pane_put_entry(p, i, c);
  }
}

DirEntry entry_named(const DirEntry& e, const std::string& plain) {
  DirEntry c = e;
  // Cleared in full first, so nothing of a longer old name remains behind a shorter new one.
  std::memset(c.name, 0, sizeof c.name);
  std::memset(c.ext, 0, sizeof c.ext);
  entry_set_name(c, plain.c_str());
  return c;
}

}  // namespace kv

// New directory: a subdirectory of the Source pane's directory, added to its listing.
#include <cstring>
#include <string>

#include "fileops/fileops_commands.h"
#include "panes/pane_model.h"
#include "services/dialogs.h"
#include "services/fs.h"
#include "services/messages.h"

namespace kv {

void new_directory_command(int) {
  Pane& s = source_pane();
  if (pane_check_state(s) != 0) return;
  // Room for 8 and 3 characters, each with its NUL.
  char name[9] = "", ext[4] = "";
  if (ask_name(text(2784), name, ext) != 1) return;
  std::string path;
  path.push_back(s.drive);
  path.push_back(':');
  path += s.path;
  // Only a path without a final backslash gets one: "\" with NEW and TMP gives C:\NEW.TMP.
  if (path.back() != '\\') path.push_back('\\');
  path += name;
  if (ext[0]) path += std::string(".") + ext;
  if (fs_make_dir(path.c_str()) != 0) {
    info_box(2028, true);
    return;
  }
  // The new directory is looked up for its time and date. If that fails, it exists on disk but is
  // not added to the pane.
  FindRecord fr{};
  DirEntry e;
  if (fs_find_first(path.c_str(), 0x37, &fr) != 0 || entry_from_find(fr, e) != 0) return;
  DirEntry d{};
  std::memcpy(d.name, name, strnlen(name, 8));
  std::memcpy(d.ext, ext, strnlen(ext, 3));
  d.flags = kFlagDirectory;
  d.time = e.time;
  d.date = e.date;
  pane_add_entry(s, d);
}

}  // namespace kv

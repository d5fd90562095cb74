// The commands the main view serves itself (cursor keys, selection, the pane paths, the
// display filter, the window sizes); the command table names them.
#pragma once

namespace kv {

void cmd_cursor(int id);       // 9202 to 9207: the cursor of the pane under the mouse
void cmd_keys(int id);         // 9090 Space, 9208 Tab, 9174 Enter
void cmd_selection(int id);    // 9003 9002 9004 9181 9132
void cmd_pane_paths(int id);   // drives, trees, re-reads, roots, parents, copies, swap, close, sort
void cmd_display(int id);      // 9106 the display filter
void cmd_window_size(int id);  // 9171 9172

}  // namespace kv

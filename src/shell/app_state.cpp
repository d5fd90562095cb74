/*
 * Defines the shared g_app record and gives data tables by number; size and offset are 0 outside 0
 * to 6.
 */
#include "shell/app_state.h"

#include <cstring>

#include "packer/data_tables.h"

namespace kv {

AppState g_app;

int data_table_size(int n) { return n >= 0 && n < 7 ? packer::kDataTables[n].size : 0; }
int data_table_offset(int n) { return n >= 0 && n < 7 ? packer::kDataTables[n].offset : 0; }

void data_table(int n, uint8_t* buf) { packer::data_table(g_app.tables, n, buf); }

}  // namespace kv

#include "shell/app_state.h"

#include <cstring>

namespace kv {

AppState g_app;

namespace {
struct Table { int offset, size; };
constexpr Table kTables[7] = {{728, 64}, {792, 64}, {856, 256}, {1112, 256},
                              {0, 257},  {257, 263}, {520, 208}};
}  // namespace

int data_table_size(int n) { return n >= 0 && n < 7 ? kTables[n].size : 0; }
int data_table_offset(int n) { return n >= 0 && n < 7 ? kTables[n].offset : 0; }

void data_table(int n, uint8_t* buf) {
  if (n < 0 || n >= 7) return;
  std::memcpy(buf, g_app.tables + kTables[n].offset, kTables[n].size);
}

}  // namespace kv

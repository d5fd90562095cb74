// What start-up sets for the whole run.
#pragma once
#include <cstdint>

namespace kv {

constexpr int kTableFileSize = 1368;

struct AppState {
  bool design3d = true;          // three-dimensional look
  bool colours_distinct = true;  // button shadow and face differ (progress bar colours)
  bool intern = false;           // about box shows the internal number
  uint8_t tables[kTableFileSize] = {};  // kstdata2.bin
  bool tables_loaded = false;
  int work_kind = 0;             // string number of the work window's title; 0 = main view
  bool minimised = false;
};

extern AppState g_app;

// Copies table n of kstdata2.bin whole into buf (sizes: 64, 64, 256, 256, 257, 263, 208).
void data_table(int n, uint8_t* buf);
int data_table_size(int n);
int data_table_offset(int n);

}  // namespace kv

// The print engine: one file (or the lines of a view) as text or as a dump onto a print
// job, with the page header, line numbers and margins of the print options. Every way out
// ends or aborts the job.
#pragma once
#include <cstdint>
#include <string>

#include "platform/printing.h"
#include "viewing/view_format.h"

namespace kv {

enum : uint32_t {
  kPrintDump = 0x1,
  kPrintControls = 0x2,
  kPrintLineEnds = 0x4,
  kPrintNoSeparator = 0x8,
  kPrintEndCr = 0x10,
  kPrintNumberPage = 0x20,
  kPrintNumberFile = 0x40,
  kPrintWords = 0x80,
  kPrintLongs = 0x100,
  kPrintRule = 0x200,
  kPrintFrame = 0x400,
  kPrintTitleEach = 0x800,
  kPrintTitleCommon = 0x1000,
  kPrintNameOnly = 0x2000,
  kPrintNamePath = 0x4000,
  kPrintMarginLeft = 0x8000,
  kPrintMarginBinding = 0x10000,
  kPrintDraft = 0x20000,
  kPrintPageNumbers = 0x40000,
};

struct PrintRequest {
  uint32_t options = 0;
  int tab_width = 0;        // 0: tabs printed as bytes or names
  std::string label;        // file name or path for the header, ANSI
  std::string title;        // up to 60 characters
  std::string printer;
  ui::PrintFont font;
};

// Polled after each line; true stops the job (it is aborted).
using PrintCancelled = bool (*)();

// 0 or the message: 2081 (no job), 2084, 2085, 2086, 2087, 2088, 2018, 3670 (cancelled).
int print_file(const PrintRequest& req, ByteSource& src, ui::PrintJob* job, PrintCancelled cancelled);

}  // namespace kv

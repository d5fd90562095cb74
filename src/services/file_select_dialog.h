// Our own file-selection box: it browses the DOS drives of the machine (never the host file
// system) and returns a DOS directory and file name in a FileSelectRecord.
#pragma once
#include "services/fs.h"

namespace kv {

// 0 when a file was chosen (directory and file filled in), -1 when cancelled.
int file_select_dialog(FileSelectRecord* rec, void* owner);

}  // namespace kv

// Outside files that must be plain files (disk images, fault files, the machine file): a
// FIFO or a device in their place is refused at once, never waited on.
#pragma once
#include <string>

namespace kv::dos {

// open(2) of `path` with `flags` that never blocks on what it finds: a descriptor of a
// regular file (blocking mode restored), or -1 with the reason in `why` and errno set
// (ENOENT for a missing file, EINVAL for anything that is not a regular file).
int open_regular(const std::string& path, int flags, std::string& why);

// The whole contents of the regular file `path`: 0; 1 when there is no such file; -1 when
// it cannot be read or is no regular file (the reason in `why`).
int read_regular(const std::string& path, std::string& out, std::string& why);

}  // namespace kv::dos

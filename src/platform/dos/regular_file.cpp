/*
 * Opens and reads host files without getting stuck on a FIFO; the check is made on the open
 * descriptor, so the file tested is the one later read.
 */
#include "platform/dos/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dos {

int open_regular(const std::string& path, int flags, std::string& why) {
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int e = errno;
    why = path + ": " + std::strerror(e);
    // Building the message may change errno, and read_regular tells a missing file by it.
    errno = e;
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = path + ": not a regular file";
    // Set after the close, which could overwrite it.
    errno = EINVAL;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int read_regular(const std::string& path, std::string& out, std::string& why) {
  out.clear();
  int fd = open_regular(path, O_RDONLY, why);
  if (fd < 0) return errno == ENOENT ? 1 : -1;
  char buf[65536];
  for (;;) {
    ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0) {
      // A signal interrupted the read before any data came, so it is retried.
      if (errno == EINTR) continue;
      why = path + ": " + std::strerror(errno);
      ::close(fd);
      return -1;
    }
    if (k == 0) break;
    out.append(buf, static_cast<size_t>(k));
  }
  ::close(fd);
  return 0;
}

}  // namespace kv::dos

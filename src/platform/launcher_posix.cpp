// The POSIX launcher: fork, a second fork so that the program is nobody's child to wait
// for, chdir in the grandchild only, execvp. A close-on-exec pipe brings back the errno of
// a failed chdir or exec, so a program that cannot start is reported, never taken as
// started.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/launcher.h"

namespace kv::ui {

std::string find_on_path(const std::string& name) {
  if (name.empty()) return {};
  auto runnable = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string d = dirs.substr(at, end - at);
    if (d.empty()) d = ".";
    const std::string p = d + "/" + name;
    if (runnable(p)) return p;
    at = end + 1;
  }
  return {};
}

int spawn_program(const LaunchRequest& r, std::string* why) {
  if (r.argv.empty() || r.argv[0].empty()) {
    if (why) *why = "no program";
    return ENOENT;
  }
  std::vector<char*> argv;
  for (const auto& a : r.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    if (why) *why = std::strerror(errno);
    return errno;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    const int e = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    if (why) *why = std::strerror(e);
    return e;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    int err = 0;
    int stage = 0;
    if (!r.cwd.empty() && ::chdir(r.cwd.c_str()) != 0) {
      err = errno;
      stage = 1;
    } else {
      const int devnull = ::open("/dev/null", O_RDONLY);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        if (devnull != 0) ::close(devnull);
      }
      ::execvp(argv[0], argv.data());
      err = errno;
      stage = 2;
    }
    const int msg[2] = {stage, err};
    ssize_t w = ::write(pipefd[1], msg, sizeof msg);
    (void)w;
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int msg[2] = {0, 0};
  ssize_t got;
  do {
    got = ::read(pipefd[0], msg, sizeof msg);
  } while (got < 0 && errno == EINTR);
  ::close(pipefd[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (why) *why = "fork failed";
    return EAGAIN;
  }
  if (got == static_cast<ssize_t>(sizeof msg)) {
    if (why) *why = std::string(msg[0] == 1 ? "chdir " + r.cwd : "exec " + r.argv[0]) + ": " + std::strerror(msg[1]);
    return msg[1] ? msg[1] : ENOEXEC;
  }
  return 0;
}

}  // namespace kv::ui

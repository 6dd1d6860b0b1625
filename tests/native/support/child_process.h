#pragma once
// Runs a test step in a forked child, so that what it changes of its process
// (a file-size limit, the user it runs as) never reaches the test runner.
// Only the forking thread lives on in the child: the step must not wait for
// another thread (call a command's handler directly, not through the runtime).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zelvo::testing {

struct ChildSetup {
  // Files may not grow past this many bytes: a write past it fails with
  // EFBIG part-way, as on a full disk, instead of raising SIGXFSZ.
  rlim_t file_size_limit = RLIM_INFINITY;
  // Instead, a write past the limit ends the child there and then, as a kill,
  // a crash or a log-out part-way through would.
  bool killed_at_limit = false;
  // Runs as the unprivileged user "nobody", where file permissions apply even
  // when the tests run as root.
  bool as_nobody = false;
};

// Answers the text `step` returns in the child, or how the child ended when it
// did not end normally.
template <class F>
std::string in_child(const ChildSetup& setup, F step) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe to the child";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (setup.as_nobody && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    if (setup.file_size_limit != RLIM_INFINITY) {
      if (setup.killed_at_limit) {
        const struct rlimit no_core {};  // ended by the signal, without a core file
        ::setrlimit(RLIMIT_CORE, &no_core);
      } else {
        ::signal(SIGXFSZ, SIG_IGN);
      }
      struct rlimit limit {};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = setup.file_size_limit;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(91);
    }
    const std::string text = step();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(92);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended with status " + std::to_string(status);
  return text;
}

}  // namespace zelvo::testing

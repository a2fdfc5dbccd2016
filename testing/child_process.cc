/*
 * Runs a program with fork and execve, feeds its standard input, collects its two output streams
 * through pipes and tells how it ended. RunChild builds the argument and environment arrays before
 * the fork; the parent then writes the input, reads both outputs to their end and reaps the child
 * last. Two small helpers find the running executable's directory and pick indented entries out of
 * a text summary.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

extern char** environ;

namespace eoc::test {
namespace {

// A name set in extra_env is dropped from the inherited list first, so the old value never stands
// beside the new one: with PATH=/bin inherited and PATH=/x added, the child gets only PATH=/x.
std::vector<std::string> ChildEnvironment(const ChildOptions& o) {
  std::set<std::string> drop(o.unset_env.begin(), o.unset_env.end());
  for (const std::string& kv : o.extra_env) drop.insert(kv.substr(0, kv.find('=')));
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    if (!drop.count(kv.substr(0, kv.find('=')))) env.push_back(kv);
  }
  env.insert(env.end(), o.extra_env.begin(), o.extra_env.end());
  return env;
}

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged. execve
// needs the closing null to find the end.
std::vector<char*> Pointers(std::vector<std::string>& v) {
  std::vector<char*> p;
  p.reserve(v.size());
  for (std::string& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

std::string ChildResult::Describe() const {
  if (!started) return "not started";
  if (exited) return "exit " + std::to_string(exit_code);
  return "signal " + std::to_string(signal);
}

ChildResult RunChild(const ChildOptions& options) {
  ChildResult r;
  if (options.argv.empty()) return r;
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> argp = Pointers(argv);
  std::vector<char*> envp = Pointers(env);

  int in[2], out[2], err[2];
  // The pipe ends close themselves at exec, while the dup2 copies on 0, 1 and 2 stay open. Without
  // the flag the child would hold the write end of its own input and never see it end.
  if (pipe2(in, O_CLOEXEC) != 0) return r;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return r;
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (options.before_exec) options.before_exec();
    execve(argp[0], argp.data(), envp.data());
    const char msg[] = "exec failed\n";
    (void)!write(2, msg, sizeof msg - 1);
    // _exit skips the exit handlers and stdio buffers copied from the parent. A failed exec
    // therefore shows as started with exit code 127.
    _exit(127);
  }
  r.started = true;
  if (options.started) options.started(pid);
  // While the parent still held out[1] or err[1], the reads below would never meet end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Ignore a child that stops reading its input early.
  struct sigaction ignore {
  }, old{};
  // With SIGPIPE ignored, write returns an error and the loop breaks, instead of the signal
  // killing this process. The setting is process-wide, so the old one is put back afterwards.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::size_t written = 0;
  const std::string& text = options.stdin_text;
  while (written < text.size()) {
    const ssize_t n = write(in[1], text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(in[1]);
  sigaction(SIGPIPE, &old, nullptr);

  bool watching = static_cast<bool>(options.while_running);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_pipes = 2;
  char buf[65536];
  while (open_pipes > 0) {
    const int ready = poll(fds, 2, watching ? 20 : -1);
    if (ready < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll passes over negative descriptors, so a finished pipe drops out while the other is
        // still read.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
    if (watching && !options.while_running()) watching = false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    r.exited = true;
    r.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  return r;
}

std::string ExecutableDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<std::size_t>(n));
  return p.substr(0, p.rfind('/'));
}

// With label "Failed", the lines "Failed: 2", "  a", "  b", "Done" give a and b; "Done" closes the
// list, and a later "Failed: " line would open it again.
std::vector<std::string> ListedUnder(const std::string& summary, const std::string& label) {
  std::vector<std::string> listed;
  std::istringstream in(summary);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(label + ": "))
      inside = true;
    else if (inside && line.starts_with("  "))
      listed.push_back(line.substr(2));
    else
      inside = false;
  }
  return listed;
}

}  // namespace eoc::test

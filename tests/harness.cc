#include "tests/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <locale.h>
#include <termios.h>
#include <unistd.h>

namespace harness {
namespace {

// The bytes of a regular file; anything else (a FIFO, a device) counts
// as missing, so that reading it neither blocks nor runs without end.
std::string readWhole(const std::string& path, bool* exists) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    if (exists != nullptr) *exists = false;
    return "";
  }
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = static_cast<bool>(in);
  if (!in) return "";
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korven-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return "";
  }
  return pattern;
}

// The environment a Windows program needs from the harness's own: wine's
// settings and the locale that makes its ANSI code page 932.
std::vector<std::string> wineEnvironment() {
  std::vector<std::string> env = {"LC_ALL=ja_JP.UTF-8", "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
  for (const char* name : {"WINEPREFIX", "WINELOADER", "WINESERVER", "HOME", "USER"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

bool hasName(const std::vector<std::string>& env, const std::string& entry) {
  std::string name = entry.substr(0, entry.find('=') + 1);
  for (const std::string& e : env) {
    if (e.rfind(name, 0) == 0) return true;
  }
  return false;
}

Result runOnce(const std::string& program, const std::vector<std::string>& argv,
               const std::vector<std::string>& env, const std::string& cwd, const Streams& streams,
               int time_limit_ms);

}  // namespace

const Target& target() {
  static const Target chosen = [] {
    Target t;
    const char* program = std::getenv("KORVEN_E2E_PROGRAM");
    const char* prefix = std::getenv("KORVEN_E2E_PREFIX");
    t.program = program != nullptr && *program != '\0' ? program : KORVEN_BINARY;
    t.prefix = prefix != nullptr ? prefix : "";
    t.windows = t.program.size() > 4 && t.program.compare(t.program.size() - 4, 4, ".exe") == 0;
    return t;
  }();
  return chosen;
}

std::int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&t));
}

namespace {

// chdir that also reaches a directory whose path is longer than the path
// limit, one component at a time. Only for the child after fork.
int changeDirectory(const std::string& path) {
  if (path.empty() || chdir(path.c_str()) == 0) return 0;
  if (errno != ENAMETOOLONG) return -1;
  std::size_t at = 0;
  if (path[0] == '/') {
    if (chdir("/") != 0) return -1;
    at = 1;
  }
  while (at < path.size()) {
    std::size_t slash = path.find('/', at);
    std::string component = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (!component.empty() && chdir(component.c_str()) != 0) return -1;
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return 0;
}

// What a child started by startChild gets as a standard stream: an open
// descriptor, or else a file that it opens itself (for writing: created
// or emptied) after the fork, so that a FIFO's open waits in the child;
// or, placed otherwise, no stream or a pipe whose other end is closed.
struct ChildStream {
  int fd = -1;
  std::string path;
  Placement placement = Placement::kHarness;
};

// The descriptor that becomes the child's standard stream target (0, 1 or
// 2) as stream says, opened close-on-exec; -1 for a stream to close, and
// -2 when it cannot be had. Only for the child after fork.
int openChildStream(const ChildStream& stream, int target) {
  if (stream.placement == Placement::kClosed) return -1;
  if (stream.placement == Placement::kBrokenPipe) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -2;
    // Standard input keeps the read end of a pipe with no writer; the
    // output streams keep the write end of one with no reader.
    close(ends[target == 0 ? 1 : 0]);
    return ends[target == 0 ? 0 : 1];
  }
  if (stream.fd >= 0) return stream.fd;
  int flags = target == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  int fd = open(stream.path.c_str(), flags | O_CLOEXEC, 0644);
  return fd >= 0 ? fd : -2;
}

// Starts program with args and envp from cwd (which may be longer than the
// path limit), with in as standard input (/dev/null unless placed
// otherwise), out as standard output and err as the error stream (or the
// same as out when err_with_out), and SIGPIPE at its default, in a process
// group of its own, so that whatever it starts in turn (wine's processes)
// can be ended with it. Of what is opened for it here, the child keeps
// only its three streams, so that a closed one is the lowest free. Returns the child's
// pid, or -1 when there is no child; a child that cannot set up its
// streams ends with 126, one that cannot start the program with 127.
pid_t startChild(const std::string& program, const std::vector<char*>& args, const std::vector<char*>& envp,
                 const std::string& cwd, const ChildStream& in, const ChildStream& out,
                 const ChildStream& err, bool err_with_out) {
  pid_t child = fork();
  if (child > 0) setpgid(child, child);  // also here, so that the group is there when fork returns
  if (child != 0) return child;
  setpgid(0, 0);
  signal(SIGPIPE, SIG_DFL);
  ChildStream input = in;
  if (input.placement == Placement::kHarness && input.fd < 0) input.path = "/dev/null";
  int fds[3] = {openChildStream(input, 0), openChildStream(out, 1), -1};
  fds[2] = err_with_out ? fds[1] : openChildStream(err, 2);
  for (int target = 0; target < 3; ++target) {
    if (fds[target] == -2) _exit(126);
    if (fds[target] == -1) {
      close(target);
    } else if (fds[target] == target) {
      fcntl(target, F_SETFD, 0);  // dup2 onto itself would keep it close-on-exec
    } else if (dup2(fds[target], target) < 0) {
      _exit(126);
    }
  }
  if (changeDirectory(cwd) != 0) _exit(126);
  execve(program.c_str(), args.data(), envp.data());
  _exit(127);
}

// Opens a pseudo-terminal in raw mode: *master and *slave, or -1 each.
void openTerminal(int* master, int* slave) {
  *master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  *slave = -1;
  if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) return;
  const char* name = ptsname(*master);
  if (name == nullptr) return;
  *slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode;
  if (*slave >= 0 && tcgetattr(*slave, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(*slave, TCSANOW, &mode);
  }
}

// The exit status of a child as waitpid reports it, or 128 + the signal
// that ended it.
int exitStatus(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// How long a run under wine may take before it is taken for one of wine's
// rare hangs at start-up: korven ends within seconds there, even on the
// largest boards of the suite, and two tries stay inside the suite's time
// limit per test.
constexpr int kWineRunLimitMs = 120000;

// Waits for child to end; when limit_ms is above 0, for that long at most,
// after which the child's process group is killed. Returns whether it
// ended by itself (*wait_status is then its status), false also when it
// cannot be waited for. Without pidfds (Linux before 5.3) there is no
// limit.
bool waitForChild(pid_t child, int* wait_status, int limit_ms) {
  if (limit_ms > 0) {
    int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (ended >= 0) {
      pollfd wait_for = {ended, POLLIN, 0};
      int ready;
      do ready = poll(&wait_for, 1, limit_ms);
      while (ready < 0 && errno == EINTR);
      close(ended);
      if (ready == 0) {
        kill(-child, SIGKILL);
        waitpid(child, wait_status, 0);
        return false;
      }
    }
  }
  return waitpid(child, wait_status, 0) == child;
}

// Milliseconds of the monotonic clock.
std::int64_t monotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads each open descriptor of fds into its text until every one has
// ended (end of file, or EIO of a terminal whose other side has closed),
// or until the monotonic clock reaches deadline_ms (when above 0). Returns
// false when the deadline came first; the descriptors are closed either way.
bool drain(std::vector<int> fds, std::vector<std::string*> texts, std::int64_t deadline_ms = 0) {
  while (true) {
    std::vector<pollfd> waiting;
    for (int fd : fds) {
      if (fd >= 0) waiting.push_back({fd, POLLIN, 0});
    }
    if (waiting.empty()) return true;
    int wait_ms = -1;
    if (deadline_ms > 0) {
      std::int64_t left = deadline_ms - monotonicMs();
      if (left <= 0) {
        for (int fd : fds) {
          if (fd >= 0) close(fd);
        }
        return false;
      }
      wait_ms = static_cast<int>(left);
    }
    int ready_count = poll(waiting.data(), waiting.size(), wait_ms);
    if (ready_count < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    for (const pollfd& ready : waiting) {
      if (ready.revents == 0) continue;
      std::size_t k = static_cast<std::size_t>(std::find(fds.begin(), fds.end(), ready.fd) - fds.begin());
      char chunk[65536];
      ssize_t got = read(ready.fd, chunk, sizeof chunk);
      if (got > 0) {
        texts[k]->append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fds[k]);
        fds[k] = -1;
      }
    }
  }
}

}  // namespace

std::string targetCommand(const std::string& program, std::vector<std::string>* argv,
                          std::vector<std::string>* env) {
  const Target& t = target();
  if (t.prefix.empty()) return program;
  // The prefix starts the program; the program's own argv[0] is its path.
  std::vector<std::string> prefixed = {t.prefix, program};
  prefixed.insert(prefixed.end(), argv->begin() + (argv->empty() ? 0 : 1), argv->end());
  *argv = std::move(prefixed);
  if (t.windows) {
    for (std::string& e : wineEnvironment()) {
      if (!hasName(*env, e)) env->push_back(std::move(e));
    }
  }
  return t.prefix;
}

std::vector<char*> execList(const std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (const std::string& t : texts) list.push_back(const_cast<char*>(t.c_str()));
  list.push_back(nullptr);
  return list;
}

bool isOutputError(const std::string& err, const std::string& before, int posix_error) {
  return isWriteError(err, before + "\r\nkorven: cannot write the report: ", posix_error);
}

bool isWriteError(const std::string& err, const std::string& lead, int posix_error) {
  if (!target().windows) return err == lead + std::strerror(posix_error) + "\r\n";
  if (err.size() < lead.size() + 3 || err.compare(0, lead.size(), lead) != 0) return false;
  std::string text = err.substr(lead.size(), err.size() - lead.size() - 2);
  return err.compare(err.size() - 2, 2, "\r\n") == 0 && text.find_first_of("\r\n") == std::string::npos;
}

Result runNative(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd) {
  return runOnce(KORVEN_BINARY, argv, env, cwd, {}, 0);
}

Result runHostTool(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> full_env = {"PATH=/usr/bin:/bin"};
  for (const std::string& entry : env) {
    if (entry.rfind("PATH=", 0) == 0)
      full_env.front() = entry;
    else
      full_env.push_back(entry);
  }
  return runOnce(argv.at(0), argv, full_env, "", {}, 0);
}

std::string ownPath() {
  // Made at the first call, removed when the test ends.
  static const struct Empty {
    std::string dir = makeTempDir();
    ~Empty() { removeTree(dir); }
  } empty;
  return "PATH=" + empty.dir;
}

Result runProgram(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env, const std::string& cwd, const Streams& streams,
                  int time_limit_ms) {
  std::vector<std::string> full_argv = argv;
  std::vector<std::string> full_env = env;
  std::string start = targetCommand(program, &full_argv, &full_env);
  Result result = runOnce(start, full_argv, full_env, cwd, streams, time_limit_ms);
  // A run held to the case's own limit is the case's to judge.
  if (time_limit_ms > 0) return result;
  bool silent = result.out.empty() && result.err.empty() &&
                (streams.out != Placement::kHarness || streams.stdout_path.empty() ||
                 readWhole(streams.stdout_path, nullptr).empty());
  if (target().windows && (result.hung || (result.status == 1 && silent))) {
    result = runOnce(start, full_argv, full_env, cwd, streams, 0);
  }
  if (result.hung)
    ADD_FAILURE() << program << " did not end within " << kWineRunLimitMs / 1000 << " s, twice";
  return result;
}

namespace {

Result runOnce(const std::string& program, const std::vector<std::string>& argv,
               const std::vector<std::string>& env, const std::string& cwd, const Streams& placed,
               int time_limit_ms) {
  Result result;
  std::int64_t deadline_ms = time_limit_ms > 0 ? monotonicMs() + time_limit_ms : 0;
  // A stream placed elsewhere takes none of the harness's ways of catching it.
  Streams streams = placed;
  if (streams.out != Placement::kHarness) {
    streams.stdout_path.clear();
    streams.out_to_pipe = streams.out_on_terminal = false;
  }
  if (streams.err != Placement::kHarness) streams.err_with_out = streams.err_on_terminal = false;
  bool out_caught = streams.out == Placement::kHarness;
  bool err_caught = streams.err == Placement::kHarness && !streams.err_with_out && !streams.err_on_terminal;
  std::string io = makeTempDir();
  std::string out_path = streams.stdout_path.empty() ? io + "/stdout" : streams.stdout_path;
  std::string err_path = io + "/stderr";

  std::vector<char*> args = harness::execList(argv);
  std::vector<char*> envp = harness::execList(env);

  int pipe_ends[2] = {-1, -1};
  bool to_pipe = streams.out_to_pipe && streams.stdout_path.empty();
  if (to_pipe) {
    EXPECT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    if (streams.pipe_nonblocking) fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
  }
  int master = -1;
  int slave = -1;
  if (streams.err_on_terminal) {
    openTerminal(&master, &slave);
    EXPECT_GE(slave, 0) << "no pseudo-terminal";
  }
  int out_master = -1;
  int out_slave = -1;
  bool out_on_terminal = streams.out_on_terminal && streams.stdout_path.empty() && !to_pipe;
  if (out_on_terminal) {
    openTerminal(&out_master, &out_slave);
    EXPECT_GE(out_slave, 0) << "no pseudo-terminal";
  }

  int out_fd = to_pipe ? pipe_ends[1] : out_slave;
  ChildStream in{-1, "", streams.in};
  ChildStream out{out_fd, out_path, streams.out};
  ChildStream err{streams.err_on_terminal ? slave : -1, err_path, streams.err};
  pid_t child = startChild(program, args, envp, cwd, in, out, err, streams.err_with_out);
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  if (slave >= 0) close(slave);
  if (out_slave >= 0) close(out_slave);
  if (streams.pipe_read_delay_ms > 0) {
    timespec delay{streams.pipe_read_delay_ms / 1000, (streams.pipe_read_delay_ms % 1000) * 1000000L};
    nanosleep(&delay, nullptr);
  }
  bool drained =
      drain({to_pipe ? pipe_ends[0] : out_master, master}, {&result.out, &result.err}, deadline_ms);

  int wait_status = 0;
  // A run under wine that writes to files (no pipe or terminal, which the
  // drain above reads to their end) is held to a time limit, as is one
  // that the case gives a limit.
  int limit_ms = 0;
  if (deadline_ms > 0) {
    limit_ms = drained ? static_cast<int>(std::max<std::int64_t>(deadline_ms - monotonicMs(), 1)) : 1;
  } else if (target().windows && !to_pipe && master < 0 && out_master < 0) {
    limit_ms = kWineRunLimitMs;
  }
  if (child < 0) {
    ADD_FAILURE() << "cannot run " << program;
  } else if (waitForChild(child, &wait_status, limit_ms)) {
    result.status = exitStatus(wait_status);
  } else {
    result.hung = limit_ms > 0;
    if (limit_ms == 0) ADD_FAILURE() << "cannot run " << program;
  }
  if (out_caught && streams.stdout_path.empty() && !to_pipe && !out_on_terminal) {
    result.out = readWhole(out_path, nullptr);
  }
  if (err_caught) result.err = readWhole(err_path, nullptr);
  removeTree(io);
  return result;
}

}  // namespace

void expectResult(const Result& r, const std::string& out, const std::string& err, int status) {
  EXPECT_EQ(r.status, status);
  EXPECT_TRUE(r.out == out) << "standard output: " << expected::difference(r.out, out);
  EXPECT_TRUE(r.err == err) << "error stream: " << expected::difference(r.err, err);
}

std::string readFile(const std::string& path) { return readWhole(path, nullptr); }

bool hasLocale(const char* name) {
  locale_t named = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
  if (named == static_cast<locale_t>(0)) return false;
  freelocale(named);
  return true;
}

std::string fromUtf8(const char* charset, const std::string& utf8) {
  iconv_t to = iconv_open(charset, "UTF-8");
  if (to == reinterpret_cast<iconv_t>(-1)) return "";
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* at = out.data();
  std::size_t out_left = out.size();
  std::size_t done = iconv(to, &in, &in_left, &at, &out_left);
  iconv_close(to);
  if (done == static_cast<std::size_t>(-1)) return "";
  out.resize(out.size() - out_left);
  return out;
}

std::vector<std::string> fakeTimeEnvironment(const std::string& fake_time) {
  static const char* const kLibraries[] = {
      "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/faketime/libfaketime.so.1",
  };
  // libfaketime reads a date in the zone of the run; seconds are the same
  // moment everywhere, so a UTC date is turned into seconds here. The
  // clock stands still at that moment (no "@" before it), so that a run
  // slowed down by a busy machine or wine still reads that moment.
  std::string moment = fake_time.substr(fake_time.rfind('@', 0) == 0 ? 1 : 0);
  std::tm utc{};
  if (strptime(fake_time.c_str(), "@%Y-%m-%d %H:%M:%S", &utc) != nullptr) {
    moment = std::to_string(static_cast<long long>(timegm(&utc)));
  }
  for (const char* library : kLibraries) {
    if (access(library, R_OK) == 0) {
      return {std::string("LD_PRELOAD=") + library, "FAKETIME=" + moment, "FAKETIME_FMT=%s",
              "FAKETIME_DONT_FAKE_MONOTONIC=1", "DONT_FAKE_MONOTONIC=1",
              // A sanitized build does not mind the preloaded library.
              "ASAN_OPTIONS=verify_asan_link_order=0"};
    }
  }
  ADD_FAILURE() << "libfaketime is missing (Debian package faketime)";
  return {};
}

BoardDir::BoardDir() : root_(makeTempDir()), path_(root_ + "/board") {
  if (mkdir(path_.c_str(), 0755) != 0) ADD_FAILURE() << "mkdir " << path_;
  if (symlink(target().program.c_str(), file("korven").c_str()) != 0) ADD_FAILURE() << "symlink korven";
}

BoardDir::~BoardDir() { removeTree(root_); }

std::string BoardDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void BoardDir::write(std::string_view name, std::string_view bytes) const {
  ASSERT_EQ(board::writeFile(file(name), bytes), 0) << "cannot write " << name;
}

std::string BoardDir::read(std::string_view name, bool* exists) const {
  return readWhole(file(name), exists);
}

void BoardDir::writeBoard(const board::Board& b) const {
  std::string error;
  ASSERT_EQ(board::writeBoard(b, path_, &error), 0) << error;
}

std::vector<std::string> BoardDir::names() const {
  std::vector<std::string> names;
  DIR* dir = opendir(path_.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> BoardDir::environment(const Run& run) const {
  std::vector<std::string> env = {ownPath()};
  // A second library to preload goes after the first, as the loader takes
  // a list of them.
  auto add = [&env](const std::string& e) {
    constexpr std::string_view kPreload = "LD_PRELOAD=";
    if (e.rfind(kPreload, 0) == 0) {
      for (std::string& have : env) {
        if (have.rfind(kPreload, 0) != 0) continue;
        have.append(":").append(e, kPreload.size());
        return;
      }
    }
    env.push_back(e);
  };
  for (const std::string& e : run.env) {
    if (e.rfind("PATH=", 0) == 0) {
      env.front() = e;
      continue;
    }
    add(e);
  }
  if (!run.fake_time.empty()) {
    for (const std::string& e : fakeTimeEnvironment(run.fake_time)) add(e);
  }
  return env;
}

std::string BoardDir::korvenPath(const Run& run) const {
  return run.program.empty() ? file("korven") : run.program;
}

std::string BoardDir::program(const Run& run) const {
  return run.wrapper.empty() ? korvenPath(run) : run.wrapper.front();
}

std::vector<std::string> BoardDir::arguments(const Run& run) const {
  std::vector<std::string> argv = run.wrapper;
  argv.push_back(run.argv0.empty() ? korvenPath(run) : run.argv0);
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  return argv;
}

Result BoardDir::run(const Run& run) const {
  bool kt_exists, id_exists;
  std::string kt_before = read("KT.BIN", &kt_exists);
  std::string id_before = read("ID.DAT", &id_exists);
  Result result = runProgram(program(run), arguments(run), environment(run),
                             run.cwd.empty() ? path_ : run.cwd, run.streams, run.time_limit_ms);
  bool kt_after_exists, id_after_exists;
  std::string kt_after = read("KT.BIN", &kt_after_exists);
  std::string id_after = read("ID.DAT", &id_after_exists);
  EXPECT_EQ(kt_exists, kt_after_exists);
  EXPECT_TRUE(kt_before == kt_after) << "KT.BIN changed";
  if (!run.user_file_may_change && id_exists) {
    EXPECT_TRUE(id_after_exists) << "ID.DAT disappeared";
    EXPECT_TRUE(id_before == id_after) << "ID.DAT changed";
  }
  return result;
}

board::Board hanakoBoard(const std::string& prefix) {
  board::Board b;
  b.system.id_prefix = prefix;
  board::User sysop;
  board::User hanako;
  hanako.handle = "Hanako";
  hanako.total.counters[0] = 4;
  b.users = {sysop, hanako};
  return b;
}

std::string hanakoReport(const std::string& prefix) {
  return report({row(1, "4", prefix + "000001", "Hanako")}, "4");
}

board::Board countingBoard(int users) {
  board::Board b;
  b.users.emplace_back();
  for (int i = 1; i <= users; ++i) {
    board::User u;
    u.handle = "user" + std::to_string(i);
    u.total.counters[0] = i;
    b.users.push_back(u);
  }
  return b;
}

std::string countingReport(int users) {
  std::vector<std::string> rows;
  std::int64_t total = 0;
  for (int i = users; i >= 1; --i) {
    char id[16];
    std::snprintf(id, sizeof id, "KT%06d", i);
    rows.push_back(row(users - i + 1, std::to_string(i), id, "user" + std::to_string(i)));
    total += i;
  }
  return report(rows, std::to_string(total));
}

namespace {

// Bytes waiting in the pipe whose read end is fd.
int bytesWaiting(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

// Reads what fd holds now (it does not block) onto *bytes. Returns false at
// its end.
bool readWaiting(int fd, std::string* bytes) {
  char chunk[65536];
  while (true) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
      bytes->append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

}  // namespace

HeldRun::HeldRun(const BoardDir& dir, const Run& run, int pipe_size)
    : argv_(dir.arguments(run)),
      env_(dir.environment(run)),
      cwd_(run.cwd.empty() ? dir.path() : run.cwd),
      requested_pipe_size_(pipe_size) {
  program_ = targetCommand(dir.program(run), &argv_, &env_);
  start();
}

void HeldRun::start() {
  int out_ends[2], err_ends[2];
  if (pipe2(out_ends, O_CLOEXEC) != 0 || pipe2(err_ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  for (int fd : {out_ends[1], err_ends[1]}) {
    if (fcntl(fd, F_SETPIPE_SZ, requested_pipe_size_) < 0) {
      ADD_FAILURE() << "F_SETPIPE_SZ: " << std::strerror(errno);
    }
  }
  pipe_size_ = fcntl(err_ends[1], F_GETPIPE_SZ);
  std::vector<char*> args = harness::execList(argv_);
  std::vector<char*> envp = harness::execList(env_);
  child_ = startChild(program_, args, envp, cwd_, {}, {out_ends[1], ""}, {err_ends[1], ""}, false);
  close(out_ends[1]);
  close(err_ends[1]);
  out_ = out_ends[0];
  err_ = err_ends[0];
  for (int fd : {out_, err_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (child_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

HeldRun::~HeldRun() { stop(); }

void HeldRun::stop() {
  if (child_ > 0) {
    kill(-child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  child_ = -1;
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
  out_ = err_ = -1;
}

bool HeldRun::silent() const {
  return result_.out.empty() && result_.err.empty() && (out_ < 0 || bytesWaiting(out_) <= 0) &&
         (err_ < 0 || bytesWaiting(err_) <= 0);
}

bool HeldRun::restart() {
  if (!target().windows || restarted_) return false;
  restarted_ = true;
  stop();
  result_ = Result();
  start();
  return true;
}

void HeldRun::collect() {
  drain({out_, err_}, {&result_.out, &result_.err});  // to their ends; closes both
  out_ = err_ = -1;
  int wait_status = 0;
  if (child_ > 0 && waitpid(child_, &wait_status, 0) == child_) result_.status = exitStatus(wait_status);
  child_ = -1;
}

bool HeldRun::waitUntilErrorStreamFull(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (bytesWaiting(err_) >= pipe_size_) return true;
    pollfd closed{err_, POLLHUP, 0};
    if (poll(&closed, 1, 0) > 0 && (closed.revents & POLLHUP) != 0) {
      if (!target().windows || restarted_ || !silent()) return false;
      // Ended with nothing written: korven's status 1 always comes with a message, so
      // without one it was wine that failed.
      collect();
      if (result_.status != 1 || !silent() || !restart()) return false;
      waited = 0;
      continue;
    }
    usleep(1000);
  }
  // Not a byte in all that time: one of wine's hangs at its start.
  return silent() && restart() && waitUntilErrorStreamFull(timeout_ms);
}

bool HeldRun::readErrorStreamUntilOutput(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (!readWaiting(err_, &result_.err)) return bytesWaiting(out_) > 0;
    if (bytesWaiting(out_) > 0) return true;
    pollfd ready[2] = {{err_, POLLIN, 0}, {out_, POLLIN, 0}};
    poll(ready, 2, 1);
  }
  return false;
}

Result HeldRun::finish() {
  collect();
  if (result_.status == 1 && silent() && restart()) collect();
  return result_;
}

std::string report(const std::vector<std::string>& rows, std::string_view total) {
  std::vector<std::string> converted;
  for (const std::string& r : rows) converted.push_back(expected::shiftJis(r));
  return expected::report(converted, total);
}

namespace {

// text in single quotes for the shell.
std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string shellCommand(const BoardDir& dir, const Run& run) {
  std::vector<std::string> argv = dir.arguments(run);
  std::vector<std::string> env = dir.environment(run);
  std::string start = targetCommand(dir.program(run), &argv, &env);
  // Only the run's own environment, and the terminal's type.
  std::string command =
      "cd " + shellQuote(run.cwd.empty() ? dir.path() : run.cwd) + " && env -i TERM=\"$TERM\"";
  for (const std::string& e : env) command += " " + shellQuote(e);
  command += " " + shellQuote(start);
  for (std::size_t i = 1; i < argv.size(); ++i) command += " " + shellQuote(argv[i]);
  return command;
}

std::vector<std::string> screenLines(const std::string& utf8) {
  std::vector<std::string> lines;
  std::stringstream in(utf8);
  std::string l;
  while (std::getline(in, l)) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

TmuxPane::TmuxPane(const std::string& command)
    : name_("korven-" + std::to_string(getpid())), tmux_("tmux -u -L " + name_ + " ") {
  std::string start = tmux_ + "-f /dev/null start-server \\; set-option -g history-limit 20000 \\; " +
                      "new-session -d -x 200 -y 50 -s " + name_ + " " +
                      shellQuote(command + "; echo; echo status=$?; sleep 600");
  started_ = std::system(start.c_str()) == 0;
}

TmuxPane::~TmuxPane() {
  // A server that is gone already is as good as one stopped.
  int stopped = std::system((tmux_ + "kill-server 2>/dev/null").c_str());
  static_cast<void>(stopped);
}

bool TmuxPane::available() { return std::system("command -v tmux >/dev/null") == 0; }

std::vector<std::string> TmuxPane::waitForLines(bool attributes) {
  for (int i = 0; i < 600; ++i) {
    std::vector<std::string> lines = capture(false);
    for (const std::string& l : lines) {
      if (l.rfind("status=", 0) == 0) return attributes ? capture(true) : lines;
    }
    timespec pause{0, 100 * 1000000L};
    nanosleep(&pause, nullptr);
  }
  return capture(attributes);
}

std::string TmuxPane::title() {
  std::string title;
  FILE* pane = popen((tmux_ + "display-message -p -t " + name_ + " '#{pane_title}'").c_str(), "r");
  if (pane == nullptr) return title;
  char text[4096];
  while (std::fgets(text, sizeof text, pane) != nullptr) title += text;
  pclose(pane);
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

std::vector<std::string> TmuxPane::capture(bool attributes) {
  std::vector<std::string> lines;
  std::string command = tmux_ + "capture-pane -p -J " + (attributes ? "-e " : "") + "-S - -t " + name_;
  FILE* pane = popen(command.c_str(), "r");
  if (pane == nullptr) return lines;
  char text[4096];
  while (std::fgets(text, sizeof text, pane) != nullptr) {
    std::string l(text);
    while (!l.empty() && (l.back() == '\n' || l.back() == ' ')) l.pop_back();
    lines.push_back(l);
  }
  pclose(pane);
  return lines;
}

void removeTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    chmod(path.c_str(), 0700);
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") removeTree(path + "/" + name);
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace harness

// End-to-end harness: a board directory in a fresh temporary folder with a
// link to the built korven in it, runs of the binary with their standard
// output, error stream and exit status, and the expected texts in
// Shift-JIS with CR LF line ends.
#ifndef KORVEN_TESTS_HARNESS_H_
#define KORVEN_TESTS_HARNESS_H_

#include <cstdint>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

#include "tests/expected_text.h"
#include "tools/board.h"

// Set when the tests (and so the program) are built with AddressSanitizer
// or ThreadSanitizer, which need more address space than a memory limit
// leaves and more stack than a small one, and speak up on the error stream
// in some runs.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVEN_TEST_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVEN_TEST_UNDER_SANITIZER 1
#endif

namespace harness {

// The program under test and how it is started: the korven of this build
// (KORVEN_BINARY), or the program file named by the environment variable
// KORVEN_E2E_PROGRAM, started through the program KORVEN_E2E_PREFIX names
// when it is set (wine64 for korven.exe). A Windows program gets no
// argv[0] of the test's choosing, and a start under wine that ends with
// status 1 and nothing on either stream is repeated once: wine, not
// korven, failed then (korven's status 1 always comes with a message).
struct Target {
  std::string program;   // the program file, linked into each board directory
  std::string prefix;    // "" or the program that starts it
  bool windows = false;  // the program is korven.exe
};
const Target& target();

// Ends the test as skipped when the program under test is korven.exe, with
// why: what the case needs that Windows lacks.
#define KORVEN_SKIP_ON_WINDOWS(why)                                             \
  do {                                                                          \
    if (::harness::target().windows) GTEST_SKIP() << "not on Windows: " << why; \
  } while (false)

// Ends the test as skipped unless the program under test is korven.exe.
#define KORVEN_SKIP_UNLESS_WINDOWS(why)                    \
  do {                                                     \
    if (!::harness::target().windows) GTEST_SKIP() << why; \
  } while (false)

struct Result {
  std::string out;
  std::string err;
  int status = -1;    // the exit status, or 128 + the signal that ended the run
  bool hung = false;  // killed at the run's time limit (Run::time_limit_ms, or wine's)
};

// How one standard stream of a run is placed: as the harness sets it up
// (kHarness), closed, as a careless parent leaves it, or a pipe whose other
// end has gone (a reader that quit; for standard input, a writer that did).
enum class Placement { kHarness, kClosed, kBrokenPipe };

// Where a run's standard streams go, beyond the plain case of standard
// input from /dev/null and one file each for standard output and the error
// stream that the harness reads back. A stream placed elsewhere comes back
// empty in the Result.
struct Streams {
  Placement in = Placement::kHarness;
  Placement out = Placement::kHarness;  // kHarness: as the fields below say
  Placement err = Placement::kHarness;
  std::string stdout_path;        // "" to capture; else standard output goes there (a file, a FIFO)
  bool out_to_pipe = false;       // standard output into a pipe the harness reads to its end
  bool pipe_nonblocking = false;  // that pipe's write end non-blocking, as a shell may leave it
  int pipe_read_delay_ms = 0;     // the harness starts reading the pipe this long after the start
  bool err_with_out = false;      // the error stream on standard output's descriptor (2>&1)
  bool err_on_terminal = false;   // the error stream on a pseudo-terminal; Result::err is what it showed
  bool out_on_terminal = false;   // standard output on a pseudo-terminal of its own; Result::out is
                                  // what it showed (both in raw mode: the bytes korven wrote)
};

// Options of one run.
struct Run {
  std::vector<std::string> args;  // after argv[0]
  std::vector<std::string> env;   // NAME=VALUE added to ownPath() (a PATH= entry replaces it)
  std::string fake_time;  // "" or the time that stands still: "@2026-03-31 23:59:59" (UTC) or "@SECONDS"
  std::string argv0;      // "" for the link's full path
  std::string cwd;        // "" for the board directory
  std::string program;    // "" for the link in the board directory
  Streams streams;        // where standard output and the error stream go
  std::vector<std::string> wrapper;   // a command that starts korven (setpriv, strace), before it
  bool user_file_may_change = false;  // the case changes ID.DAT during the run: it is not compared
  int time_limit_ms = 0;              // > 0: korven's process group is killed when it runs longer
                                      // (Result::hung); 0: no limit but wine's
};

// Seconds since 1970 of a moment given in UTC (month 1 to 12).
std::int64_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The PATH of a run unless the case gives its own: "PATH=" and a directory
// of this test's own that holds nothing. korven started by its name finds
// no program of that name installed on this machine (the package's
// /usr/bin/korven), and a case holds whatever is installed; a run names
// every other program it starts by its full path.
std::string ownPath();

// Runs program with argv (argv[0] first) under the given environment from
// cwd (which may be longer than the path limit), with standard input from
// /dev/null and the streams as given; argv[0] is the test's own choice, or
// none when argv is empty. Returns what it wrote. With time_limit_ms above
// 0, a run that has not ended by then is killed with its process group and
// comes back with hung set (and is not started again). For a Windows
// target the program is started through the target's prefix, with wine's
// own settings added to env, and started once more after one of wine's
// rare failures to start: status 1 with nothing written, or no end within
// two minutes (writing to files), when the run is killed. A second hang is
// a test failure.
Result runProgram(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env, const std::string& cwd, const Streams& streams = {},
                  int time_limit_ms = 0);

// Runs the korven of this build (KORVEN_BINARY) as runProgram runs a
// program, whatever the target: for comparing the two programs.
Result runNative(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd);

// Runs a program of the build machine itself (python3, jq, the board
// writer), whatever the target, with argv (argv[0] the program's path),
// PATH=/usr/bin:/bin and env's entries besides (a PATH= entry replaces
// it), and what it writes captured: for checking what korven wrote, and
// for making what it reads.
Result runHostTool(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// The texts as the NULL-ended array of pointers that execve takes; they
// must outlive it.
std::vector<char*> execList(const std::vector<std::string>& texts);

// Turns the argv (argv[0] first) and env of a run of program into those
// that start it as the target needs: for a Windows program the prefix
// comes first and wine's settings join env. Returns the program to execute.
std::string targetCommand(const std::string& program, std::vector<std::string>* argv,
                          std::vector<std::string>* env);

// Whether err is before followed by the one-line message of a report that
// could not be written: "korven: cannot write the report: " and the
// system's text of the error, which on POSIX is strerror(posix_error) and
// on Windows the system's own text, in its language.
bool isOutputError(const std::string& err, const std::string& before, int posix_error);
// The same for any message of a write that failed: err is lead followed by
// the system's text of the error and a line end.
bool isWriteError(const std::string& err, const std::string& lead, int posix_error);

// Checks a run's exit status and both its streams byte for byte against
// what korven must give, saying where a stream first differs.
void expectResult(const Result& r, const std::string& out, const std::string& err, int status);

// The bytes of the regular file at path; "" when it is missing or not a
// regular file.
std::string readFile(const std::string& path);

// The environment entries that make a run see fake_time as the current
// time (through libfaketime); fails the test when libfaketime is missing.
std::vector<std::string> fakeTimeEnvironment(const std::string& fake_time);

// Whether this machine has the locale name (for its character types).
bool hasLocale(const char* name);

// UTF-8 text in the character set charset (as iconv names it), by the C
// library; "" when it cannot convert.
std::string fromUtf8(const char* charset, const std::string& utf8);

// A temporary folder holding a board directory "board" with a symbolic
// link "korven" to the program under test; removed with everything in it.
class BoardDir {
 public:
  BoardDir();
  ~BoardDir();
  BoardDir(const BoardDir&) = delete;
  BoardDir& operator=(const BoardDir&) = delete;

  const std::string& root() const { return root_; }  // the temporary folder
  const std::string& path() const { return path_; }  // the board directory
  std::string file(std::string_view name) const;     // path of name in the board

  void write(std::string_view name, std::string_view bytes) const;
  // The file's bytes; *exists (when given) says whether it could be read.
  std::string read(std::string_view name, bool* exists = nullptr) const;
  void writeBoard(const board::Board& b) const;
  // The names in the board directory, sorted.
  std::vector<std::string> names() const;

  // Runs korven from the board directory. Checks that KT.BIN and, unless
  // run.user_file_may_change, ID.DAT are byte for byte as they were before
  // the run.
  Result run(const Run& run) const;
  Result run(std::vector<std::string> args) const {
    Run options;
    options.args = std::move(args);
    return run(options);
  }

  // The environment, program and argv that run(options) starts korven with
  // (the program is the wrapper's when there is one).
  std::vector<std::string> environment(const Run& options) const;
  std::string program(const Run& options) const;
  std::vector<std::string> arguments(const Run& options) const;

 private:
  // The program file of korven itself: options.program or the link here.
  std::string korvenPath(const Run& options) const;

  std::string root_;
  std::string path_;
};

// A board whose one ranked user is record 1, "Hanako", with 4 message
// writes in all; its generated IDs carry prefix. "w -t" ranks her whatever
// the month.
board::Board hanakoBoard(const std::string& prefix = "KT");
// The report of hanakoBoard(prefix) for "w -t".
std::string hanakoReport(const std::string& prefix = "KT");

// A board whose record 0 is the sysop and record i (1 to users) "useri",
// with i message writes in all.
board::Board countingBoard(int users);
// The report of countingBoard(users) for "w -t": the last user first.
std::string countingReport(int users);

// A run of korven from the board directory whose standard output and error
// stream are pipes of pipe_size bytes (at least a page) that the test reads
// only when it says so: korven waits whenever it writes to a full one, so
// the test can act while korven stands at a known point. KT.BIN and ID.DAT
// are not compared before and after. Under wine, a start that writes
// nothing and ends with status 1, or writes nothing within the time a
// wait is given, is made once more, as runProgram does.
class HeldRun {
 public:
  HeldRun(const BoardDir& dir, const Run& run, int pipe_size);
  ~HeldRun();  // ends korven if it still runs
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  // Waits until the error stream's pipe is full, so that korven waits in a
  // write to it. Returns false when it is not full within timeout_ms, or
  // korven has closed it.
  bool waitUntilErrorStreamFull(int timeout_ms);
  // Reads the error stream until standard output holds bytes: korven has
  // begun the report. Returns false when none arrive within timeout_ms.
  bool readErrorStreamUntilOutput(int timeout_ms);
  // Reads both streams to their ends and waits for korven to end.
  Result finish();

 private:
  void start();
  // Ends korven's process group and closes the read ends.
  void stop();
  // Starts the run again after one of wine's failures to start it; false
  // when the target is no Windows program or the run was started again
  // before.
  bool restart();
  // Whether nothing has come on either stream yet.
  bool silent() const;
  // Reads both streams to their ends and waits for korven to end.
  void collect();

  std::string program_;
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  std::string cwd_;
  int requested_pipe_size_ = 0;
  bool restarted_ = false;
  pid_t child_ = -1;
  int out_ = -1;  // read ends
  int err_ = -1;
  int pipe_size_ = 0;
  Result result_;
};

// The tool's fixed texts and its progress, as the shared expected texts
// make them.
using expected::progress;
using expected::sjis;
using expected::systemFileError;
using expected::usageText;
using expected::usageUtf8;
using expected::userFileError;

// A report as the tool must write it around rows given as UTF-8 (each as
// row() makes it, without the line end), in Shift-JIS: blank line, header,
// rule, rows, rule and the total figure (already formatted).
std::string report(const std::vector<std::string>& rows, std::string_view total);
// The same report in UTF-8, each line ended by an LF.
using expected::reportUtf8;

// One report row, "  %4d %10s %-8s %s": rank, value text, user ID and
// handle (for report(): as UTF-8).
using expected::row;

// Removes path and everything below it.
void removeTree(const std::string& path);

// A shell command line that runs korven as dir.run(run) would (its
// environment, arguments and directory; not its streams), for a terminal
// emulator to start.
std::string shellCommand(const BoardDir& dir, const Run& run);

// The lines of a UTF-8 text as a screen shows them: split at line ends,
// trailing blanks gone.
std::vector<std::string> screenLines(const std::string& utf8);

// A tmux server of its own with one detached pane of 200 x 50 that runs a
// shell command line, then prints "status=" and the command's exit status,
// and waits. The server is ended with the object.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& command);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Whether tmux is installed (Debian package tmux).
  static bool available();
  bool started() const { return started_; }

  // The pane's lines, its history first, once "status=" has shown; trailing
  // blanks removed. With attributes, each line carries the escape sequences
  // of its colours and other attributes, as tmux would draw them.
  std::vector<std::string> waitForLines(bool attributes = false);
  // The pane's title, as the programs in it have set it.
  std::string title();

 private:
  std::vector<std::string> capture(bool attributes);

  std::string name_;
  std::string tmux_;
  bool started_ = false;
};

}  // namespace harness

#endif  // KORVEN_TESTS_HARNESS_H_

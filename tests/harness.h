// End-to-end harness: a board directory in a fresh temporary folder with a
// link to the built korven in it, runs of the binary with their standard
// output, error stream and exit status, and the expected texts in
// Shift-JIS with CR LF line ends.
#ifndef KORVEN_TESTS_HARNESS_H_
#define KORVEN_TESTS_HARNESS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board.h"

namespace harness {

// The program under test and how it is started: the korven of this build
// (KORVEN_BINARY), or the program file named by the environment variable
// KORVEN_E2E_PROGRAM, started through the program KORVEN_E2E_PREFIX names
// when it is set (wine64 for korven.exe). A Windows program gets no
// argv[0] of the test's choosing, and a start under wine that ends with
// status 1 and nothing on either stream is repeated once: wine, not
// korven, failed then (korven's status 1 always comes with a message).
struct Target {
  std::string program;  // the program file, linked into each board directory
  std::string prefix;   // "" or the program that starts it
  bool windows = false;  // the program is korven.exe
};
const Target& target();

// Ends the test as skipped when the program under test is korven.exe, with
// why: what the case needs that Windows lacks.
#define KORVEN_SKIP_ON_WINDOWS(why)                      \
  do {                                                   \
    if (::harness::target().windows) GTEST_SKIP() << "not on Windows: " << why; \
  } while (false)

struct Result {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + the signal that ended the run
};

// Options of one run.
struct Run {
  std::vector<std::string> args;        // after argv[0]
  std::vector<std::string> env;         // NAME=VALUE added to PATH=/usr/bin:/bin (a PATH= entry replaces it)
  std::string fake_time;                // "" or the current time: "@2026-03-31 23:59:59" (UTC) or "@SECONDS"
  std::string argv0;                    // "" for the link's full path
  std::string cwd;                      // "" for the board directory
  std::string stdout_path;              // "" to capture; else standard output goes there
  std::string program;                  // "" for the link in the board directory
};

// Seconds since 1970 of a moment given in UTC (month 1 to 12).
std::int64_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Runs program with argv (argv[0] first) under the given environment from
// cwd, with standard input from /dev/null. Returns what it wrote. For a
// Windows target the program is started through the target's prefix, with
// wine's own settings added to env.
Result runProgram(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env, const std::string& cwd,
                  const std::string& stdout_path = "");

// Runs the korven of this build (KORVEN_BINARY) as runProgram runs a
// program, whatever the target: for comparing the two programs.
Result runNative(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd);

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

// The environment entries that make a run see fake_time as the current
// time (through libfaketime); fails the test when libfaketime is missing.
std::vector<std::string> fakeTimeEnvironment(const std::string& fake_time);

// A temporary folder holding a board directory "board" with a symbolic
// link "korven" to the program under test; removed with everything in it.
class BoardDir {
 public:
  BoardDir();
  ~BoardDir();
  BoardDir(const BoardDir&) = delete;
  BoardDir& operator=(const BoardDir&) = delete;

  const std::string& root() const { return root_; }   // the temporary folder
  const std::string& path() const { return path_; }   // the board directory
  std::string file(std::string_view name) const;      // path of name in the board

  void write(std::string_view name, std::string_view bytes) const;
  // The file's bytes; *exists (when given) says whether it could be read.
  std::string read(std::string_view name, bool* exists = nullptr) const;
  void writeBoard(const board::Board& b) const;
  // The names in the board directory, sorted.
  std::vector<std::string> names() const;

  // Runs korven from the board directory. Unless the test says otherwise
  // (run.env with ID_DAT_MAY_CHANGE), checks that KT.BIN and ID.DAT are
  // byte for byte as they were before the run.
  Result run(const Run& run) const;
  Result run(std::vector<std::string> args) const {
    Run options;
    options.args = std::move(args);
    return run(options);
  }

 private:
  std::string root_;
  std::string path_;
};

// text (UTF-8) in Shift-JIS, every LF turned into CR LF.
std::string sjis(std::string_view utf8);

// The usage text as the tool must write it.
std::string usageText();

// The system-file error as the tool must write it.
std::string systemFileError();

// A report as the tool must write it: blank line, header, rule, rows
// ("  %4d %10s %-8s %s" each, given as UTF-8 without the line end), rule
// and the total figure (already formatted).
std::string report(const std::vector<std::string>& rows, std::string_view total);

// One report row: rank, value text, user ID and handle, as UTF-8.
std::string row(int rank, std::string_view value, std::string_view id, std::string_view handle);

// Progress bytes "\r#0000" ... "\r#NNNN" for reads 0 to last.
std::string progress(int last);

// Removes path and everything below it.
void removeTree(const std::string& path);

}  // namespace harness

#endif  // KORVEN_TESTS_HARNESS_H_

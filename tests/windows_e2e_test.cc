// End-to-end cases that exist only for korven.exe under wine: directory
// names in the ANSI code page, ID.DAT shared with another program or kept
// from it, a read-only ID.DAT, the console, and standard output to NUL and
// to a pipe closed early. On POSIX they skip.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;
using harness::Result;

#define KORVEN_WINDOWS_ONLY() KORVEN_SKIP_UNLESS_WINDOWS("a case of korven.exe under wine only")

const std::vector<std::string> kTotals = {"w", "-t"};

// How long a case waits for korven.exe's first bytes: wine starts it within
// a second on an idle machine, but far later on a loaded one.
constexpr std::chrono::seconds kStartLimit(120);

// A board of many users, each with a handle in Japanese, so that the
// report is longer than a pipe holds and than one output buffer.
board::Board largeBoard(int users, std::vector<std::string>* rows, std::int64_t* total) {
  board::Board b;
  b.users.push_back(board::User{});
  *total = 0;
  for (int i = 1; i <= users; ++i) {
    board::User u;
    u.handle = expected::shiftJis("表示ソフト" + std::to_string(i % 10));
    u.total.counters[0] = 100000 - i;
    b.users.push_back(u);
    char id[16];
    std::snprintf(id, sizeof id, "KT%06d", i);
    rows->push_back(harness::row(i, std::to_string(100000 - i), id, "表示ソフト" + std::to_string(i % 10)));
    *total += 100000 - i;
  }
  return b;
}

// The holder beside korven.exe (tests/hold_file_windows.cc), started under
// wine and spoken to through its standard input and output.
class Holder {
 public:
  Holder(const std::string& path, const char* mode) {
    std::string holder = harness::target().program;
    holder = holder.substr(0, holder.rfind('/') + 1) + "korven-hold.exe";
    std::vector<std::string> args = {holder, path, mode};
    std::vector<std::string> env = {harness::ownPath()};
    std::string start = harness::targetCommand(holder, &args, &env);
    std::vector<char*> argv = harness::execList(args);
    std::vector<char*> envp = harness::execList(env);
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], null}) close(fd);
      execve(start.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    to_ = to_child[1];
    from_ = fdopen(from_child[0], "r");
    first_ = line();
  }
  ~Holder() { finish(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // "held", or "failed N" when the file could not be opened.
  const std::string& opened() const { return first_; }

  // Sends command and returns the answer ("done" or "failed N").
  std::string ask(const std::string& command) {
    std::string text = command + "\n";
    if (write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "unsent";
    return line();
  }

  // Closes the file and waits for the holder to end.
  void finish() {
    if (pid_ <= 0) return;
    close(to_);
    fclose(from_);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  std::string line() {
    char text[256];
    if (from_ == nullptr || std::fgets(text, sizeof text, from_) == nullptr) return "";
    std::string answer(text);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
  }

  pid_t pid_ = -1;
  int to_ = -1;
  FILE* from_ = nullptr;
  std::string first_;
};

// ---------------------------------------------------------------------------
// The program in a directory whose name is in the ANSI code page. The unix
// names are UTF-8; wine shows them to korven.exe in code page 932, where
// 表 is 95 5C and ソ is 83 5C: a 0x5C trail byte that must not separate.

struct DirectoryName {
  const char* name;
  const char* utf8;
};

void PrintTo(const DirectoryName& c, std::ostream* os) { *os << c.name; }

class WindowsDirectoryNames : public ::testing::TestWithParam<DirectoryName> {};

TEST_P(WindowsDirectoryNames, FindTheirOwnDataFiles) {
  KORVEN_WINDOWS_ONLY();
  BoardDir dir;
  // A board beside, with other IDs: a split at the 0x5C byte would find it.
  std::string board = dir.root() + "/" + GetParam().utf8;
  ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
  std::string error;
  ASSERT_EQ(board::writeBoard(harness::hanakoBoard(), board, &error), 0) << error;
  ASSERT_EQ(symlink(harness::target().program.c_str(), (board + "/korven.exe").c_str()), 0);
  dir.writeBoard(harness::hanakoBoard("XX"));

  for (const std::string& cwd : {board, dir.root()}) {
    SCOPED_TRACE("started from " + cwd);
    Result r =
        harness::runProgram(board + "/korven.exe", {"korven.exe", "w", "-t"}, {harness::ownPath()}, cwd);
    EXPECT_EQ(r.out, harness::hanakoReport());
    EXPECT_EQ(r.err, harness::progress(2));
    EXPECT_EQ(r.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsDirectoryNames,
                         ::testing::Values(DirectoryName{"Hyouji", "表示"}, DirectoryName{"Sofuto", "ソフト"},
                                           DirectoryName{"EndsInSo", "データソ"},
                                           DirectoryName{"Space", "my board"},
                                           DirectoryName{"SpaceAndKanji", "表 示"}),
                         [](const ::testing::TestParamInfo<DirectoryName>& info) { return info.param.name; });

// A directory that the ANSI functions cannot name: a path longer than they
// take (MAX_PATH, 260 characters), or a name with no form in the code page
// (é, 한). Its data files cannot be opened, which korven.exe reports as the
// system-file error.

struct UnnamableDirectory {
  const char* name;
  std::string path;  // below the temporary folder
};

void PrintTo(const UnnamableDirectory& c, std::ostream* os) { *os << c.name; }

class WindowsUnnamableDirectories : public ::testing::TestWithParam<UnnamableDirectory> {};

TEST_P(WindowsUnnamableDirectories, GiveTheSystemFileError) {
  KORVEN_WINDOWS_ONLY();
  BoardDir dir;
  std::string board = dir.root();
  std::string rest = GetParam().path;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    board += "/" + rest.substr(0, slash);
    ASSERT_EQ(mkdir(board.c_str(), 0755), 0) << board;
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
  }
  std::string error;
  ASSERT_EQ(board::writeBoard(harness::hanakoBoard(), board, &error), 0) << error;
  ASSERT_EQ(symlink(harness::target().program.c_str(), (board + "/korven.exe").c_str()), 0);
  Result r =
      harness::runProgram(board + "/korven.exe", {"korven.exe", "w", "-t"}, {harness::ownPath()}, dir.root());
  EXPECT_EQ(r.out, harness::systemFileError());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 255);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsUnnamableDirectories,
    ::testing::Values(UnnamableDirectory{"LongerThanMaxPath", std::string(100, 'a') + "/" +
                                                                  std::string(100, 'b') + "/" +
                                                                  std::string(100, 'c')},
                      UnnamableDirectory{"Accent", "caf\xC3\xA9"},
                      UnnamableDirectory{"Hangul", "\xED\x95\x9C"}),
    [](const ::testing::TestParamInfo<UnnamableDirectory>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// ID.DAT and other programs.

TEST(WindowsSharing, IdDatHeldOpenForWritingByAnotherProgramIsRead) {
  KORVEN_WINDOWS_ONLY();
  BoardDir dir;
  dir.writeBoard(harness::hanakoBoard());
  Holder host(dir.file("ID.DAT"), "shared");
  ASSERT_EQ(host.opened(), "held");
  Result r = dir.run(kTotals);
  EXPECT_EQ(r.out, harness::hanakoReport());
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
  // The host's handle still writes after korven has been and gone.
  EXPECT_EQ(host.ask("append"), "done");
}

TEST(WindowsSharing, IdDatHeldWithoutSharingIsAnError) {
  KORVEN_WINDOWS_ONLY();
  BoardDir dir;
  dir.writeBoard(harness::hanakoBoard());
  Holder host(dir.file("ID.DAT"), "exclusive");
  ASSERT_EQ(host.opened(), "held");
  Result r = dir.run(kTotals);
  EXPECT_EQ(r.out, harness::userFileError());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
}

// korven ranking the totals of a board of 3000 users, its standard output
// a FIFO in the temporary folder that the test reads when it chooses
// (through a read end opened without blocking, which korven does not
// inherit). finish() ends the reading and waits for korven.
struct ReportRun {
  std::vector<std::string> rows;
  std::int64_t total = 0;
  int reader = -1;
  Result result;
  std::thread korven;

  ReportRun() = default;
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;
  ~ReportRun() { finish(); }

  std::string report() const { return harness::report(rows, std::to_string(total)); }
  void finish() {
    if (reader >= 0) close(reader);  // a korven still writing gets a broken pipe
    reader = -1;
    if (korven.joinable()) korven.join();
  }
};

// Writes the board and the FIFO and starts korven; user_file_may_change
// when the case changes ID.DAT while korven runs.
void startReportRun(const BoardDir& dir, bool user_file_may_change, ReportRun* run) {
  dir.writeBoard(largeBoard(3000, &run->rows, &run->total));
  std::string fifo = dir.root() + "/report";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  run->reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(run->reader, 0);
  harness::Run options;
  options.args = kTotals;
  options.streams.stdout_path = fifo;
  options.user_file_may_change = user_file_may_change;
  run->korven = std::thread([&dir, options, run] { run->result = dir.run(options); });
}

// While korven has ID.DAT open (blocked on a full pipe in the middle of its
// report), the host opens it for writing, extends it and renames it: korven
// shares all of that and still prints the report of what it read.
TEST(WindowsSharing, HostWritesExtendsAndRenamesWhileKorvenRuns) {
  KORVEN_WINDOWS_ONLY();
  BoardDir dir;
  ReportRun korven;
  startReportRun(dir, true, &korven);
  if (HasFatalFailure()) return;
  int reader = korven.reader;

  // Wait until the pipe is full and korven waits on it, ID.DAT open. wine
  // may take long to start korven on a busy machine.
  std::string report;
  char chunk[65536];
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (report.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ssize_t got = read(reader, chunk, 1);
    if (got == 1) report.assign(chunk, 1);
  }
  ASSERT_FALSE(report.empty()) << "korven wrote nothing";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    Holder host(dir.file("ID.DAT"), "shared");
    EXPECT_EQ(host.opened(), "held");
    EXPECT_EQ(host.ask("append"), "done");
    EXPECT_EQ(host.ask("rename " + dir.file("ID.NEW")), "done");
  }
  fcntl(reader, F_SETFL, 0);
  ssize_t got;
  while ((got = read(reader, chunk, sizeof chunk)) > 0) report.append(chunk, static_cast<std::size_t>(got));
  korven.finish();

  EXPECT_EQ(korven.result.status, 0);
  EXPECT_TRUE(report == korven.report()) << "the report differs";
  EXPECT_EQ(korven.result.err, harness::progress(3001));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ID.NEW", "KT.BIN", "korven"}));
}

TEST(WindowsSharing, ReadOnlyIdDatIsReadAndKept) {
  KORVEN_WINDOWS_ONLY();
  BoardDir dir;
  dir.writeBoard(harness::hanakoBoard());
  ASSERT_EQ(chmod(dir.file("ID.DAT").c_str(), 0444), 0);
  Result r = dir.run(kTotals);  // the harness checks that ID.DAT is unchanged
  EXPECT_EQ(r.out, harness::hanakoReport());
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
  struct stat info;
  ASSERT_EQ(stat(dir.file("ID.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
}

// ---------------------------------------------------------------------------
// Standard output elsewhere than a file.

TEST(WindowsOutput, ToNulIsWritten) {
  KORVEN_WINDOWS_ONLY();
  BoardDir dir;
  dir.writeBoard(harness::hanakoBoard());
  ASSERT_EQ(symlink(harness::target().program.c_str(), dir.file("korven.exe").c_str()), 0);
  // cmd.exe opens NUL, the Windows null device, for standard output.
  Result r = harness::runProgram("cmd.exe", {"cmd.exe", "/c", "korven.exe w -t > NUL"}, {harness::ownPath()},
                                 dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

TEST(WindowsOutput, PipeClosedEarlyIsAWriteError) {
  KORVEN_WINDOWS_ONLY();
  BoardDir dir;
  ReportRun korven;
  startReportRun(dir, false, &korven);
  if (HasFatalFailure()) return;
  int reader = korven.reader;
  // The reader takes the first bytes and goes.
  std::string head;
  char chunk[100];
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (head.size() < sizeof chunk && std::chrono::steady_clock::now() < deadline) {
    ssize_t got = read(reader, chunk, sizeof chunk - head.size());
    if (got > 0) head.append(chunk, static_cast<std::size_t>(got));
    if (head.size() < sizeof chunk) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  korven.finish();
  EXPECT_EQ(head.size(), sizeof chunk) << "korven wrote too little before the reader went";
  EXPECT_EQ(head, korven.report().substr(0, head.size()));
  EXPECT_EQ(korven.result.status, 1);
  EXPECT_TRUE(harness::isOutputError(korven.result.err, harness::progress(3001), EPIPE)) << korven.result.err;
}

// ---------------------------------------------------------------------------
// A console shows the Japanese texts, whatever its code page: korven.exe
// runs in a tmux pane, whose screen is read back as UTF-8.

TEST(WindowsConsole, ShowsTheReportInJapanese) {
  KORVEN_WINDOWS_ONLY();
  if (!harness::TmuxPane::available()) GTEST_SKIP() << "tmux is missing (Debian package tmux)";
  BoardDir dir;
  std::vector<std::string> rows;
  std::int64_t total;
  // More than one output buffer of report, so that writes end inside
  // double-byte characters.
  dir.writeBoard(largeBoard(2000, &rows, &total));
  harness::Run run;
  run.args = kTotals;
  harness::TmuxPane pane(harness::shellCommand(dir, run));
  ASSERT_TRUE(pane.started());
  std::vector<std::string> screen = pane.waitForLines();

  // The report's first line end closes the progress line.
  std::string text = "  順位            ＩＤ     ハンドル\n  ---- ---------- -------- ------------------\n";
  for (const std::string& row : rows) text += row + "\n";
  std::string sum = std::to_string(total);
  text += "  ---- ---------- -------- ------------------\n  合計 " + std::string(10 - sum.size(), ' ') + sum +
          "\n";
  std::vector<std::string> want = harness::screenLines(text);
  // The progress stays on its own line, "#2001" last; the report follows.
  std::size_t at = 0;
  while (at < screen.size() && screen[at].find("#2001") == std::string::npos) ++at;
  ASSERT_LT(at, screen.size()) << "no progress on the screen";
  std::vector<std::string> shown(screen.begin() + static_cast<std::ptrdiff_t>(at) + 1, screen.end());
  ASSERT_GE(shown.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(shown[i], want[i]) << "screen line " << i;
  }
  EXPECT_EQ(shown[want.size()], "");
  EXPECT_EQ(shown[want.size() + 1], "status=0");
}

// A handle that ends in the first byte of a double-byte character: that
// byte shows as '?', and the row's line end after it still ends the row.
TEST(WindowsConsole, HandleEndingInALeadByteKeepsItsLineEnd) {
  KORVEN_WINDOWS_ONLY();
  if (!harness::TmuxPane::available()) GTEST_SKIP() << "tmux is missing (Debian package tmux)";
  BoardDir dir;
  board::Board b;
  b.users.resize(4);
  const char* handles[] = {"", "ab\x95", "\x95\x5C\x8E\xA6", "cd"};  // 表示
  for (int i = 1; i <= 3; ++i) {
    b.users[static_cast<std::size_t>(i)].handle = handles[i];
    b.users[static_cast<std::size_t>(i)].total.counters[0] = 4 - i;
  }
  dir.writeBoard(b);
  harness::Run run;
  run.args = kTotals;
  harness::TmuxPane pane(harness::shellCommand(dir, run));
  ASSERT_TRUE(pane.started());
  std::vector<std::string> screen = pane.waitForLines();
  std::size_t at = 0;
  while (at < screen.size() && screen[at].find("#0004") == std::string::npos) ++at;
  ASSERT_LT(at + 8, screen.size()) << "no report on the screen";
  const std::string rule = "  ---- ---------- -------- ------------------";
  EXPECT_EQ(screen[at + 2], rule);
  EXPECT_EQ(screen[at + 3], "     1          3 KT000001 ab?");
  EXPECT_EQ(screen[at + 4], "     2          2 KT000002 表示");
  EXPECT_EQ(screen[at + 5], "     3          1 KT000003 cd");
  EXPECT_EQ(screen[at + 6], rule);
  EXPECT_EQ(screen[at + 7], "  合計          6");
}

}  // namespace

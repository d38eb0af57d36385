// What KT.BIN and ID.DAT may be: regular files only, reached through
// links or not. Anything else, or a user file that can be neither opened
// nor created, ends the run with its error and status 255 before anything
// is read. And korven only ever reads ID.DAT: other programs watching or
// holding the file never see a writer, and one that cannot be opened for
// update (a running program, immutable, read-only) is read all the same.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <cerrno>
#include <csignal>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include "tests/harness.h"
#include "tests/board_fixtures.h"
#include "tests/report_model.h"

namespace {

using harness::Result;
using harness::expectResult;
using fixtures::kPinnedNow;
using fixtures::kPinnedTime;
using fixtures::kRecord;
using fixtures::smallReport;
using fixtures::smallUserFile;

using harness::BoardDir;
using harness::hanakoBoard;
using harness::hanakoReport;

const std::vector<std::string> kTotals = {"w", "-t"};

// Runs korven as a user who is not the files' owner: nobody, when the
// tests run as root (setpriv drops to it); otherwise the user running them,
// whom the case's file modes then shut out.
harness::Run asOtherUser(const BoardDir& dir) {
  harness::Run run;
  run.args = kTotals;
  if (geteuid() == 0) {
    run.wrapper = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    // The temporary folder is private to its owner; nobody must reach the board.
    EXPECT_EQ(chmod(dir.root().c_str(), 0755), 0);
  }
  return run;
}

// Runs korven and expects it to refuse at once: message on standard
// output, nothing on the error stream, status 255, no file added or gone.
void expectRefusal(const BoardDir& dir, const harness::Run& run, const std::string& message) {
  std::vector<std::string> names = dir.names();
  harness::Result r = dir.run(run);
  EXPECT_EQ(r.out, message);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(dir.names(), names);
}

// ---------------------------------------------------------------------------
// An ID.DAT that cannot serve.

struct UnusableCase {
  const char* name;
  // Puts the ID.DAT of the case into the board (KT.BIN is there already).
  std::function<void(const BoardDir&)> make;
  bool as_other_user;  // the case needs a user that the files shut out
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

void makeLink(const BoardDir& dir, const std::string& target) {
  ASSERT_EQ(symlink(target.c_str(), dir.file("ID.DAT").c_str()), 0) << std::strerror(errno);
}

void makeSocket(const BoardDir& dir) {
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = dir.file("ID.DAT");
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  close(s);  // the socket file stays
}

class UnusableUserFile : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableUserFile, IsAnErrorBeforeAnyRead) {
  const UnusableCase& c = GetParam();
  if (c.as_other_user) {
    KORVEN_SKIP_ON_WINDOWS(
        "the case runs korven as another user, who cannot use the wine prefix; "
        "a file held without sharing is the Windows form of a file that cannot be opened");
  }
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  c.make(dir);
  harness::Run run;
  run.args = kTotals;
  if (c.as_other_user) run = asOtherUser(dir);
  expectRefusal(dir, run, harness::userFileError());
}

INSTANTIATE_TEST_SUITE_P(
    IdDat, UnusableUserFile,
    ::testing::Values(
        UnusableCase{"NotReadable",
                     [](const BoardDir& dir) {
                       dir.write("ID.DAT", board::encodeUserFile(hanakoBoard()));
                       ASSERT_EQ(chmod(dir.file("ID.DAT").c_str(), geteuid() == 0 ? 0600 : 0), 0);
                     },
                     true},
        UnusableCase{"MissingInADirectoryThatCannotBeWritten",
                     [](const BoardDir& dir) {
                       if (geteuid() != 0) {
                         ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
                       }
                     },
                     true},
        UnusableCase{"DanglingLink", [](const BoardDir& dir) { makeLink(dir, "NO-SUCH.DAT"); }, false},
        UnusableCase{"LinkLoop", [](const BoardDir& dir) { makeLink(dir, "ID.DAT"); }, false},
        UnusableCase{"Socket", makeSocket, false},
        UnusableCase{"Directory",
                     [](const BoardDir& dir) {
                       ASSERT_EQ(mkdir(dir.file("ID.DAT").c_str(), 0755), 0);
                       dir.write("ID.DAT/inside", "kept");
                     },
                     false},
        UnusableCase{"Fifo",
                     [](const BoardDir& dir) { ASSERT_EQ(mkfifo(dir.file("ID.DAT").c_str(), 0644), 0); },
                     false},
        UnusableCase{"LinkToDevZero", [](const BoardDir& dir) { makeLink(dir, "/dev/zero"); }, false},
        UnusableCase{"LinkToDevUrandom", [](const BoardDir& dir) { makeLink(dir, "/dev/urandom"); }, false}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

// A user file that serves is used as ever, also through a link, and a
// missing one in a directory that can be written is created empty: a new
// board with no rows.
TEST(UsableUserFile, LinkedFileIsRead) {
  BoardDir dir;
  dir.writeBoard(hanakoBoard());
  ASSERT_EQ(rename(dir.file("ID.DAT").c_str(), (dir.root() + "/users.dat").c_str()), 0);
  makeLink(dir, "../users.dat");
  harness::Result r = dir.run(kTotals);
  EXPECT_EQ(r.out, hanakoReport());
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

// A FIFO is never opened: a writer waiting for a reader on it keeps
// waiting, as if korven had not run.
TEST(UnusableUserFileFifo, WaitingWriterIsNotWoken) {
  KORVEN_SKIP_ON_WINDOWS(
      "Windows keeps no FIFOs among its files; wine opens one before its type can be seen");
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  const std::string fifo = dir.file("ID.DAT");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::atomic<bool> opened{false};
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
    opened = true;
    if (fd >= 0) close(fd);
  });
  harness::Result r = dir.run(kTotals);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(opened) << "korven opened the FIFO";
  // Let the writer go.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) close(reader);
  EXPECT_EQ(r.out, harness::userFileError());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 255);
}

// ---------------------------------------------------------------------------
// A KT.BIN that is no regular file: the system-file error, at once.

struct SystemFileKind {
  const char* name;
  std::function<void(const BoardDir&)> make;
};

void PrintTo(const SystemFileKind& c, std::ostream* os) { *os << c.name; }

class SystemFileNotRegular : public ::testing::TestWithParam<SystemFileKind> {};

TEST_P(SystemFileNotRegular, PrintsTheSystemFileError) {
  BoardDir dir;
  GetParam().make(dir);
  dir.write("ID.DAT", board::encodeUserFile(hanakoBoard()));
  harness::Run run;
  run.args = kTotals;
  expectRefusal(dir, run, harness::systemFileError());
}

INSTANTIATE_TEST_SUITE_P(
    KtBin, SystemFileNotRegular,
    ::testing::Values(
        // No writer is ever needed for the run to end.
        SystemFileKind{"Fifo",
                       [](const BoardDir& dir) { ASSERT_EQ(mkfifo(dir.file("KT.BIN").c_str(), 0644), 0); }},
        SystemFileKind{
            "LinkToDevZero",
            [](const BoardDir& dir) { ASSERT_EQ(symlink("/dev/zero", dir.file("KT.BIN").c_str()), 0); }}),
    [](const ::testing::TestParamInfo<SystemFileKind>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Other programs see a reader, never a writer.

std::atomic<int> lease_breaks{0};
void countLeaseBreak(int) { ++lease_breaks; }

// How long an open for writing waits for a lease holder that does not let
// go: the system's lease-break time (45 seconds by default).
std::chrono::seconds leaseBreakTime() {
  std::ifstream in("/proc/sys/fs/lease-break-time");
  int seconds = 45;
  in >> seconds;
  return std::chrono::seconds(seconds);
}

// A program holding a read lease on ID.DAT (as a file server sharing the
// board directory does) is not asked to give it up, and korven does not
// wait for it.
TEST(UserFileReader, LeaveAReadLeaseAlone) {
  BoardDir dir;
  dir.writeBoard(hanakoBoard());
  int held = open(dir.file("ID.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct sigaction counting {};
  counting.sa_handler = countLeaseBreak;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGIO, &counting, &before), 0);
  lease_breaks = 0;
  if (fcntl(held, F_SETLEASE, F_RDLCK) != 0) {
    int error = errno;
    close(held);
    sigaction(SIGIO, &before, nullptr);
    GTEST_SKIP() << "this system grants no read lease: " << std::strerror(error);
  }

  auto start = std::chrono::steady_clock::now();
  harness::Result r = dir.run(kTotals);
  auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(fcntl(held, F_GETLEASE), F_RDLCK);
  fcntl(held, F_SETLEASE, F_UNLCK);
  close(held);
  sigaction(SIGIO, &before, nullptr);
  EXPECT_EQ(lease_breaks, 0) << "the lease holder was told that a writer is coming";
  // An open for writing would wait for the lease to be given up, which the
  // holder here never does, until the lease-break time has passed; a run
  // under wine on a busy machine takes seconds by itself. (Where that time
  // is set shorter than such a run, the count of breaks above still tells.)
  EXPECT_LT(took, std::max(leaseBreakTime(), std::chrono::seconds(10)));
  EXPECT_EQ(r.out, hanakoReport());
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

// A program holding a write lease on a data file (as a file server does
// while a client writes it) is asked to let go, and korven waits until it
// has, then reads the file as it was left. The holder is a child process,
// and korven is started without the harness's comparison of the files,
// whose own opening would break the lease first.

// The holder: takes a write lease on path, says so on ready, and when it
// is told to let go waits release_after_ms (as if finishing its write),
// then gives the lease up, says so on released and ends. Ends with 1
// when the system grants no write lease, 2 when no break came in time.
volatile sig_atomic_t lease_broken = 0;
void noteLeaseBreak(int) { lease_broken = 1; }

[[noreturn]] void holdWriteLease(const std::string& path, int ready, int released, int release_after_ms) {
  struct sigaction noting {};
  noting.sa_handler = noteLeaseBreak;
  sigaction(SIGIO, &noting, nullptr);
  int held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char granted = held >= 0 && fcntl(held, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
  if (write(ready, &granted, 1) != 1 || granted != 'y') _exit(1);
  for (int waited_ms = 0; !lease_broken; waited_ms += 10) {
    if (waited_ms > 30000) _exit(2);
    usleep(10 * 1000);
  }
  usleep(static_cast<useconds_t>(release_after_ms) * 1000);
  fcntl(held, F_SETLEASE, F_UNLCK);
  char done = 'r';
  if (write(released, &done, 1) != 1) _exit(3);
  _exit(0);
}

class WriteLease : public ::testing::TestWithParam<const char*> {};

TEST_P(WriteLease, IsWaitedForUntilItsHolderLetsGo) {
  KORVEN_SKIP_ON_WINDOWS("POSIX leases");
  constexpr int kReleaseAfterMs = 300;
  BoardDir dir;
  dir.writeBoard(hanakoBoard());
  int ready[2];
  int released[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(released, O_CLOEXEC), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) holdWriteLease(dir.file(GetParam()), ready[1], released[1], kReleaseAfterMs);
  close(ready[1]);
  close(released[1]);
  char granted = 'n';
  ASSERT_EQ(read(ready[0], &granted, 1), 1);
  if (granted != 'y') {
    waitpid(holder, nullptr, 0);
    GTEST_SKIP() << "this system grants no write lease";
  }

  harness::Run run;
  run.args = kTotals;
  auto start = std::chrono::steady_clock::now();
  harness::Result r =
      harness::runProgram(dir.program(run), dir.arguments(run), dir.environment(run), dir.path());
  auto took = std::chrono::steady_clock::now() - start;

  char done = 0;
  EXPECT_EQ(read(released[0], &done, 1), 1) << "the holder was never told to let go";
  int holder_status = -1;
  waitpid(holder, &holder_status, 0);
  close(ready[0]);
  close(released[0]);
  EXPECT_TRUE(WIFEXITED(holder_status) && WEXITSTATUS(holder_status) == 0) << holder_status;
  // korven waited for the holder, and not for the system to break the
  // lease after its lease-break time (45 seconds by default).
  EXPECT_GE(took, std::chrono::milliseconds(kReleaseAfterMs));
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(r.out, hanakoReport());
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(DataFiles, WriteLease, ::testing::Values("ID.DAT", "KT.BIN"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, 2);
                         });

// A file watcher sees ID.DAT opened and closed without writing, so a
// backup or sync tool has nothing to copy again; a missing file that is
// created is not closed after writing either.
TEST(UserFileReader, WatcherSeesNoCloseAfterWrite) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "created" : "existing");
    BoardDir dir;
    if (missing) {
      dir.write("KT.BIN", board::encodeSystemFile({}));
    } else {
      dir.writeBoard(hanakoBoard());
    }
    const std::string id_before = dir.read("ID.DAT");
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY), 0);

    // Started without the harness's comparison of the data files, whose own
    // reads of ID.DAT the watch would see too: every event is korven's.
    harness::Run run;
    run.args = kTotals;
    harness::Result r =
        harness::runProgram(dir.program(run), dir.arguments(run), dir.environment(run), dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, missing ? harness::report({}, "0") : hanakoReport());

    int closed_after_reading = 0;
    alignas(inotify_event) char events[8192];
    ssize_t got;
    while ((got = read(watch, events, sizeof events)) > 0) {
      for (char* at = events; at < events + got;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        std::string name = event->len > 0 ? event->name : "";
        if (name == "ID.DAT") {
          EXPECT_EQ(event->mask & (IN_CLOSE_WRITE | IN_MODIFY), 0u) << "mask " << event->mask;
          if (event->mask & IN_CLOSE_NOWRITE) ++closed_after_reading;
        }
        at += sizeof(inotify_event) + event->len;
      }
    }
    close(watch);
    EXPECT_GT(closed_after_reading, 0) << "the watch saw nothing of korven";
    EXPECT_TRUE(dir.read("ID.DAT") == id_before) << "ID.DAT changed";
  }
}

// ---------------------------------------------------------------------------
// ID.DAT that cannot be opened for update: korven reads it read-only.

enum class NoUpdate { kRunningProgram, kImmutable, kReadOnlyMode };

const char* noUpdateName(NoUpdate how) {
  switch (how) {
    case NoUpdate::kRunningProgram: return "RunningProgram";
    case NoUpdate::kImmutable: return "Immutable";
    case NoUpdate::kReadOnlyMode: return "ReadOnlyMode";
  }
  return "Unknown";
}

void PrintTo(NoUpdate how, std::ostream* os) { *os << noUpdateName(how); }

class UserFileNotWritable : public ::testing::TestWithParam<NoUpdate> {
 protected:
  // Undone before the board directory goes, which an immutable file would
  // keep from being removed.
  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (!immutable_path_.empty()) setImmutable(immutable_path_, false);
  }

  // Runs path (an executable) until the case ends; while it runs, the
  // kernel refuses to open it for writing, to root as well (ETXTBSY).
  std::string startProgram(const std::string& path) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::strerror(errno);
    program_ = fork();
    if (program_ == 0) {
      close(fds[0]);
      char name[] = "ID.DAT";
      char seconds[] = "600";
      char* argv[] = {name, seconds, nullptr};
      execv(path.c_str(), argv);
      int error = errno;
      (void)!write(fds[1], &error, sizeof error);
      _exit(127);
    }
    close(fds[1]);
    int error = 0;
    ssize_t got = read(fds[0], &error, sizeof error);  // nothing arrives once exec succeeded
    close(fds[0]);
    if (got > 0)
      return std::string("cannot run a program from the temporary folder: ") + std::strerror(error);
    return "";
  }

  // Sets or clears the inode's immutable flag. Returns "" or why not.
  static std::string setImmutable(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    int flags = 0;
    std::string why;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
      why = std::string("no inode flags here: ") + std::strerror(errno);
    } else {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
        why = std::string("cannot set the immutable flag: ") + std::strerror(errno);
    }
    close(fd);
    return why;
  }

  BoardDir dir;
  pid_t program_ = 0;
  std::string immutable_path_;
};

TEST_P(UserFileNotWritable, IsReadNotReplaced) {
  const std::string kt = board::encodeSystemFile({});
  dir.write("KT.BIN", kt);
  const std::string path = dir.file("ID.DAT");
  std::string why;
  switch (GetParam()) {
    case NoUpdate::kRunningProgram:
      dir.write("ID.DAT", harness::readFile("/bin/sleep"));
      ASSERT_EQ(chmod(path.c_str(), 0755), 0);
      why = startProgram(path);
      break;
    case NoUpdate::kImmutable:
      dir.write("ID.DAT", smallUserFile());
      why = setImmutable(path, true);
      if (why.empty()) immutable_path_ = path;
      break;
    case NoUpdate::kReadOnlyMode:
      dir.write("ID.DAT", smallUserFile());
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      break;
  }
  if (!why.empty()) GTEST_SKIP() << why;
  int probe = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (probe >= 0) {
    close(probe);
    GTEST_SKIP() << "ID.DAT can still be opened for update here (root ignores permission bits)";
  }

  const std::string id_dat = dir.read("ID.DAT");
  harness::Run run;
  run.args = {"w", "-t"};
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  std::size_t records = id_dat.size() / kRecord;
  std::string expected = GetParam() == NoUpdate::kRunningProgram
                             ? model::report(kt, id_dat, records, kPinnedNow, 'w', 't')
                             : smallReport("wt");
  expectResult(r, expected, harness::progress(static_cast<int>(records)), 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
}

INSTANTIATE_TEST_SUITE_P(Robustness, UserFileNotWritable,
                         ::testing::Values(NoUpdate::kRunningProgram, NoUpdate::kImmutable,
                                           NoUpdate::kReadOnlyMode),
                         [](const ::testing::TestParamInfo<NoUpdate>& info) {
                           return std::string(noUpdateName(info.param));
                         });

}  // namespace

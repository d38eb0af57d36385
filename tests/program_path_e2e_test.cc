// The program's path at its unusual: directories past 255 bytes and past
// the system's path limit, Shift-JIS names with a trail byte of 0x5C or a
// lone lead byte, blanks, backslashes; chains of links; a program name
// without a directory, and one that says nothing of the program's place.
// korven uses the board beside the program and leaves its files as they
// were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;
using harness::Result;
using harness::expectResult;
using fixtures::counts;
using fixtures::kPinnedTime;
using fixtures::userWith;
using fixtures::smallBoard;
using fixtures::smallReport;

// The bytes of the open file fd from its start.
std::string readAll(int fd) {
  std::string bytes;
  char chunk[65536];
  lseek(fd, 0, SEEK_SET);
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

// Removes name in the directory parent and everything below it, through
// directory handles, so that depth beyond the path limit is no obstacle.
void removeAt(int parent, const std::string& name) {
  struct stat info;
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    unlinkat(parent, name.c_str(), 0);
    return;
  }
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    std::vector<std::string> names;
    if (DIR* d = fdopendir(fd)) {
      while (dirent* entry = readdir(d)) {
        std::string n = entry->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      for (const std::string& n : names) removeAt(dirfd(d), n);
      closedir(d);
    } else {
      close(fd);
    }
  }
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// A board directory made of the given components below root, created and
// used through directory handles, with a link to korven and its files.
class Place {
 public:
  Place(const std::string& root, const std::vector<std::string>& components)
      : root_fd_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), first_(components.front()) {
    path_ = root;
    int current = dup(root_fd_);
    for (const std::string& c : components) {
      path_ += "/" + c;
      relative_ += c + "/";
      EXPECT_EQ(mkdirat(current, c.c_str(), 0755), 0) << std::strerror(errno);
      int next = openat(current, c.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(current);
      current = next;
    }
    fd_ = current;
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(symlinkat(harness::target().program.c_str(), fd_, "korven"), 0);
  }
  ~Place() {
    close(fd_);
    removeAt(root_fd_, first_);
    close(root_fd_);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }          // may exceed the path limit
  const std::string& relative() const { return relative_; }  // from root, ending in "/"

  void write(const char* name, std::string_view bytes) const {
    int f = openat(fd_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(f, 0);
    ASSERT_EQ(::write(f, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(f);
  }
  std::string read(const char* name) const {
    int f = openat(fd_, name, O_RDONLY | O_CLOEXEC);
    if (f < 0) return "(missing)";
    std::string bytes = readAll(f);
    close(f);
    return bytes;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    if (DIR* d = fdopendir(dup(fd_))) {
      rewinddir(d);
      while (dirent* entry = readdir(d)) {
        std::string n = entry->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  int root_fd_;
  std::string first_;
  int fd_ = -1;
  std::string path_;
  std::string relative_;
};

std::vector<std::string> pinnedEnvironment() {
  std::vector<std::string> env = {harness::ownPath()};
  for (std::string& e : harness::fakeTimeEnvironment(kPinnedTime)) env.push_back(std::move(e));
  return env;
}

enum class StartedBy { kAbsolutePath, kPathFromRoot, kDotSlash };

struct PathCase {
  const char* name;
  std::vector<std::string> components;
  StartedBy start;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ProgramPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ProgramPath, FindsTheBoardBesideTheProgram) {
  KORVEN_SKIP_ON_WINDOWS(
      "these are POSIX paths of raw bytes started by argv[0]; Windows takes the path from "
      "the system (its cases: WindowsDirectoryNames)");
  const PathCase& c = GetParam();
  BoardDir dir;
  Place place(dir.root(), c.components);
  board::Board b = smallBoard();
  const std::string kt = board::encodeSystemFile(b.system);
  const std::string id_dat = board::encodeUserFile(b);
  place.write("KT.BIN", kt);
  place.write("ID.DAT", id_dat);

  // The program as argv[0] names it, and the directory it is started from.
  std::string program = place.path() + "/korven";
  std::string cwd = dir.root();
  switch (c.start) {
    case StartedBy::kAbsolutePath: break;
    case StartedBy::kPathFromRoot: program = place.relative() + "korven"; break;
    case StartedBy::kDotSlash:
      program = "./korven";
      cwd = place.path();
      break;
  }
  Result r = harness::runProgram(program, {program}, pinnedEnvironment(), cwd);
  expectResult(r, smallReport("wl"), harness::progress(3), 0);
  EXPECT_TRUE(place.read("KT.BIN") == kt);
  EXPECT_TRUE(place.read("ID.DAT") == id_dat);
  EXPECT_EQ(place.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
}

std::vector<std::string> deepComponents() {
  std::vector<std::string> components;
  for (int i = 0; i < 20; ++i) components.push_back(std::to_string(i) + std::string(240, 'd'));
  return components;  // 20 * 244 bytes and more: beyond the 4096-byte path limit
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, ProgramPath,
    ::testing::Values(
        PathCase{"LongerThan255", {std::string(200, 'a'), std::string(200, 'b')}, StartedBy::kAbsolutePath},
        PathCase{"LongerThan255FromRoot",
                 {std::string(200, 'a'), std::string(200, 'b')},
                 StartedBy::kPathFromRoot},
        PathCase{"DeeperThan4096", deepComponents(), StartedBy::kDotSlash},
        PathCase{"ShiftJisName", {"\x8C\x66\x8E\xA6\x94\xC2"}, StartedBy::kAbsolutePath},  // 掲示板
        PathCase{"TrailByte5C", {"\x95\x5C"}, StartedBy::kAbsolutePath},                   // 表
        PathCase{
            "TrailByte5CFromRoot", {"\x83\x5C", "\x95\x5C\x8E\xA6"}, StartedBy::kPathFromRoot},  // ソ/表示
        PathCase{"EndsInLeadByte", {"\x81"}, StartedBy::kAbsolutePath},
        PathCase{"Spaces", {"my board"}, StartedBy::kAbsolutePath},
        PathCase{"LeadingAndTrailingSpaces", {" board "}, StartedBy::kPathFromRoot},
        PathCase{"BackslashesAndColon", {"C:\\BBS\\"}, StartedBy::kPathFromRoot}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(RobustnessLink, ChainOfLinksServesTheFirstLinksDirectory) {
  BoardDir dir;
  dir.writeBoard(smallBoard());
  // bin/korven is a second link to the tool, beside a decoy board.
  const std::string bin = dir.root() + "/bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  ASSERT_EQ(symlink(harness::target().program.c_str(), (bin + "/korven").c_str()), 0);
  board::Board decoy;
  decoy.system.record0_id = "DECOY";
  decoy.system.id_prefix = "ZZ";
  decoy.users.push_back(userWith(
      "decoy", {.total = counts(99, 99), .this_month = counts(99, 99), .last_month = counts(99, 99)}));
  std::string error;
  ASSERT_EQ(board::writeBoard(decoy, bin, &error), 0) << error;
  const std::string decoy_kt = harness::readFile(bin + "/KT.BIN");
  const std::string decoy_id = harness::readFile(bin + "/ID.DAT");
  ASSERT_EQ(unlink(dir.file("korven").c_str()), 0);
  ASSERT_EQ(symlink("../bin/korven", dir.file("korven").c_str()), 0);

  harness::Run run;
  run.fake_time = kPinnedTime;
  expectResult(dir.run(run), smallReport("wl"), harness::progress(3), 0);
  EXPECT_TRUE(harness::readFile(bin + "/KT.BIN") == decoy_kt);
  EXPECT_TRUE(harness::readFile(bin + "/ID.DAT") == decoy_id);
}

TEST(RobustnessLink, LinkedDirectory) {
  BoardDir dir;
  dir.writeBoard(smallBoard());
  ASSERT_EQ(symlink("board", (dir.root() + "/alias").c_str()), 0);
  harness::Run run;
  run.program = dir.root() + "/alias/korven";
  run.fake_time = kPinnedTime;
  expectResult(dir.run(run), smallReport("wl"), harness::progress(3), 0);
}

// A name that says nothing of the program's place: korven falls back to the
// running executable, here a copy in the board directory.
TEST(RobustnessProgramName, WithoutADirectoryFallsBackToTheRunningProgram) {
  const std::vector<std::vector<std::string>> names = {{""}, {}, {"korven-copy"}};
  for (const std::vector<std::string>& argv : names) {
    SCOPED_TRACE(argv.empty() ? "no arguments at all" : "started as \"" + argv[0] + "\"");
    BoardDir dir;
    dir.writeBoard(smallBoard());
    dir.write("korven-copy", harness::readFile(harness::target().program));
    ASSERT_EQ(chmod(dir.file("korven-copy").c_str(), 0755), 0);
    const std::string kt = dir.read("KT.BIN");
    const std::string id_dat = dir.read("ID.DAT");
    Result r = harness::runProgram(dir.file("korven-copy"), argv, pinnedEnvironment(), dir.root());
    expectResult(r, smallReport("wl"), harness::progress(3), 0);
    EXPECT_TRUE(dir.read("KT.BIN") == kt);
    EXPECT_TRUE(dir.read("ID.DAT") == id_dat);
  }
}

// Where the program cannot learn its own path at all (no argv[0], or a
// bare name not on PATH, and the running executable's path beyond what the
// system gives), its home directory is unknown: no file is looked for
// anywhere, least of all in the current directory, which here holds a
// board and no ID.DAT.
TEST(RobustnessProgramName, UnknownPathReadsNothing) {
  KORVEN_SKIP_ON_WINDOWS("the system always gives a Windows program its own path");
#ifdef KORVEN_TEST_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer reports the unreadable executable path itself";
#endif
  const std::vector<std::vector<std::string>> names = {{}, {""}, {"korven-copy"}};
  for (const std::vector<std::string>& argv : names) {
    SCOPED_TRACE(argv.empty() ? "no arguments at all" : "started as \"" + argv[0] + "\"");
    BoardDir dir;
    Place place(dir.root(), deepComponents());
    place.write("KT.BIN", board::encodeSystemFile({}));
    place.write("korven-copy", harness::readFile(KORVEN_BINARY));
    ASSERT_EQ(fchmodat(place.fd(), "korven-copy", 0755, 0), 0);
    Result r = harness::runProgram("./korven-copy", argv, pinnedEnvironment(), place.path());
    expectResult(r, harness::systemFileError(), "", 255);
    EXPECT_EQ(place.names(), (std::vector<std::string>{"KT.BIN", "korven", "korven-copy"}));
    if (argv.empty()) continue;  // no argument can follow a missing program name
    // The board check says that it does not know where to look, and looks
    // nowhere.
    std::vector<std::string> check = argv;
    check.push_back("--check");
    r = harness::runProgram("./korven-copy", check, pinnedEnvironment(), place.path());
    std::string shown = expected::shiftJis("\n  【ボードの点検】\n") + "  " +
                        expected::padRight(expected::shiftJis("ディレクトリ"), 34) +
                        expected::shiftJis("不明\n");
    expectResult(r, expected::crlf(shown) + harness::systemFileError(), "", 255);
    EXPECT_EQ(place.names(), (std::vector<std::string>{"KT.BIN", "korven", "korven-copy"}));
  }
}

}  // namespace

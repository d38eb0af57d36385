// The system file KT.BIN and the directory it is looked for in: the error
// for a file that cannot serve, a file of every size around one record,
// the ID settings as raw bytes (no NUL, printf directives, Shift-JIS cut
// at eight bytes, random bytes), and the directory of the program as it
// was started (by full or relative path, through a link, by name on PATH),
// for directory names of every kind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include <cstdint>
#include <random>

#include "tests/harness.h"
#include "tests/board_fixtures.h"
#include "tests/expected_text.h"
#include "tests/report_model.h"

namespace {

using harness::Result;
using harness::expectResult;
using fixtures::kPinnedTime;
using fixtures::randomBytes;
using fixtures::smallBoard;
using fixtures::smallReport;
using fixtures::SmallIds;

using harness::BoardDir;

std::string readFile(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  *exists = static_cast<bool>(in);
  std::stringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

const std::vector<std::string> kTotals = {"w", "-t"};

// Makes directory (and its parents below an existing one) holding
// harness::hanakoBoard(prefix) and a link "korven" to the built binary.
void makeBoard(const std::string& directory, const std::string& prefix) {
  std::string error;
  ASSERT_EQ(board::writeBoard(harness::hanakoBoard(prefix), directory, &error), 0) << error;
  ASSERT_EQ(symlink(harness::target().program.c_str(), (directory + "/korven").c_str()), 0) << directory;
}

void makeDirectory(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// Runs program with argv under env from cwd and checks that the data files
// in directory are as they were (an ID.DAT that was missing may appear).
harness::Result runChecked(const std::string& directory, const std::string& program,
                           const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& cwd) {
  bool kt_before, id_before, kt_after, id_after;
  std::string kt = readFile(directory + "/KT.BIN", &kt_before);
  std::string id = readFile(directory + "/ID.DAT", &id_before);
  harness::Result r = harness::runProgram(program, argv, env, cwd);
  EXPECT_TRUE(readFile(directory + "/KT.BIN", &kt_after) == kt) << "KT.BIN changed";
  EXPECT_EQ(kt_before, kt_after);
  std::string id_now = readFile(directory + "/ID.DAT", &id_after);
  if (id_before) {
    EXPECT_TRUE(id_after) << "ID.DAT disappeared";
    EXPECT_TRUE(id_now == id) << "ID.DAT changed";
  }
  return r;
}

// ---------------------------------------------------------------------------
// A KT.BIN that cannot serve: the error on standard output, no line end.

struct BadSystemFile {
  const char* name;
  bool directory;
  bool exists;
  std::size_t size;
};

void PrintTo(const BadSystemFile& c, std::ostream* os) { *os << c.name; }

class UnusableSystemFile : public ::testing::TestWithParam<std::tuple<BadSystemFile, bool>> {};

TEST_P(UnusableSystemFile, PrintsTheError) {
  auto [c, with_user_file] = GetParam();
  BoardDir dir;
  if (c.directory) {
    makeDirectory(dir.file("KT.BIN"));
  } else if (c.exists) {
    dir.write("KT.BIN", board::encodeSystemFile(board::SystemSettings{}).substr(0, c.size));
  }
  board::Board b = harness::hanakoBoard("KT");
  if (with_user_file) dir.write("ID.DAT", board::encodeUserFile(b));
  harness::Result r = dir.run(kTotals);
  EXPECT_EQ(r.out, harness::systemFileError());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 255);
  std::vector<std::string> names = {"korven"};
  if (c.directory || c.exists) names.insert(names.begin(), "KT.BIN");
  if (with_user_file) names.insert(names.begin(), "ID.DAT");
  EXPECT_EQ(dir.names(), names);
}

INSTANTIATE_TEST_SUITE_P(KtBin, UnusableSystemFile,
                         ::testing::Combine(::testing::Values(BadSystemFile{"Missing", false, false, 0},
                                                              BadSystemFile{"Empty", false, true, 0},
                                                              BadSystemFile{"OneByte", false, true, 1},
                                                              BadSystemFile{"OneShort", false, true, 2047},
                                                              BadSystemFile{"Directory", true, false, 0}),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<BadSystemFile, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_WithUserFile" : "_NoUserFile");
                         });

// A KT.BIN of one record or more: its first 2048 bytes are the record, and
// whatever follows is not read.
class UsableSystemFile : public ::testing::TestWithParam<std::size_t> {};

TEST_P(UsableSystemFile, IsRead) {
  BoardDir dir;
  board::Board b = harness::hanakoBoard("QZ");
  dir.writeBoard(b);
  std::string bytes = board::encodeSystemFile(b.system);
  bytes.resize(GetParam(), '\xFF');
  dir.write("KT.BIN", bytes);
  harness::Result r = dir.run(kTotals);
  EXPECT_EQ(r.out, harness::hanakoReport("QZ"));
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(KtBin, UsableSystemFile, ::testing::Values(2048, 2049, 4096, 100000),
                         ::testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// The directory the data files are looked for in.

// Every way of starting the program from a directory other than the
// board's, which holds data files of its own ("XX") to be passed over.
class ProgramPath : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.writeBoard(harness::hanakoBoard("KT"));
    other_ = dir_.root() + "/other";
    makeDirectory(other_);
    std::string error;
    ASSERT_EQ(board::writeBoard(harness::hanakoBoard("XX"), other_, &error), 0) << error;
  }

  harness::Result runBoard(const std::string& argv0, const std::string& cwd) {
    harness::Run run;
    run.args = kTotals;
    run.argv0 = argv0;
    run.cwd = cwd;
    return dir_.run(run);
  }

  BoardDir dir_;
  std::string other_;
};

TEST_F(ProgramPath, AbsolutePathFromAnotherDirectory) {
  harness::Result r = runBoard(dir_.file("korven"), other_);
  EXPECT_EQ(r.out, harness::hanakoReport("KT"));
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

TEST_F(ProgramPath, RelativePaths) {
  struct {
    std::string argv0;
    std::string cwd;
  } const cases[] = {
      {"board/korven", dir_.root()},
      {"../board/korven", other_},
      {"./korven", dir_.path()},
      {"board/../board/korven", dir_.root()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv0);
    harness::Result r = runBoard(c.argv0, c.cwd);
    EXPECT_EQ(r.out, harness::hanakoReport("KT"));
    EXPECT_EQ(r.err, harness::progress(2));
    EXPECT_EQ(r.status, 0);
  }
}

// A link to the board's link: the directory of the link started is used,
// not that of the link it points to, nor that of the binary.
TEST_F(ProgramPath, LinkIsNotResolved) {
  std::string second = dir_.root() + "/second";
  makeDirectory(second);
  std::string error;
  ASSERT_EQ(board::writeBoard(harness::hanakoBoard("BB"), second, &error), 0) << error;
  ASSERT_EQ(symlink(dir_.file("korven").c_str(), (second + "/korven").c_str()), 0);
  harness::Result r =
      runChecked(second, second + "/korven", {second + "/korven", "w", "-t"}, {harness::ownPath()}, other_);
  EXPECT_EQ(r.out, harness::hanakoReport("BB"));
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

// Started by bare name, the program is the first executable of that name
// on PATH: a plain file and a directory of that name come before it, and
// another board's link after it.
TEST_F(ProgramPath, BareNameOnPath) {
  std::string plain = dir_.root() + "/plain";
  std::string nested = dir_.root() + "/nested";
  std::string later = dir_.root() + "/later";
  for (const std::string& d : {plain, nested, later}) makeDirectory(d);
  std::string error;
  ASSERT_EQ(board::writeBoard(harness::hanakoBoard("PL"), plain, &error), 0) << error;
  ASSERT_EQ(board::writeFile(plain + "/korven", "not a program\n"), 0);
  ASSERT_EQ(chmod((plain + "/korven").c_str(), 0644), 0);
  ASSERT_EQ(board::writeBoard(harness::hanakoBoard("NE"), nested, &error), 0) << error;
  makeDirectory(nested + "/korven");
  makeBoard(later, "LA");

  std::string path = "PATH=" + plain + ":" + nested + ":" + dir_.path() + ":" + later + ":/usr/bin:/bin";
  harness::Run run;
  run.args = kTotals;
  run.argv0 = "korven";
  run.env = {path};
  run.cwd = other_;
  harness::Result r = dir_.run(run);
  EXPECT_EQ(r.out, harness::hanakoReport("KT"));
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

// PATH entries as the shell takes them: an empty one is the current
// directory, a relative one lies below it. The entries before them hold no
// korven, as /usr/bin would where the package is installed.
TEST_F(ProgramPath, BareNameOnRelativePathEntries) {
  struct {
    std::string path;
    std::string cwd;
  } const cases[] = {
      {"PATH=" + other_ + "::/bin", dir_.path()},
      {"PATH=" + other_ + ":", dir_.path()},
      {"PATH=other:board:/usr/bin", dir_.root()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    harness::Run run;
    run.args = kTotals;
    run.argv0 = "korven";
    run.env = {c.path};
    run.cwd = c.cwd;
    harness::Result r = dir_.run(run);
    EXPECT_EQ(r.out, harness::hanakoReport("KT"));
    EXPECT_EQ(r.err, harness::progress(2));
    EXPECT_EQ(r.status, 0);
  }
}

// Board directories whose names hold bytes a DOS path would split on or
// stumble over: on this system only "/" separates.
struct DirectoryName {
  const char* name;
  std::string bytes;
};

void PrintTo(const DirectoryName& c, std::ostream* os) { *os << c.name; }

class DirectoryNames : public ::testing::TestWithParam<DirectoryName> {};

TEST_P(DirectoryNames, AreUsedWhole) {
  KORVEN_SKIP_ON_WINDOWS(
      "these names are raw bytes on POSIX; Windows names are in the ANSI code page "
      "(its cases: WindowsDirectoryNames)");
  BoardDir dir;
  std::string board = dir.root() + "/" + GetParam().bytes;
  makeDirectory(board);
  makeBoard(board, "KT");
  harness::Result r =
      runChecked(board, board + "/korven", {board + "/korven", "w", "-t"}, {harness::ownPath()}, dir.root());
  EXPECT_EQ(r.out, harness::hanakoReport("KT"));
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Board, DirectoryNames,
                         ::testing::Values(DirectoryName{"Spaces", "my board  here "},
                                           DirectoryName{"ShiftJis", "\x8C\x66\x8E\xA6\x94\xC2"},  // 掲示板
                                           DirectoryName{"TrailByte5C", "\x95\x5C"},               // 表
                                           DirectoryName{"EndsInTrailByte5C", "data\x95\x5C"},
                                           DirectoryName{"Backslash", "kt\\bbs"},
                                           DirectoryName{"EndsInBackslash", "bbs\\"},
                                           DirectoryName{"DriveLike", "C:"}),
                         [](const ::testing::TestParamInfo<DirectoryName>& info) { return info.param.name; });

// A home directory longer than 255 bytes is used whole, for KT.BIN and for
// the ID.DAT it creates when there is none.
class LongHomeDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_.root();
    for (char c : {'a', 'b', 'c'}) {
      home_ += "/" + std::string(120, c);
      makeDirectory(home_);
    }
    ASSERT_GT(home_.size(), 255u);
    makeBoard(home_, "LG");
  }

  BoardDir dir_;
  std::string home_;
};

TEST_F(LongHomeDirectory, ReadsItsFiles) {
  harness::Result r =
      runChecked(home_, home_ + "/korven", {home_ + "/korven", "w", "-t"}, {harness::ownPath()}, dir_.root());
  if (harness::target().windows) {
    // The ANSI file functions take paths of at most MAX_PATH (260) bytes:
    // the path is not cut, so KT.BIN cannot be opened.
    EXPECT_EQ(r.out, harness::systemFileError());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    return;
  }
  EXPECT_EQ(r.out, harness::hanakoReport("LG"));
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

TEST_F(LongHomeDirectory, CreatesTheMissingUserFileThere) {
  KORVEN_SKIP_ON_WINDOWS("the ANSI file functions take paths of at most MAX_PATH (260) bytes");
  ASSERT_EQ(unlink((home_ + "/ID.DAT").c_str()), 0);
  harness::Result r =
      runChecked(home_, home_ + "/korven", {home_ + "/korven", "w", "-t"}, {harness::ownPath()}, dir_.root());
  EXPECT_EQ(r.out, harness::report({}, "0"));
  EXPECT_EQ(r.err, harness::progress(0));
  EXPECT_EQ(r.status, 0);
  struct stat info;
  ASSERT_EQ(stat((home_ + "/ID.DAT").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 0);
  // Nothing was made anywhere up the tree.
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"korven"});
  std::string parent = home_.substr(0, home_.rfind('/'));
  std::string top = dir_.root() + "/" + std::string(120, 'a');
  EXPECT_EQ(access((parent + "/ID.DAT").c_str(), F_OK), -1);
  EXPECT_EQ(access((top + "/ID.DAT").c_str(), F_OK), -1);
  EXPECT_EQ(access((dir_.root() + "/ID.DAT").c_str(), F_OK), -1);
}

// ---------------------------------------------------------------------------
// KT.BIN

struct SystemFileCase {
  const char* name;
  bool present;
  bool directory;
  std::string bytes;
  bool loads;  // a whole record: the run goes on to the report
};

void PrintTo(const SystemFileCase& c, std::ostream* os) { *os << c.name; }

class SystemFileShape : public ::testing::TestWithParam<SystemFileCase> {};

TEST_P(SystemFileShape, LoadsOnlyAWholeRecord) {
  const SystemFileCase& c = GetParam();
  BoardDir dir;
  if (c.directory) {
    ASSERT_EQ(mkdir(dir.file("KT.BIN").c_str(), 0755), 0);
  }
  if (c.present) dir.write("KT.BIN", c.bytes);
  if (c.loads) dir.write("ID.DAT", board::encodeUserFile(smallBoard()));
  std::vector<std::string> names_before = dir.names();

  harness::Run run;
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  if (c.loads) {
    expectResult(r, smallReport("wl"), harness::progress(3), 0);
  } else {
    expectResult(r, harness::systemFileError(), "", 255);
    // The run stops before the user file is looked at: no ID.DAT appears.
    EXPECT_EQ(dir.names(), names_before);
  }
}

std::string systemFile(std::size_t size) {
  board::SystemSettings settings;
  settings.file_size = size;
  return board::encodeSystemFile(settings);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, SystemFileShape,
    ::testing::Values(SystemFileCase{"Missing", false, false, "", false},
                      SystemFileCase{"Empty", true, false, "", false},
                      SystemFileCase{"OneByte", true, false, "\x25", false},
                      SystemFileCase{"Bytes2047", true, false, systemFile(2047), false},
                      SystemFileCase{"Directory", false, true, "", false},
                      SystemFileCase{"Bytes2048", true, false, systemFile(2048), true},
                      SystemFileCase{"Bytes2049", true, false, systemFile(2048) + "\xFF", true}),
    [](const ::testing::TestParamInfo<SystemFileCase>& info) { return info.param.name; });

// The three ID settings as raw bytes (nine bytes leave no NUL), and the
// user IDs of records 0, 1 and 2 that follow from them.
struct IdCase {
  const char* name;
  std::string record0_id;
  std::string reserved_id;
  std::string id_prefix;
  SmallIds ids;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class IdSettings : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdSettings, AreTakenAsBytesAndCutToEight) {
  const IdCase& c = GetParam();
  BoardDir dir;
  board::Board b = smallBoard();
  b.system.record0_id = c.record0_id;
  b.system.reserved_id = c.reserved_id;
  b.system.id_prefix = c.id_prefix;
  dir.writeBoard(b);
  harness::Run run;
  run.fake_time = kPinnedTime;
  expectResult(dir.run(run), smallReport("wl", c.ids), harness::progress(3), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, IdSettings,
    ::testing::Values(
        IdCase{"NoNul", "ABCDEFGHI", "RSVDRSVDR", "PQRSTUVWX", {"ABCDEFGH", "PQRSTUVW", "PQRSTUVW"}},
        IdCase{"Percent", "%s%n%d", "%n", "%d%", {"%s%n%d", "%d%00001", "%d%00002"}},
        IdCase{"PercentNoNul", "%%%%%%%%%", "%s%s%s%s%", "%08x%n", {"%%%%%%%%", "%08x%n01", "%08x%n02"}},
        // シスオペ, ＫＴ
        IdCase{"ShiftJis",
               "\x83\x56\x83\x58\x83\x49\x83\x79",
               "GUEST",
               "\x82\x6A\x82\x73",
               {"\x83\x56\x83\x58\x83\x49\x83\x79",
                "\x82\x6A\x82\x73"
                "0001",
                "\x82\x6A\x82\x73"
                "0002"}},
        // 管理者です keeps 管理者で; AＢＣＤＥ keeps A, ＢＣＤ and the first byte of Ｅ.
        IdCase{"ShiftJisCut",
               "\x8A\xC7\x97\x9D\x8E\xD2\x82\xC5\x82\xB7",
               "GUEST",
               "A\x82\x61\x82\x62\x82\x63\x82\x64",
               {"\x8A\xC7\x97\x9D\x8E\xD2\x82\xC5", "A\x82\x61\x82\x62\x82\x63\x82",
                "A\x82\x61\x82\x62\x82\x63\x82"}},
        IdCase{"ControlBytes",
               "\t\x1b[1m\r",
               "\x7f\x7f",
               "\n\x01",
               {"\t\x1b[1m\r",
                "\n\x01"
                "000001",
                "\n\x01"
                "000002"}},
        IdCase{"Empty", "", "", "", {"", "00000001", "00000002"}}),
    [](const ::testing::TestParamInfo<IdCase>& info) { return info.param.name; });

TEST(RobustnessRandom, SystemFileBytesGiveTheirIds) {
  for (std::uint32_t round = 1; round <= 20; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::mt19937 gen(round);
    std::string kt = randomBytes(gen, 2048 + (round % 3) * 1000);
    // A NUL somewhere in each setting, or none, so every prefix length shows.
    if (round % 9 != 0) kt[432 + round % 9] = '\0';
    if (round % 4 != 0) kt[414 + (round * 5) % 9] = '\0';
    BoardDir dir;
    dir.write("KT.BIN", kt);
    dir.write("ID.DAT", board::encodeUserFile(smallBoard()));
    harness::Run run;
    run.fake_time = kPinnedTime;
    SmallIds ids{model::userId(kt, 0), model::userId(kt, 1), model::userId(kt, 2)};
    expectResult(dir.run(run), smallReport("wl", ids), harness::progress(3), 0);
  }
}

}  // namespace

// --all: the nine rankings of one period from one read of ID.DAT. Each of
// its reports, after its title line, is byte for byte the report of the
// category's own run; the progress counts the records once; errors are
// those of a single run; and on a board rewritten while korven runs, the
// nine values of each record come from the same read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/case_name.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tests/report_model.h"
#include "os/tooling.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;
using harness::expectResult;

using expected::kCategories;
// The counter each category ranks: its position in a counter block.
constexpr int kCounterOfReport[] = {0, 1, 2, 3, 8, 7, 4, 5, 6};

// The title line before a category's report, without its line end.
std::string title(char category, char period) { return harness::sjis(expected::titleUtf8(category, period)); }

// Users stamped this month, last month and long ago, masked and plain,
// with values of every sign, zeros and ties in each counter.
board::Board mixedBoard(int users = 40) {
  board::Board b;
  std::int64_t now = fixtures::kPinnedNow;
  for (int i = 0; i < users; ++i) {
    board::User u;
    u.handle = i % 5 == 0 ? harness::sjis("山田" + std::to_string(i)) : "user" + std::to_string(i);
    u.masked = i % 3 != 1;
    u.counters_stamp = board::monthStamp(now, i % 4 == 3 ? 3 : i % 4 == 2 ? 1 : 0, 3 + i % 10);
    for (int c = 0; c < userfile::kCounterCount; ++c) {
      auto at = static_cast<std::size_t>(c);
      std::int32_t mix = (i * 37 + c * 11) % 23;
      u.this_month.counters[at] = mix % 4 == 0 ? 0 : mix * (c + 1);
      u.last_month.counters[at] = (mix * 7) % 5 == 0 ? 0 : (mix % 6) * 100 + c;
      u.total.counters[at] =
          u.this_month.counters[at] + u.last_month.counters[at] + (i % 7 == 0 ? -50 : mix % 3 * 999);
    }
    b.users.push_back(u);
  }
  return b;
}

struct AllCase {
  std::string name;
  std::vector<std::string> options;  // before --all's period
  std::vector<std::string> rest;     // after the options: the period and any more
  char period;
};

class AllCategories : public ::testing::TestWithParam<AllCase> {};

TEST_P(AllCategories, GiveEachCategorysOwnReport) {
  const AllCase& c = GetParam();
  BoardDir dir;
  board::Board b = mixedBoard();
  dir.writeBoard(b);
  const std::string kt = dir.read("KT.BIN");
  const std::string id_dat = dir.read("ID.DAT");

  harness::Run run;
  run.fake_time = fixtures::kPinnedTime;
  run.args = c.options;
  run.args.push_back("--all");
  run.args.insert(run.args.end(), c.rest.begin(), c.rest.end());
  harness::Result all = dir.run(run);

  std::string expected_out;
  for (const char* category = kCategories; *category != '\0'; ++category) {
    harness::Run one = run;
    one.args = c.options;
    one.args.push_back(std::string(1, *category));
    one.args.push_back(std::string("-") + c.period);
    harness::Result r = dir.run(one);
    ASSERT_EQ(r.status, 0) << *category;
    if (c.options.empty()) {
      EXPECT_TRUE(r.out ==
                  model::report(kt, id_dat, b.users.size(), fixtures::kPinnedNow, *category, c.period))
          << *category;
    }
    expected_out += "\r\n";
    expected_out += title(*category, c.period);
    expected_out += "\r\n";
    expected_out += r.out;
  }
  expectResult(all, expected_out, harness::progress(static_cast<int>(b.users.size())), 0);
}

INSTANTIATE_TEST_SUITE_P(
    All, AllCategories,
    ::testing::Values(AllCase{"ThisMonth", {}, {"-m"}, 'm'}, AllCase{"LastMonth", {}, {"-l"}, 'l'},
                      AllCase{"UpToLastMonth", {}, {"-a"}, 'a'}, AllCase{"Total", {}, {"-T"}, 't'},
                      AllCase{"NoPeriod", {}, {}, 'l'}, AllCase{"PeriodWithTail", {}, {"-mx", "w", "b"}, 'm'},
                      AllCase{"TopTen", {"--top=10"}, {"-l"}, 'l'},
                      AllCase{"TopOne", {"--top=1"}, {"-a"}, 'a'},
                      AllCase{"AfterEnd", {}, {"--", "-t"}, 't'}),
    unit::NamedBy<&AllCase::name>());

TEST(AllCategories, OfAnEmptyOrMissingUserFile) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    BoardDir dir;
    dir.write("KT.BIN", board::encodeSystemFile({}));
    if (!missing) dir.write("ID.DAT", "");
    harness::Run run;
    run.args = {"--all", "-t"};
    run.user_file_may_change = true;
    harness::Result r = dir.run(run);
    std::string expected_out;
    for (const char* category = kCategories; *category != '\0'; ++category) {
      bool durations = *category == 't' || *category == 'c';
      expected_out += "\r\n";
      expected_out += title(*category, 't');
      expected_out += "\r\n";
      expected_out += expected::report({}, durations ? "00:00:00" : "0");
    }
    expectResult(r, expected_out, harness::progress(0), 0);
    EXPECT_EQ(dir.read("ID.DAT"), "");
  }
}

// Errors as a single run has them: same texts, streams and status.
TEST(AllCategories, FailAsOneCategoryFails) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    BoardDir dir;
    if (kind == 1) dir.write("KT.BIN", "short");
    if (kind == 2) {
      dir.write("KT.BIN", board::encodeSystemFile({}));
      ASSERT_EQ(mkdir(dir.file("ID.DAT").c_str(), 0755), 0);
    }
    harness::Result one = dir.run({"w", "-m"});
    EXPECT_EQ(one.status, 255);
    expectResult(dir.run({"--all", "-m"}), one.out, one.err, one.status);
    expectResult(dir.run({"--top=3", "--all"}), one.out, one.err, one.status);
  }
}

// Worker threads that cannot be had change nothing but the time: the
// first, second, ... start of a thread fails in turn (EAGAIN, as for a
// user at the process limit), and then every one, and each run gives the
// bytes and status of the run in which all of them start.
TEST(AllCategories, GiveTheSameBytesWhenThreadsCannotStart) {
  KORVEN_SKIP_ON_WINDOWS("the failing thread starts come from a library preloaded into a POSIX program");
  BoardDir dir;
  dir.writeBoard(mixedBoard(3000));
  // The templates' rows go in chunks of 1,024, made ahead on the threads
  // too: 3,000 records give each ranking three.
  const std::vector<std::string> runs[] = {{"--all", "-m"},
                                           {"--top=3", "--all", "-t"},
                                           {"--json", "--all", "-a"},
                                           {"--template=bulletin", "--all", "-l"},
                                           {"--template=html", "--all", "-t"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(testing::Message() << args[0] << " " << args[1]);
    harness::Run plain;
    plain.args = args;
    plain.fake_time = "@2026-03-20 12:00:00";  // the JSON document's moment
    harness::Result normal = dir.run(plain);
    ASSERT_EQ(normal.status, 0);
    // The N-th start, and with "+" every one from the first.
    for (const char* failing : {"1", "2", "3", "4", "1+"}) {
      SCOPED_TRACE(testing::Message() << "failing start " << failing);
      harness::Run run = plain;
      run.env = {std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM,
                 std::string("KORVEN_FAULT_CALL=pthread_create:") + failing + ":EAGAIN",
                 // The preloaded library comes before the sanitizers' runtime.
                 "ASAN_OPTIONS=verify_asan_link_order=0"};
      expectResult(dir.run(run), normal.out, normal.err, 0);
    }
  }
}

// The bulletin template's rows made ahead on worker threads, a chunk of
// rows at a time, give the built-in report's bytes, in every period.
TEST(AllCategories, ThroughTheBulletinAreTheReportsWithRowsMadeAhead) {
  BoardDir dir;
  dir.writeBoard(mixedBoard(3000));
  for (const char* period : {"-m", "-l", "-a", "-t"}) {
    SCOPED_TRACE(period);
    harness::Result report = dir.run({"--all", period});
    ASSERT_EQ(report.status, 0);
    expectResult(dir.run({"--template=bulletin", "--all", period}), report.out, report.err, 0);
  }
}

// On a terminal the titles are shown as the reports are, in the
// terminal's character set: here the whole text in UTF-8.
TEST(AllCategories, ShowTheirTitlesOnATerminal) {
  KORVEN_SKIP_ON_WINDOWS("a pseudo-terminal is POSIX's");
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  harness::Run run;
  run.args = {"--all", "--top=2", "-m"};
  run.fake_time = fixtures::kPinnedTime;
  run.env = {"LANG=C.UTF-8"};
  harness::Result file = dir.run(run);
  ASSERT_EQ(file.status, 0);
  bool ok = false;
  std::string utf8 = os::fromCodePage932(file.out, &ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(utf8.find("\r\n  【メッセージ書込】今月\r\n"), std::string::npos);
  run.streams.out_on_terminal = true;
  expectResult(dir.run(run), utf8, file.err, 0);
}

// ---------------------------------------------------------------------------
// A board rewritten while korven reads it, held as the live-board cases
// hold korven: at a full error stream while it still reads, and when the
// report has begun.

constexpr std::int32_t kRecords = 14000;

// Each version of the board gives every counter of record i its own value,
// which names the version in its millions; the handle names the index.
std::int32_t valueOf(int version, std::int32_t index, int counter) {
  auto mix = static_cast<std::uint32_t>(index) * 7919u + static_cast<std::uint32_t>(counter) * 104729u +
             static_cast<std::uint32_t>(version) * 15485863u;
  return 1 + static_cast<std::int32_t>(mix % 900000u) + 1000000 * version;
}

std::string records(int version) {
  std::string bytes;
  for (std::int32_t i = 0; i < kRecords; ++i) {
    board::User user;
    user.handle = std::to_string(i);
    user.handle.insert(0, 1, 'i');
    user.masked = i % 3 != 0;
    for (int c = 0; c < userfile::kCounterCount; ++c) {
      user.total.counters[static_cast<std::size_t>(c)] = valueOf(version, i, c);
    }
    bytes += board::encodeUserRecord(user, i);
  }
  return bytes;
}

void rewrite(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST(AllCategories, TakeTheNineValuesOfARecordFromOneRead) {
  KORVEN_SKIP_ON_WINDOWS("the file is rewritten in place while the held program reads it");
  const std::string version1 = records(1);
  const std::string version2 = records(2);
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  dir.write("ID.DAT", records(0));
  harness::Run run;
  run.args = {"--all", "-t"};
  harness::HeldRun korven(dir, run, 4096);
  ASSERT_TRUE(korven.waitUntilErrorStreamFull(60000)) << "korven never waited on its error stream";
  rewrite(dir.file("ID.DAT"), version1);
  ASSERT_TRUE(korven.readErrorStreamUntilOutput(60000)) << "no report began";
  rewrite(dir.file("ID.DAT"), version2);
  harness::Result r = korven.finish();
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(r.err == harness::progress(kRecords)) << "the progress counts each record once";

  // Every row, report by report: the version its value comes from, by
  // record index.
  std::vector<std::map<long long, int>> versions(9);
  std::size_t report = 0;
  std::size_t at = 0;
  std::set<std::string> faults;
  while (at < r.out.size()) {
    std::size_t end = r.out.find("\r\n", at);
    if (end == std::string::npos) break;
    std::string line = r.out.substr(at, end - at);
    at = end + 2;
    if (line.rfind("  \x81y", 0) == 0) {  // a title line: "  【"
      ASSERT_LT(report, 9u) << "a tenth title";
      ++report;
      continue;
    }
    long long rank, index;
    char value_text[32], id[16];
    if (std::sscanf(line.c_str(), "%lld %31s %15s i%lld", &rank, value_text, id, &index) != 4) continue;
    ASSERT_GT(report, 0u) << "a row before the first title";
    // A count, or a duration h:mm:ss.
    long long value = 0, minutes = 0, seconds = 0;
    if (std::sscanf(value_text, "%lld:%lld:%lld", &value, &minutes, &seconds) == 3) {
      value = value * 3600 + minutes * 60 + seconds;
    }
    int version = static_cast<int>(value / 1000000);
    std::size_t c = report - 1;
    if (value != valueOf(version, static_cast<std::int32_t>(index), kCounterOfReport[c])) {
      faults.insert("a value of no version");
    }
    if (version == 2) faults.insert("a value written after the records were read");
    if (!versions[c].emplace(index, version).second) faults.insert("a record printed twice");
  }
  EXPECT_EQ(report, 9u);
  for (const auto& by_index : versions) EXPECT_EQ(by_index.size(), static_cast<std::size_t>(kRecords));
  // Both versions were read, so the case shows something: the rewrite
  // came while korven was reading.
  std::set<int> versions_read;
  for (const auto& [index, version] : versions[0]) versions_read.insert(version);
  EXPECT_EQ(versions_read, (std::set<int>{0, 1}));
  for (std::int32_t i = 0; i < kRecords; ++i) {
    std::set<int> seen;
    for (const auto& by_index : versions) {
      auto found = by_index.find(i);
      if (found != by_index.end()) seen.insert(found->second);
    }
    if (seen.size() > 1) faults.insert("values of one record from different reads");
  }
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

}  // namespace

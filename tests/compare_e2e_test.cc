// korven.exe under wine and the Linux korven of the same sources, on the
// same boards, command lines, TZ values and clock times: the report, the
// usage text, the system-file error, the progress and the exit status are
// the same bytes. Runs only when the program under test is korven.exe.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;
using harness::Result;

// 2026-03-31 23:59:59 UTC: April already in Japan, still March in New York.
constexpr std::int64_t kMonthEnd = 1775001599;

enum class Files { kBoth, kNoUserFile, kNoSystemFile, kShortSystemFile };

struct CompareCase {
  const char* name;
  std::vector<std::string> args;
  const char* tz;  // nullptr: unset
  std::int64_t now;
  Files files;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

board::CounterBlock counts(std::int32_t first, std::int32_t step) {
  board::CounterBlock block;
  for (std::size_t i = 0; i < block.counters.size(); ++i) {
    block.counters[i] = first + step * static_cast<std::int32_t>(i);
  }
  return block;
}

// Users stamped this month, last month and long ago, masked and plain,
// with Japanese handles, one cut inside a double-byte character.
board::Board mixedBoard(std::int64_t now) {
  board::Board b;
  b.system.id_prefix = "KB";
  const char* handles[] = {"シスオペ", "たろう", "Hanako", "表示ソフト", "ＫＥＮ", "山田太郎"};
  for (int i = 0; i < 6; ++i) {
    board::User u;
    u.handle = expected::shiftJis(handles[i]);
    u.masked = i % 2 == 0;
    u.counters_stamp = board::monthStamp(now, i % 3, 10 + i);
    u.total = counts(1000 * (i + 1), 37 * i);
    u.this_month = counts(10 * (6 - i), 3600 * i);
    u.last_month = counts(5 * i, 1800);
    b.users.push_back(u);
  }
  board::User cut;
  cut.handle = std::string(17, 'A') + "\x95\x5C";  // 表 straddles the 18-byte field
  cut.total = counts(7, 7);
  b.users.push_back(cut);
  b.trailing = "half a record";
  return b;
}

class CompareWithLinux : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareWithLinux, SameBytes) {
  KORVEN_SKIP_UNLESS_WINDOWS("compares korven.exe under wine with this korven");
  const CompareCase& c = GetParam();
  // Each program runs in a board of its own, as a missing ID.DAT is created.
  BoardDir windows_dir;
  BoardDir linux_dir;
  for (const BoardDir* dir : {&windows_dir, &linux_dir}) {
    dir->writeBoard(mixedBoard(c.now));
    if (c.files == Files::kNoUserFile) std::remove(dir->file("ID.DAT").c_str());
    if (c.files == Files::kNoSystemFile) std::remove(dir->file("KT.BIN").c_str());
    if (c.files == Files::kShortSystemFile) dir->write("KT.BIN", std::string(2047, 'K'));
  }
  harness::Run run;
  run.args = c.args;
  run.fake_time = "@" + std::to_string(c.now);
  if (c.tz != nullptr) run.env.push_back(std::string("TZ=") + c.tz);
  run.user_file_may_change = true;
  Result windows = windows_dir.run(run);
  // The Linux korven, started as a run of linux_dir would start it.
  Result posix = harness::runNative(linux_dir.arguments(run), linux_dir.environment(run), linux_dir.path());

  EXPECT_TRUE(windows.out == posix.out) << "standard output differs:\n" << windows.out << "\n" << posix.out;
  EXPECT_TRUE(windows.err == posix.err) << "error stream differs:\n" << windows.err << "\n" << posix.err;
  EXPECT_EQ(windows.status, posix.status);
  EXPECT_TRUE(windows_dir.read("ID.DAT") == linux_dir.read("ID.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CompareWithLinux,
    ::testing::Values(
        CompareCase{"Default", {}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"WritesThisMonth", {"w", "-m"}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"AccessTimeThisMonth", {"t", "-m"}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"ChatTimeUpToLastMonth", {"c", "-a"}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"AccessesTotal", {"A", "-T"}, "JST-9", kMonthEnd, Files::kBoth},
        CompareCase{"MailLastMonthNewYork", {"r", "-l"}, "EST5EDT", kMonthEnd, Files::kBoth},
        CompareCase{"UploadsThisMonthNewYork", {"u", "-m"}, "EST5EDT", kMonthEnd, Files::kBoth},
        CompareCase{"MalformedTz", {"d", "-m"}, "JUNK", kMonthEnd, Files::kBoth},
        CompareCase{"EastOfUtc", {"s", "-m"}, "CET-1", kMonthEnd, Files::kBoth},
        CompareCase{"Year2038", {"t", "-t"}, nullptr, 2147483647, Files::kBoth},
        CompareCase{"After2038", {"t", "-m"}, nullptr, 2200000000, Files::kBoth},
        CompareCase{"UsageBadCategory", {"b"}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"UsageNoHyphen", {"w", "m"}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"UsagePeriodAlone", {"-m"}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"UsageHighByte", {"\xE9"}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"ExtraArguments", {"l", "-mx", "third", "fourth"}, nullptr, kMonthEnd, Files::kBoth},
        CompareCase{"NoUserFile", {"w", "-t"}, nullptr, kMonthEnd, Files::kNoUserFile},
        CompareCase{"NoSystemFile", {"w", "-t"}, nullptr, kMonthEnd, Files::kNoSystemFile},
        CompareCase{"ShortSystemFile", {"w", "-t"}, nullptr, kMonthEnd, Files::kShortSystemFile}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

}  // namespace

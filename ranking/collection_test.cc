// The collection: the value of a record for every counter and period,
// read whole or in place, and a whole collection and report run in-process
// over small boards written into a temporary directory.
#include "ranking/collection.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/os_testing.h"
#include "output/report.h"
#include "program/command_line.h"
#include "program/scan.h"
#include "program/texts.h"
#include "support/text_stream.h"
#include "tests/unit_support.h"
#include "userfile/clock_testing.h"
#include "userfile/month_roll.h"
#include "userfile/user_file.h"
#include "tools/board.h"

namespace ranking {
namespace {

using board::UserRecord;

// text (UTF-8) in Shift-JIS; the expected report bytes are written
// readably and turned into the bytes the tool must write.
std::string sjis(const std::string& utf8) {
  bool ok;
  std::string bytes = board::toShiftJis(utf8, &ok);
  EXPECT_TRUE(ok) << utf8;
  return bytes;
}

// The fixed lines of every report, as the tool writes them.
std::string reportHead() {
  return "\r\n" + sjis("  順位            ＩＤ     ハンドル          ") + "\r\n" +
         "  ---- ---------- -------- ------------------\r\n";
}
std::string reportTail(const std::string& total_column) {
  return "  ---- ---------- -------- ------------------\r\n" + sjis("  合計 ") + total_column + "\r\n";
}

// 2026-03-15 12:00 in Japan, and stamps of April (a stamp in the future),
// March, February and January 2026.
constexpr std::int64_t kMarch15Noon = 1773543600;
constexpr std::int32_t kStampApril = 1775790000;
constexpr std::int32_t kStampMarch = 1773543600;
constexpr std::int32_t kStampFebruary = 1771124400;
constexpr std::int32_t kStampJanuary = 1768446000;

constexpr Period kPeriods[] = {Period::kThisMonth, Period::kLastMonth, Period::kAllButThisMonth,
                               Period::kTotal};

// The value of records read in place, for a run on 2026-03-15 in Japan.
class StoredValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    userfile::setClockForTesting([] { return kMarch15Noon; });
    months_ = std::make_unique<userfile::MonthRoll>();
    userfile::setClockForTesting(nullptr);
  }

  std::int32_t value(const UserRecord& record, userfile::Counter counter, Period period) {
    userfile::StoredRecord stored(record.bytes.data(), userfile::kRecordMask);
    return storedValue(stored, counter, period, months_->of(stored.countersStamp()));
  }

 private:
  unit::ScopedTz tz_{"JST-9"};
  std::unique_ptr<userfile::MonthRoll> months_;
};

// A record stamped this month whose counter at position p (1 to 9) is
// 1001 * p in total, 100 * p in this_month and 10 * p + 5 in last_month.
UserRecord distinctRecord() {
  UserRecord record;
  for (std::size_t p = 1; p <= 9; ++p) {
    support::storeInt32(&record.bytes[933 + 4 * (p - 1)], static_cast<std::int32_t>(1001 * p));
    support::storeInt32(&record.bytes[969 + 4 * (p - 1)], static_cast<std::int32_t>(100 * p));
    support::storeInt32(&record.bytes[1017 + 4 * (p - 1)], static_cast<std::int32_t>(10 * p + 5));
  }
  support::storeInt32(&record.bytes[279], kStampMarch);
  return record;
}

TEST_F(StoredValueTest, EveryCounterAndPeriod) {
  struct Case {
    userfile::Counter counter;
    std::int32_t this_month, last_month, total, up_to_last_month;
  };
  // Counter positions: w 1, l 2, u 3, d 4, a 5, t 6, c 7, s 8, r 9.
  const Case cases[] = {
      {userfile::kMessagesWritten, 100, 15, 1001, 901}, {userfile::kLineBoardPosts, 200, 25, 2002, 1802},
      {userfile::kUploads, 300, 35, 3003, 2703},        {userfile::kDownloads, 400, 45, 4004, 3604},
      {userfile::kAccessCount, 500, 55, 5005, 4505},    {userfile::kAccessSeconds, 600, 65, 6006, 5406},
      {userfile::kChatSeconds, 700, 75, 7007, 6307},    {userfile::kMailSent, 800, 85, 8008, 7208},
      {userfile::kMailReceived, 900, 95, 9009, 8109},
  };
  UserRecord record = distinctRecord();
  for (const Case& c : cases) {
    EXPECT_EQ(value(record, c.counter, Period::kThisMonth), c.this_month) << c.counter;
    EXPECT_EQ(value(record, c.counter, Period::kLastMonth), c.last_month) << c.counter;
    EXPECT_EQ(value(record, c.counter, Period::kTotal), c.total) << c.counter;
    EXPECT_EQ(value(record, c.counter, Period::kAllButThisMonth), c.up_to_last_month) << c.counter;
  }
}

TEST_F(StoredValueTest, ThisMonthAboveTotalIsNegative) {
  UserRecord record = distinctRecord();
  support::storeInt32(&record.bytes[933], 5);  // total messages_written
  support::storeInt32(&record.bytes[969], 7);  // this_month messages_written
  EXPECT_EQ(value(record, userfile::kMessagesWritten, Period::kAllButThisMonth), -2);
  EXPECT_EQ(value(record, userfile::kMessagesWritten, Period::kTotal), 5);
}

TEST_F(StoredValueTest, DifferenceWrapsIn32Bits) {
  struct Case {
    std::int32_t total, this_month, want;
  };
  const Case cases[] = {
      {INT32_MIN, 1, INT32_MAX},
      {INT32_MAX, -1, INT32_MIN},
      {-2, INT32_MAX, INT32_MAX},
      {0, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    UserRecord record = distinctRecord();
    support::storeInt32(&record.bytes[933 + 24], c.total);  // chat_seconds
    support::storeInt32(&record.bytes[969 + 24], c.this_month);
    EXPECT_EQ(value(record, userfile::kChatSeconds, Period::kAllButThisMonth), c.want)
        << c.total << " - " << c.this_month;
  }
}

// Random counters, stored masked or not, stamped so that the roll-over
// keeps, moves or clears the monthly blocks: each value is what the rules
// give for the counters as written.
TEST_F(StoredValueTest, MaskedOrNotAndRolledOver) {
  enum class Roll { kKeep, kMove, kClear };
  struct Stamp {
    std::int32_t stamp;
    Roll roll;
  };
  const Stamp stamps[] = {{kStampApril, Roll::kKeep},
                          {kStampMarch, Roll::kKeep},
                          {kStampFebruary, Roll::kMove},
                          {kStampJanuary, Roll::kClear}};
  std::uint32_t state = 99;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 40; ++round) {
    const Stamp& stamp = stamps[round % 4];
    std::uint32_t total[9], this_month[9], last_month[9];
    UserRecord stored;
    for (std::size_t c = 0; c < 9; ++c) {
      total[c] = next();
      this_month[c] = next();
      last_month[c] = next();
      support::storeInt32(&stored.bytes[933 + 4 * c], static_cast<std::int32_t>(total[c]));
      support::storeInt32(&stored.bytes[969 + 4 * c], static_cast<std::int32_t>(this_month[c]));
      support::storeInt32(&stored.bytes[1017 + 4 * c], static_cast<std::int32_t>(last_month[c]));
    }
    support::storeInt32(&stored.bytes[279], stamp.stamp);
    if (round % 2 == 0) {
      // Masked: the first 1024 bytes XORed with the mask, the flag set.
      for (std::size_t i = 0; i < 1024; ++i) stored.bytes[i] ^= userfile::kRecordMask;
      stored.bytes[1078] = 1;
    }
    for (std::size_t c = 0; c < 9; ++c) {
      std::uint32_t month = stamp.roll == Roll::kKeep ? this_month[c] : 0;
      std::uint32_t last = stamp.roll == Roll::kKeep   ? last_month[c]
                           : stamp.roll == Roll::kMove ? this_month[c]
                                                       : 0;
      const std::uint32_t want[] = {month, last, total[c] - month, total[c]};
      for (std::size_t p = 0; p < std::size(kPeriods); ++p) {
        EXPECT_EQ(value(stored, static_cast<userfile::Counter>(c), kPeriods[p]),
                  static_cast<std::int32_t>(want[p]))
            << "round " << round << ", counter " << c << ", period " << p;
      }
    }
  }
}

// 2026-04-10 12:00 in Japan, and a stamp in the month before.
constexpr std::int64_t kNow = 1775790000;
constexpr std::int32_t kMarch15 = 1773543600;

std::int64_t pinnedClock() { return kNow; }

board::User boardUser(const std::string& handle_utf8, bool masked = true) {
  board::User u;
  u.handle = sjis(handle_utf8);
  u.masked = masked;
  u.counters_stamp = static_cast<std::int32_t>(kNow);
  return u;
}

// The collection of the user file at path for counters over period, as a
// ranking makes it: the file opened (created when missing), the room made
// and every record handed over by the run's one scan. Whether every record
// up to the end of the file was collected.
bool collect(const std::string& path, std::span<const userfile::Counter> counters, Period period,
             support::TextStream& err, userfile::MonthRoll& months, HandleStore& store,
             std::span<RankTable> tables) {
  userfile::UserFile user(path, userfile::kRecordMask);
  if (user.open(true) != os::OpenStatus::kOpened) return false;
  Collection collection(counters, period, user.mask(), months, store, tables);
  if (!collection.prepare(user.statedRecords())) return false;
  program::Scanned scanned;
  auto add = [&collection](std::int32_t index, const unsigned char* bytes) {
    return collection.add(index, bytes);
  };
  return program::scanUserFile(user, err, add, &scanned) == program::ScanEnd::kEndOfFile;
}

// A board in a temporary directory, read by collect for one counter and printed by
// printReport as one run of the tool does it.
class RankingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    userfile::setClockForTesting(pinnedClock);
    dir_ = unit::makeTempDir("ranking");
    ASSERT_NE(dir_, "");
  }

  void TearDown() override {
    userfile::setClockForTesting(nullptr);
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }

  void writeBoard(const board::Board& b) {
    std::string error;
    ASSERT_EQ(board::writeBoard(b, dir_, &error), 0) << error;
  }

  // Collects and prints for counter and period, calling between (when
  // given) after the collection and before the report; out and err
  // receive the bytes of the two streams.
  void run(userfile::Counter counter, Period period, const std::function<void()>& between = nullptr) {
    sysfile::SystemRecord system(dir_ + "/korven");
    ASSERT_EQ(system.loadSystemRecord().status, sysfile::LoadStatus::kLoaded);
    program::Choice choice{counter, period};
    HandleStore store;
    RankTable table(store);
    {
      support::TextStream err_stream(os::captureForTesting(&err_), false);
      userfile::MonthRoll months;
      ASSERT_TRUE(collect(system.systemFilePath(userfile::kUserFileName),
                          std::span<const userfile::Counter>(&choice.counter, 1), choice.period, err_stream,
                          months, store, std::span<RankTable>(&table, 1)));
    }
    table.sort();
    entries_ = table.size();
    if (between) between();
    support::TextStream out_stream(os::captureForTesting(&out_), false);
    output::printReport(table, categoryOf(choice.counter).unit == Unit::kSeconds, SIZE_MAX, system,
                        out_stream);
    out_stream.flush();
  }

  std::string dir_;
  std::string out_;
  std::string err_;
  std::size_t entries_ = 0;  // in the table of the last run

 private:
  unit::ScopedTz tz_{"JST-9"};
};

// Values 5, 0 and 9 at indexes 0, 1 and 2.
TEST_F(RankingRun, ThreeUsersByMessagesWritten) {
  board::Board b;
  b.users = {boardUser("たろう"), boardUser("Nobody", false), boardUser("Hanako")};
  b.users[0].total.counters[userfile::kMessagesWritten] = 5;
  b.users[2].total.counters[userfile::kMessagesWritten] = 9;
  b.users[1].total.counters[userfile::kUploads] = 50;  // another counter is not ranked
  writeBoard(b);
  run(userfile::kMessagesWritten, Period::kTotal);
  EXPECT_EQ(err_, "\r#0000\r#0001\r#0002\r#0003");
  EXPECT_EQ(out_, reportHead() + "     1          9 KT000002 Hanako\r\n" + "     2          5 SYSOP    " +
                      sjis("たろう") + "\r\n" + reportTail("        14"));
}

TEST_F(RankingRun, TimeCategoryPrintsDurations) {
  board::Board b;
  b.users = {boardUser("First"), boardUser("Second", false), boardUser("Third")};
  b.users[0].total.counters[userfile::kAccessSeconds] = 754;
  b.users[1].total.counters[userfile::kAccessSeconds] = 100;
  b.users[1].this_month.counters[userfile::kAccessSeconds] = 3761;  // a: -3661
  writeBoard(b);
  run(userfile::kAccessSeconds, Period::kAllButThisMonth);
  // Rank 2 is the zero entry of index 2, which is not printed.
  EXPECT_EQ(out_, reportHead() + "     1   00:12:34 SYSOP    First\r\n" +
                      "     3  -01:01:01 KT000001 Second\r\n" + reportTail(" -00:48:27"));
  EXPECT_EQ(entries_, 3u);
}

TEST_F(RankingRun, MissingUserFileGivesAnEmptyReport) {
  writeBoard(board::Board{});
  std::filesystem::remove(dir_ + "/ID.DAT");
  run(userfile::kMessagesWritten, Period::kLastMonth);
  EXPECT_EQ(err_, "\r#0000");
  EXPECT_EQ(out_, reportHead() + reportTail("         0"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/ID.DAT"));
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/ID.DAT"), 0u);
}

// Equal values keep file order; the partial record at the end is not read.
TEST_F(RankingRun, EqualValuesInFileOrderAndPartialRecordIgnored) {
  board::Board b;
  b.users = {boardUser("A"), boardUser("B", false), boardUser("C"), boardUser("D")};
  for (int i : {1, 2, 3}) b.users[i].total.counters[userfile::kMailSent] = 4;
  b.users[0].total.counters[userfile::kMailSent] = 2;
  b.trailing = std::string(2047, '\x01');
  writeBoard(b);
  run(userfile::kMailSent, Period::kTotal);
  EXPECT_EQ(err_, "\r#0000\r#0001\r#0002\r#0003\r#0004");
  EXPECT_EQ(out_, reportHead() + "     1          4 KT000001 B\r\n" + "     2          4 KT000002 C\r\n" +
                      "     3          4 KT000003 D\r\n" + "     4          2 SYSOP    A\r\n" +
                      reportTail("        14"));
}

// Stamped in March and read in April: this_month's counters are last
// month's now.
TEST_F(RankingRun, LastMonthComesFromTheRollOver) {
  board::Board b;
  b.users = {boardUser("Old"), boardUser("Current")};
  b.users[0].counters_stamp = kMarch15;
  b.users[0].this_month.counters[userfile::kDownloads] = 7;
  b.users[0].last_month.counters[userfile::kDownloads] = 3;
  b.users[1].this_month.counters[userfile::kDownloads] = 2;
  b.users[1].last_month.counters[userfile::kDownloads] = 6;
  writeBoard(b);
  run(userfile::kDownloads, Period::kLastMonth);
  EXPECT_EQ(out_, reportHead() + "     1          7 SYSOP    Old\r\n" +
                      "     2          6 KT000001 Current\r\n" + reportTail("        13"));
}

// Every row comes from the one read of its record: a user file rewritten,
// cut short or removed after the collection changes nothing in the report.
TEST_F(RankingRun, RowsComeFromTheReadThatGaveTheirValues) {
  board::Board before;
  const std::int32_t values[] = {4, 0, 9, 4, 1, 0, 7};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    before.users.push_back(boardUser("U" + std::to_string(i), i % 2 == 0));
    before.users.back().total.counters[userfile::kDownloads] = values[i];
  }
  board::Board after = before;
  for (board::User& u : after.users) {
    u.handle = "changed";
    u.total.counters[userfile::kDownloads] = 100;
  }
  const std::string expected = reportHead() + "     1          9 KT000002 U2\r\n" +
                               "     2          7 KT000006 U6\r\n" + "     3          4 SYSOP    U0\r\n" +
                               "     4          4 KT000003 U3\r\n" + "     5          1 KT000004 U4\r\n" +
                               reportTail("        25");
  struct Change {
    const char* name;
    std::function<void(const std::string& path)> apply;
  };
  const Change changes[] = {
      {"rewritten", [&](const std::string&) { writeBoard(after); }},
      {"cut to one record", [&](const std::string& path) { std::filesystem::resize_file(path, 2048); }},
      {"emptied", [&](const std::string& path) { std::filesystem::resize_file(path, 0); }},
      {"removed", [&](const std::string& path) { std::filesystem::remove(path); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    writeBoard(before);
    out_.clear();
    err_.clear();
    run(userfile::kDownloads, Period::kTotal, [&] { change.apply(dir_ + "/ID.DAT"); });
    EXPECT_EQ(out_, expected);
    EXPECT_EQ(err_, "\r#0000\r#0001\r#0002\r#0003\r#0004\r#0005\r#0006\r#0007");
  }
}

// The nine rankings of one read, whose handles are kept once for them
// all: each table's report has the bytes of the same counter collected
// alone, in the usage text's order, whole or cut by a top N, with handles
// that hold an LF, negative values, durations and tables of no row.
TEST_F(RankingRun, RankingsOfOneReadAreThoseOfEachCounterAlone) {
  board::Board b;
  for (int i = 0; i < 40; ++i) {
    b.users.push_back(boardUser(i % 7 == 3 ? "line\nfeed" + std::to_string(i) : "user" + std::to_string(i)));
    for (std::size_t c = 0; c < userfile::kCounterCount; ++c) {
      // Counter c is nonzero for every (c + 1)-th user, and the last one
      // never: its tables have no row.
      if (c + 1 < userfile::kCounterCount && i % (c + 1) == 0) {
        b.users.back().total.counters[c] = static_cast<std::int32_t>(1000 + 37 * i * (c + 3) % 500);
        b.users.back().this_month.counters[c] = static_cast<std::int32_t>(3700 * (i % 3));
      }
    }
  }
  writeBoard(b);
  sysfile::SystemRecord system(dir_ + "/korven");
  ASSERT_EQ(system.loadSystemRecord().status, sysfile::LoadStatus::kLoaded);
  // The reports of counters collected in one read, each followed by "|".
  auto reportsOf = [&](std::span<const userfile::Counter> counters, Period period, std::size_t most_rows) {
    userfile::MonthRoll months;
    HandleStore store;
    std::vector<RankTable> tables;
    for (std::size_t k = 0; k < counters.size(); ++k) tables.emplace_back(store);
    std::string printed;
    {
      support::TextStream err_stream(os::captureForTesting(&err_), false);
      EXPECT_TRUE(collect(system.systemFilePath(userfile::kUserFileName), counters, period, err_stream,
                          months, store, tables));
    }
    support::TextStream out_stream(os::captureForTesting(&printed), false);
    for (std::size_t k = 0; k < counters.size(); ++k) {
      tables[k].sort();
      output::printReport(tables[k], categoryOf(counters[k]).unit == Unit::kSeconds, most_rows, system,
                          out_stream);
      out_stream.flush();
      printed.append("|");
    }
    return printed;
  };
  for (Period period : kPeriods) {
    for (std::size_t most_rows : {SIZE_MAX, std::size_t{2}}) {
      SCOPED_TRACE(testing::Message() << "period " << static_cast<int>(period) << ", rows " << most_rows);
      std::string alone;
      for (const userfile::Counter& counter : kUsageOrder)
        alone += reportsOf({&counter, 1}, period, most_rows);
      std::string together = reportsOf(kUsageOrder, period, most_rows);
      EXPECT_EQ(together, alone);
      if (period == Period::kThisMonth && most_rows == SIZE_MAX) {
        EXPECT_NE(together.find("line\r\nfeed"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace ranking

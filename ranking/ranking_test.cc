// The ranking: the value of a record for every category and period, the
// ranking order, the growing table, and a whole collection and report run
// in-process over small boards written into a temporary directory.
#include "ranking/ranking.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "os/tooling.h"
#include "ranking/report.h"
#include "support/text_stream.h"
#include "tests/unit_support.h"
#include "tools/board.h"

namespace ranking {
namespace {

using userfile::CounterBlock;
using userfile::UserRecord;

// text (UTF-8) in Shift-JIS; the expected report bytes are written
// readably and turned into the bytes the tool must write.
std::string sjis(const std::string& utf8) {
  bool ok;
  std::string bytes = os::toCodePage932(utf8, &ok);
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

// A record whose counter at position p (1 to 9) is 1001 * p in total,
// 100 * p in this_month and 10 * p + 5 in last_month.
UserRecord distinctRecord() {
  UserRecord record;
  for (std::size_t p = 1; p <= 9; ++p) {
    userfile::storeInt32(&record.bytes[933 + 4 * (p - 1)], static_cast<std::int32_t>(1001 * p));
    userfile::storeInt32(&record.bytes[969 + 4 * (p - 1)], static_cast<std::int32_t>(100 * p));
    userfile::storeInt32(&record.bytes[1017 + 4 * (p - 1)], static_cast<std::int32_t>(10 * p + 5));
  }
  return record;
}

TEST(RankValue, EveryCategoryAndPeriod) {
  struct Case {
    char category;
    std::int32_t this_month, last_month, total, up_to_last_month;
  };
  // Counter positions: w 1, l 2, u 3, d 4, a 5, t 6, c 7, s 8, r 9.
  const Case cases[] = {
      {'w', 100, 15, 1001, 901},  {'l', 200, 25, 2002, 1802}, {'u', 300, 35, 3003, 2703},
      {'d', 400, 45, 4004, 3604}, {'a', 500, 55, 5005, 4505}, {'t', 600, 65, 6006, 5406},
      {'c', 700, 75, 7007, 6307}, {'s', 800, 85, 8008, 7208}, {'r', 900, 95, 9009, 8109},
  };
  UserRecord record = distinctRecord();
  for (const Case& c : cases) {
    EXPECT_EQ(rankValue(record, c.category, 'm'), c.this_month) << c.category;
    EXPECT_EQ(rankValue(record, c.category, 'l'), c.last_month) << c.category;
    EXPECT_EQ(rankValue(record, c.category, 't'), c.total) << c.category;
    EXPECT_EQ(rankValue(record, c.category, 'a'), c.up_to_last_month) << c.category;
  }
}

TEST(RankValue, TimeCategories) {
  for (char c : std::string("wludrsa")) EXPECT_FALSE(isTimeCategory(c)) << c;
  EXPECT_TRUE(isTimeCategory('t'));
  EXPECT_TRUE(isTimeCategory('c'));
}

TEST(RankValue, ThisMonthAboveTotalIsNegative) {
  UserRecord record;
  userfile::storeInt32(&record.bytes[933], 5);  // total messages_written
  userfile::storeInt32(&record.bytes[969], 7);  // this_month messages_written
  EXPECT_EQ(rankValue(record, 'w', 'a'), -2);
  EXPECT_EQ(rankValue(record, 'w', 't'), 5);
}

TEST(RankValue, DifferenceWrapsIn32Bits) {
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
    UserRecord record;
    userfile::storeInt32(&record.bytes[933 + 24], c.total);       // chat_seconds
    userfile::storeInt32(&record.bytes[969 + 24], c.this_month);
    EXPECT_EQ(rankValue(record, 'c', 'a'), c.want) << c.total << " - " << c.this_month;
  }
}

TEST(CompareEntries, LargerValueFirstThenFileOrder) {
  struct Case {
    RankEntry a, b;
    bool a_first;
  };
  const Case cases[] = {
      {{5, 10}, {0, 9}, true},
      {{0, 9}, {5, 10}, false},
      {{0, 5}, {1, 5}, true},
      {{1, 5}, {0, 5}, false},
      {{9, 0}, {1, -1}, true},  // a negative value sorts after zeros
      {{1, -1}, {9, 0}, false},
      {{0, INT32_MIN}, {1, INT32_MAX}, false},
      {{1, INT32_MAX}, {0, INT32_MIN}, true},
      {{3, 4}, {3, 4}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareEntries(c.a, c.b), c.a_first)
        << "{" << c.a.record_index << "," << c.a.value << "} vs {" << c.b.record_index << ","
        << c.b.value << "}";
  }
}

TEST(RankTableTest, GrowsAsEntriesArrive) {
  RankTable table;
  EXPECT_EQ(table.size(), 0u);
  for (std::int32_t i = 0; i < 1000; ++i) ASSERT_EQ(table.append({i, 3 * i}), 0);
  ASSERT_EQ(table.size(), 1000u);
  for (std::int32_t i = 0; i < 1000; ++i) {
    EXPECT_EQ(table[static_cast<std::size_t>(i)].record_index, i);
    EXPECT_EQ(table[static_cast<std::size_t>(i)].value, 3 * i);
  }
}

TEST(RankTableTest, ReserveThenGrowBeyond) {
  RankTable table;
  ASSERT_EQ(table.reserve(3), 0);
  ASSERT_EQ(table.reserve(1), 0);  // never shrinks
  for (std::int32_t i = 0; i < 40; ++i) ASSERT_EQ(table.append({i, -i}), 0);
  ASSERT_EQ(table.size(), 40u);
  EXPECT_EQ(table[39].value, -39);
  EXPECT_EQ(table[2].record_index, 2);
}

TEST(RankTableTest, ImpossibleSizeIsRefusedAndChangesNothing) {
  RankTable table;
  ASSERT_EQ(table.append({7, 70}), 0);
  EXPECT_EQ(table.reserve(SIZE_MAX / sizeof(RankEntry) + 1), -1);
  EXPECT_EQ(table.reserve(SIZE_MAX), -1);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].record_index, 7);
  EXPECT_EQ(table[0].value, 70);
  EXPECT_EQ(table.append({8, 80}), 0);
}

TEST(RankTableTest, SortsIntoRankingOrder) {
  RankTable table;
  const RankEntry entries[] = {{0, 0},         {1, -1}, {2, 5}, {3, 5},
                               {4, INT32_MIN}, {5, INT32_MAX}, {6, 0}};
  for (const RankEntry& e : entries) ASSERT_EQ(table.append(e), 0);
  table.sort();
  const std::int32_t order[] = {5, 2, 3, 0, 6, 1, 4};
  ASSERT_EQ(table.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(table[i].record_index, order[i]) << "position " << i;
}

// Large tables in file order take a radix sort of the values; tables in
// any other order take a comparison sort. Either way the result holds every
// entry once, larger values first and equal values in file order.
TEST(RankTableTest, LargeTablesSortIntoRankingOrder) {
  struct Shape {
    const char* name;
    std::uint32_t value_mask;  // which bits of a random value are kept
    bool shuffled;             // entries appended out of file order
  };
  const Shape shapes[] = {{"few values, many ties", 0x3, false},
                          {"values in the low byte", 0xFF, false},
                          {"values in every byte", 0xFFFFFFFF, false},
                          {"one value only", 0x0, false},
                          {"not in file order", 0xFFFF00FF, true}};
  std::uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::int32_t count = 5000;
    std::vector<std::int32_t> indexes(count);
    for (std::int32_t i = 0; i < count; ++i) indexes[i] = i;
    if (shape.shuffled) {
      for (std::int32_t i = count - 1; i > 0; --i) std::swap(indexes[i], indexes[next() % (i + 1)]);
    }
    RankTable table;
    std::vector<int> seen(count, 0);
    for (std::int32_t i : indexes) {
      std::uint32_t bits = (next() ^ (next() << 16)) & shape.value_mask;
      ASSERT_EQ(table.append({i, static_cast<std::int32_t>(bits)}), 0);
    }
    table.sort();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(count));
    for (std::size_t j = 0; j < table.size(); ++j) {
      ++seen[table[j].record_index];
      if (j == 0) continue;
      const RankEntry& a = table[j - 1];
      const RankEntry& b = table[j];
      ASSERT_TRUE(a.value > b.value || (a.value == b.value && a.record_index < b.record_index))
          << "positions " << j - 1 << " and " << j;
    }
    for (int n : seen) ASSERT_EQ(n, 1);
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

// A board in a temporary directory, read by collectRanking and printed by
// printReport as one run of the tool does it.
class RankingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    userfile::resetModule();
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
    unit::setEnv("TZ", "JST-9");
    userfile::setClockForTesting(pinnedClock);
    dir_ = unit::makeTempDir("ranking");
    ASSERT_NE(dir_, "");
  }

  void TearDown() override {
    userfile::resetModule();
    userfile::setClockForTesting(nullptr);
    if (had_tz_) {
      unit::setEnv("TZ", saved_tz_.c_str());
    } else {
      unit::unsetEnv("TZ");
    }
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }

  void writeBoard(const board::Board& b) {
    std::string error;
    ASSERT_EQ(board::writeBoard(b, dir_, &error), 0) << error;
  }

  // Collects and prints for category and period; out and err receive the
  // bytes of the two streams.
  void run(char category, char period) {
    sysfile::SystemRecord system(dir_ + "/korven");
    ASSERT_EQ(system.loadSystemRecord(), 0);
    userfile::UserFile user;
    Choice choice{category, period};
    RankTable table;
    {
      support::TextStream err_stream(&err_);
      ASSERT_EQ(collectRanking(choice, system, user, err_stream, &table), 0);
    }
    collected_.clear();
    for (std::size_t i = 0; i < table.size(); ++i) collected_.push_back(table[i]);
    support::TextStream out_stream(&out_);
    printReport(table, category, user, out_stream);
    out_stream.flush();
  }

  // Collects for choice through file into *table, the progress dropped.
  void collect(const Choice& choice, userfile::UserFile& file, RankTable* table) {
    sysfile::SystemRecord system(dir_ + "/korven");
    ASSERT_EQ(system.loadSystemRecord(), 0);
    std::string progress;
    support::TextStream err(&progress);
    ASSERT_EQ(collectRanking(choice, system, file, err, table), 0);
  }

  std::string dir_;
  std::string out_;
  std::string err_;
  std::vector<RankEntry> collected_;

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

// Values 5, 0 and 9 at indexes 0, 1 and 2.
TEST_F(RankingRun, ThreeUsersByMessagesWritten) {
  board::Board b;
  b.users = {boardUser("たろう"), boardUser("Nobody", false), boardUser("Hanako")};
  b.users[0].total.counters[userfile::kMessagesWritten] = 5;
  b.users[2].total.counters[userfile::kMessagesWritten] = 9;
  b.users[1].total.counters[userfile::kUploads] = 50;  // another counter is not ranked
  writeBoard(b);
  run('w', 't');
  EXPECT_EQ(err_, "\r#0000\r#0001\r#0002\r#0003");
  EXPECT_EQ(out_, reportHead() +
                      "     1          9 KT000002 Hanako\r\n" +
                      "     2          5 SYSOP    " + sjis("たろう") + "\r\n" +
                      reportTail("        14"));
}

TEST_F(RankingRun, TimeCategoryPrintsDurations) {
  board::Board b;
  b.users = {boardUser("First"), boardUser("Second", false), boardUser("Third")};
  b.users[0].total.counters[userfile::kAccessSeconds] = 754;
  b.users[1].total.counters[userfile::kAccessSeconds] = 100;
  b.users[1].this_month.counters[userfile::kAccessSeconds] = 3761;  // a: -3661
  writeBoard(b);
  run('t', 'a');
  // Rank 2 is the zero entry of index 2, which is not printed.
  EXPECT_EQ(out_, reportHead() +
                      "     1   00:12:34 SYSOP    First\r\n" +
                      "     3  -01:01:01 KT000001 Second\r\n" +
                      reportTail(" -00:48:27"));
  EXPECT_EQ(collected_.size(), 3u);
}

TEST_F(RankingRun, ChatTimeThisMonth) {
  board::Board b;
  b.users = {boardUser("Zero"), boardUser("One"), boardUser("Two")};
  b.users[1].this_month.counters[userfile::kChatSeconds] = 360000;
  b.users[2].this_month.counters[userfile::kChatSeconds] = 59;
  b.users[2].this_month.counters[userfile::kAccessSeconds] = 999999;
  writeBoard(b);
  run('c', 'm');
  EXPECT_EQ(out_, reportHead() +
                      "     1  100:00:00 KT000001 One\r\n" +
                      "     2   00:00:59 KT000002 Two\r\n" +
                      reportTail(" 100:00:59"));
}

TEST_F(RankingRun, MissingUserFileGivesAnEmptyReport) {
  writeBoard(board::Board{});
  std::filesystem::remove(dir_ + "/ID.DAT");
  run('w', 'l');
  EXPECT_EQ(err_, "\r#0000");
  EXPECT_EQ(out_, reportHead() + reportTail("         0"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/ID.DAT"));
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/ID.DAT"), 0u);
}

TEST_F(RankingRun, OnlyZeroValuesGiveAnEmptyTimeReport) {
  board::Board b;
  b.users = {boardUser("A"), boardUser("B")};
  b.users[0].total.counters[userfile::kChatSeconds] = 40;  // not this month
  writeBoard(b);
  run('c', 'm');
  EXPECT_EQ(err_, "\r#0000\r#0001\r#0002");
  EXPECT_EQ(out_, reportHead() + reportTail("  00:00:00"));
  EXPECT_EQ(collected_.size(), 2u);
}

// Equal values keep file order; the partial record at the end is not read.
TEST_F(RankingRun, EqualValuesInFileOrderAndPartialRecordIgnored) {
  board::Board b;
  b.users = {boardUser("A"), boardUser("B", false), boardUser("C"), boardUser("D")};
  for (int i : {1, 2, 3}) b.users[i].total.counters[userfile::kMailSent] = 4;
  b.users[0].total.counters[userfile::kMailSent] = 2;
  b.trailing = std::string(2047, '\x01');
  writeBoard(b);
  run('s', 't');
  EXPECT_EQ(err_, "\r#0000\r#0001\r#0002\r#0003\r#0004");
  EXPECT_EQ(out_, reportHead() +
                      "     1          4 KT000001 B\r\n" +
                      "     2          4 KT000002 C\r\n" +
                      "     3          4 KT000003 D\r\n" +
                      "     4          2 SYSOP    A\r\n" +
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
  run('d', 'l');
  EXPECT_EQ(out_, reportHead() +
                      "     1          7 SYSOP    Old\r\n" +
                      "     2          6 KT000001 Current\r\n" +
                      reportTail("        13"));
}

// An LF inside a handle leaves as CR LF like every other; a handle of 19
// bytes has no NUL and is printed whole.
TEST_F(RankingRun, HandlesAsStored) {
  board::Board b;
  b.users = {boardUser("a\nb"), boardUser("ABCDEFGHIJKLMNOPQRSTUVWXYZ")};
  b.users[0].total.counters[userfile::kAccessCount] = 1;
  b.users[1].total.counters[userfile::kAccessCount] = 2;
  writeBoard(b);
  run('a', 't');
  EXPECT_EQ(out_, reportHead() +
                      "     1          2 KT000001 ABCDEFGHIJKLMNOPQRS\r\n" +
                      "     2          1 SYSOP    a\r\nb\r\n" +
                      reportTail("         3"));
}

// A re-read that fails shows the empty record's ID and no handle, with the
// value of the table.
TEST_F(RankingRun, ReReadThatFails) {
  board::Board b;
  b.users = {boardUser("Only")};
  b.users[0].total.counters[userfile::kUploads] = 2;
  writeBoard(b);
  userfile::UserFile file;
  RankTable table;
  collect(Choice{'u', 't'}, file, &table);
  RankTable shown;
  ASSERT_EQ(shown.append({7, 3}), 0);  // no record 7 in the file
  ASSERT_EQ(shown.append({0, 2}), 0);
  support::TextStream out(&out_);
  printReport(shown, 'u', file, out);
  out.flush();
  EXPECT_EQ(out_, reportHead() +
                      "     1          3 -------- \r\n" +
                      "     2          2 SYSOP    Only\r\n" +
                      reportTail("         5"));
}

// Rows are read again in batches in file order but printed in rank order;
// every batch size gives the same report, failed re-reads included.
TEST_F(RankingRun, BatchesOfAnySizeGiveTheSameReport) {
  board::Board b;
  const std::int32_t values[] = {4, 0, 9, 4, 1, 0, 7};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    b.users.push_back(boardUser(std::string("U").append(std::to_string(i)), i % 2 == 0));
    b.users.back().total.counters[userfile::kDownloads] = values[i];
  }
  writeBoard(b);
  userfile::UserFile file;
  RankTable table;
  collect(Choice{'d', 't'}, file, &table);
  // Two more entries whose records are not in the file.
  RankTable shown;
  for (std::size_t i = 0; i < table.size(); ++i) ASSERT_EQ(shown.append(table[i]), 0);
  ASSERT_EQ(shown.append({40, -2}), 0);
  ASSERT_EQ(shown.append({9, -3}), 0);
  const std::string expected = reportHead() +
                               "     1          9 KT000002 U2\r\n" +
                               "     2          7 KT000006 U6\r\n" +
                               "     3          4 SYSOP    U0\r\n" +
                               "     4          4 KT000003 U3\r\n" +
                               "     5          1 KT000004 U4\r\n" +
                               "     8         -2 -------- \r\n" +
                               "     9         -3 -------- \r\n" +
                               reportTail("        20");
  for (std::size_t batch : {1, 2, 3, 4, 100}) {
    SCOPED_TRACE(testing::Message() << "batches of " << batch);
    std::string out;
    support::TextStream stream(&out);
    printReport(shown, 'd', file, stream, batch);
    stream.flush();
    EXPECT_EQ(out, expected);
  }
}

// The ID settings come from KT.BIN.
TEST_F(RankingRun, IdsFromTheSystemFile) {
  board::Board b;
  b.system.record0_id = "ROOT";
  b.system.id_prefix = "ABCDEF";
  b.users = {boardUser("r"), boardUser("x"), boardUser("y")};
  for (auto& u : b.users) u.total.counters[userfile::kMailReceived] = 1;
  writeBoard(b);
  run('r', 't');
  EXPECT_EQ(out_, reportHead() +
                      "     1          1 ROOT     r\r\n" +
                      "     2          1 ABCDEF01 x\r\n" +
                      "     3          1 ABCDEF02 y\r\n" +
                      reportTail("         3"));
}

}  // namespace
}  // namespace ranking

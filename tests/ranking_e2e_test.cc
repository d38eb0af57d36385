// The ranking report as a user gets it: every category and period on a
// small board, masked records, ties, negative values, the user IDs and
// handles as printed, a missing or short user file, a report that cannot
// be written, and user files of tens of thousands of records.
#include <gtest/gtest.h>

#include <cerrno>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tools/user_record.h"

namespace {

using harness::BoardDir;
using harness::progress;
using harness::report;
using harness::row;

using expected::duration;
using fixtures::userWith;

// Every run sees this moment as now: 21:00 on 15 March 2026 in Japan, the
// zone of a run without TZ. The boards' stamps lie earlier in March
// (fixtures::kThisMonthStamp, which userWith gives every user).
constexpr std::int64_t kNow = fixtures::kPinnedNow;

// A run with the clock pinned to kNow.
harness::Run pinned(std::vector<std::string> args) {
  harness::Run run;
  run.args = std::move(args);
  run.fake_time = "@" + std::to_string(kNow);
  return run;
}

// A counter block with value at one counter position (0 to 8).
board::CounterBlock only(int position, std::int32_t value) {
  board::CounterBlock block;
  block.counters[static_cast<std::size_t>(position)] = value;
  return block;
}

std::string idOf(int index) {
  if (index == 0) return "SYSOP";
  char text[16];
  std::snprintf(text, sizeof text, "KT%06d", index);
  return text;
}

// ---------------------------------------------------------------------------
// Every category and period, with and without masking.

// The counter position each category ranks, and whether it is a time.
struct Category {
  char letter;
  int position;
  bool time;
};

const Category kCategories[] = {{'w', 0, false}, {'l', 1, false}, {'u', 2, false},
                                {'d', 3, false}, {'a', 4, false}, {'t', 5, true},
                                {'c', 6, true},  {'s', 7, false}, {'r', 8, false}};

// Counter position p of a block holds base + p; a base of 0 leaves the
// block all zero.
struct Sample {
  const char* handle;
  std::int32_t this_month, last_month, total;
};

const Sample kSamples[] = {
    {"Sysop", 0, 1000, 5000},   // index 0
    {"Alpha", 100, 0, 9000},    // index 1
    {"Beta", 300, 500, 300},    // index 2: all of its total is this month's
    {"Gamma", 200, 2000, 7000}  // index 3
};

board::CounterBlock rising(std::int32_t base) {
  board::CounterBlock block;
  if (base == 0) return block;
  for (std::size_t p = 0; p < block.counters.size(); ++p) {
    block.counters[p] = base + static_cast<std::int32_t>(p);
  }
  return block;
}

// A printed row: the record and its value, base alone or base + position.
struct Ranked {
  int index;
  std::int32_t base;
  bool plus_position;
};

// The rows of each period, in rank order, worked out from kSamples.
std::vector<Ranked> rankedFor(char period) {
  switch (period) {
    case 'm': return {{2, 300, true}, {3, 200, true}, {1, 100, true}};
    case 'l': return {{3, 2000, true}, {0, 1000, true}, {2, 500, true}};
    case 't': return {{1, 9000, true}, {3, 7000, true}, {0, 5000, true}, {2, 300, true}};
    default: return {{1, 8900, false}, {3, 6800, false}, {0, 5000, true}};  // a
  }
}

void PrintTo(const Category& c, std::ostream* os) { *os << c.letter; }

enum class Masking { kNone, kAll, kAlternate };

using GridCase = std::tuple<Category, char, Masking>;

class EveryCategoryAndPeriod : public ::testing::TestWithParam<GridCase> {};

TEST_P(EveryCategoryAndPeriod, PrintsTheRankedCounter) {
  auto [category, period, masking] = GetParam();
  board::Board b;
  for (std::size_t i = 0; i < std::size(kSamples); ++i) {
    const Sample& s = kSamples[i];
    board::User u = userWith(
        s.handle,
        {.total = rising(s.total), .this_month = rising(s.this_month), .last_month = rising(s.last_month)});
    u.masked = masking == Masking::kAll || (masking == Masking::kAlternate && i % 2 == 0);
    b.users.push_back(u);
  }
  BoardDir dir;
  dir.writeBoard(b);

  std::vector<std::string> rows;
  std::int64_t total = 0;
  int rank = 0;
  for (const Ranked& r : rankedFor(period)) {
    std::int32_t value = r.base + (r.plus_position ? category.position : 0);
    total += value;
    std::string text = category.time ? duration(value) : std::to_string(value);
    rows.push_back(row(++rank, text, idOf(r.index), kSamples[r.index].handle));
  }
  std::string total_text = category.time ? duration(total) : std::to_string(total);

  harness::Result r = dir.run(pinned({std::string(1, category.letter), std::string("-") + period}));
  EXPECT_EQ(r.out, report(rows, total_text));
  EXPECT_EQ(r.err, progress(4));
  EXPECT_EQ(r.status, 0);
}

std::string gridName(const ::testing::TestParamInfo<GridCase>& info) {
  static const char* const kMaskNames[] = {"plain", "masked", "mixed"};
  return std::string(1, std::get<0>(info.param).letter) + "_" + std::get<1>(info.param) + "_" +
         kMaskNames[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Grid, EveryCategoryAndPeriod,
    ::testing::Combine(::testing::ValuesIn(kCategories), ::testing::Values('m', 'l', 'a', 't'),
                       ::testing::Values(Masking::kNone, Masking::kAll, Masking::kAlternate)),
    gridName);

// A record laid out byte by byte at the host's offsets and masked by hand,
// independent of the board writer: record_number at 0, the handle at 4,
// counters_stamp at 279, the blocks total, this_month and last_month at
// 933, 969 and 1017, scramble_flag at 1078; bytes 0 to 1023 masked.
class HandBuiltRecord : public ::testing::TestWithParam<bool> {};

void put32(std::string* record, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*record)[offset + i] = static_cast<char>(value >> (8 * i));
}

TEST_P(HandBuiltRecord, IsReadAtItsOffsets) {
  bool masked = GetParam();
  std::string records;
  for (std::int32_t index = 0; index < 2; ++index) {
    std::string record(2048, '\0');
    put32(&record, 0, static_cast<std::uint32_t>(index));
    if (index == 1) {
      record.replace(4, 6, "Hand-1");
      put32(&record, 279, static_cast<std::uint32_t>(fixtures::kThisMonthStamp));
      put32(&record, 933 + 0, 0x7F000001);   // total, messages_written
      put32(&record, 933 + 32, 0x00ABCDEF);  // total, mail_received
      put32(&record, 969 + 0, 0x00000102);   // this_month, messages_written
      put32(&record, 969 + 20, 0x00001000);  // this_month, access_seconds
      put32(&record, 1017 + 0, 0x11223344);  // last_month, 1017 to 1020: masked
      put32(&record, 1017 + 4, 0x55667788);  // 1021 to 1023 masked, 1024 not
      put32(&record, 1017 + 8, 0x01020304);  // 1025 to 1028: never masked
    }
    if (masked) {
      for (std::size_t i = 0; i < 1024; ++i) {
        record[i] = static_cast<char>(record[i] ^ userfile::kRecordMask);
      }
      record[1078] = 1;
    }
    records += record;
  }
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile(board::SystemSettings{}));
  dir.write("ID.DAT", records);

  struct {
    const char* category;
    const char* period;
    const char* value;
  } const cases[] = {
      {"w", "-t", "2130706433"}, {"r", "-t", "11259375"},  {"w", "-m", "258"},        {"t", "-m", "01:08:16"},
      {"w", "-a", "2130706175"}, {"w", "-l", "287454020"}, {"l", "-l", "1432778632"}, {"u", "-l", "16909060"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " " + c.period);
    harness::Result r = dir.run(pinned({c.category, c.period}));
    EXPECT_EQ(r.out, report({row(1, c.value, "KT000001", "Hand-1")}, c.value));
    EXPECT_EQ(r.err, progress(2));
    EXPECT_EQ(r.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Layout, HandBuiltRecord, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "masked" : "plain");
                         });

// ---------------------------------------------------------------------------
// Order, ranks and totals.

// Equal values keep file order; each takes its own rank. The record_number
// fields run backwards to show that the position in the file decides.
TEST(RankingOrder, EqualValuesRankInFileOrder) {
  board::Board b;
  const char* handles[] = {"Zed", "Yuki", "Xavier", "Walt", "Vic", "Uma"};
  const std::int32_t values[] = {4, 4, 9, 4, 0, 4};
  for (int i = 0; i < 6; ++i) {
    board::User u = userWith(handles[i], {.this_month = only(0, values[i])});
    u.record_number = 100 - i;
    b.users.push_back(u);
  }
  BoardDir dir;
  dir.writeBoard(b);
  harness::Result r = dir.run(pinned({"w", "-m"}));
  EXPECT_EQ(r.out, report({row(1, "9", "KT000002", "Xavier"), row(2, "4", "SYSOP", "Zed"),
                           row(3, "4", "KT000001", "Yuki"), row(4, "4", "KT000003", "Walt"),
                           row(5, "4", "KT000005", "Uma")},
                          "25"));
  EXPECT_EQ(r.err, progress(6));
  EXPECT_EQ(r.status, 0);
}

// Period a of a record whose month exceeds its total is negative: it
// ranks after every zero, whose positions still count.
struct NegativeCase {
  const char* name;
  char category;
  int position;
  std::vector<std::string> values;  // the three printed values
  std::string total;
};

void PrintTo(const NegativeCase& c, std::ostream* os) { *os << c.name; }

class NegativeValues : public ::testing::TestWithParam<NegativeCase> {};

TEST_P(NegativeValues, RankAfterTheZeros) {
  const NegativeCase& c = GetParam();
  const std::int32_t totals[] = {0, 3725, 3, 0, 2, 1};
  const std::int32_t months[] = {0, 0, 3, 61, 2, 8};
  board::Board b;
  for (int i = 0; i < 6; ++i) {
    b.users.push_back(userWith("U" + std::to_string(i), {.total = only(c.position, totals[i]),
                                                         .this_month = only(c.position, months[i])}));
  }
  BoardDir dir;
  dir.writeBoard(b);
  harness::Result r = dir.run(pinned({std::string(1, c.category), "-a"}));
  // Values 0, 3725, 0, -61, 0, -7: the zeros of 0, 2 and 4 take ranks 2 to 4.
  EXPECT_EQ(r.out, report({row(1, c.values[0], "KT000001", "U1"), row(5, c.values[1], "KT000005", "U5"),
                           row(6, c.values[2], "KT000003", "U3")},
                          c.total));
  EXPECT_EQ(r.err, progress(6));
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    PeriodA, NegativeValues,
    ::testing::Values(NegativeCase{"Count", 'w', 0, {"3725", "-7", "-61"}, "3657"},
                      NegativeCase{"Time", 't', 5, {"01:02:05", "-00:00:07", "-00:01:01"}, "01:00:57"}),
    [](const ::testing::TestParamInfo<NegativeCase>& info) { return info.param.name; });

// Totals around the first of eleven digits, which no longer fits the value
// column: the column widens to take them all.
struct WideTotalCase {
  const char* name;
  std::int32_t values[5];
  const char* texts[5];
  const char* total;
  int first_rank;  // 2 when the sysop's zero ranks above the values
};

void PrintTo(const WideTotalCase& c, std::ostream* os) { *os << c.name; }

class WideTotal : public ::testing::TestWithParam<WideTotalCase> {};

TEST_P(WideTotal, ShowsEveryDigit) {
  const WideTotalCase& c = GetParam();
  board::Board b;
  b.users = {userWith("Sysop")};
  for (int i = 0; i < 5; ++i)
    b.users.push_back(userWith("W" + std::to_string(i + 1), {.total = only(0, c.values[i])}));
  BoardDir dir;
  dir.writeBoard(b);
  harness::Result r = dir.run(pinned({"w", "-t"}));
  std::vector<std::string> rows;
  for (int i = 0; i < 5; ++i)
    rows.push_back(row(c.first_rank + i, c.texts[i], idOf(i + 1), "W" + std::to_string(i + 1)));
  EXPECT_EQ(r.out, report(rows, c.total));
  EXPECT_EQ(r.err, progress(6));
  EXPECT_EQ(r.status, 0);
}

constexpr std::int32_t kTwoBillion = 2000000000;

INSTANTIATE_TEST_SUITE_P(
    Total, WideTotal,
    ::testing::Values(WideTotalCase{"TenDigits",
                                    {kTwoBillion, kTwoBillion, kTwoBillion, kTwoBillion, kTwoBillion - 1},
                                    {"2000000000", "2000000000", "2000000000", "2000000000", "1999999999"},
                                    "9999999999",
                                    1},
                      WideTotalCase{"TenBillion",
                                    {kTwoBillion, kTwoBillion, kTwoBillion, kTwoBillion, kTwoBillion},
                                    {"2000000000", "2000000000", "2000000000", "2000000000", "2000000000"},
                                    "10000000000",
                                    1},
                      WideTotalCase{"TenBillionAndOne",
                                    {kTwoBillion + 1, kTwoBillion, kTwoBillion, kTwoBillion, kTwoBillion},
                                    {"2000000001", "2000000000", "2000000000", "2000000000", "2000000000"},
                                    "10000000001",
                                    1},
                      WideTotalCase{
                          "MinusTenBillion",
                          {-kTwoBillion, -kTwoBillion, -kTwoBillion, -kTwoBillion, -kTwoBillion},
                          {"-2000000000", "-2000000000", "-2000000000", "-2000000000", "-2000000000"},
                          "-10000000000",
                          2}),
    [](const ::testing::TestParamInfo<WideTotalCase>& info) { return info.param.name; });

// Values at the ends of the 32-bit range: the total does not wrap, a
// duration shows all its hours and the most negative count keeps its sign.
TEST(RankingExtremes, CountTotalDoesNotWrap) {
  board::Board b;
  b.users = {userWith("Zero"), userWith("Max1", {.total = only(0, INT32_MAX)}),
             userWith("Max2", {.total = only(0, INT32_MAX)}), userWith("MinusOne", {.total = only(0, -1)})};
  BoardDir dir;
  dir.writeBoard(b);
  harness::Result r = dir.run(pinned({"w", "-t"}));
  EXPECT_EQ(r.out, report({row(1, "2147483647", "KT000001", "Max1"), row(2, "2147483647", "KT000002", "Max2"),
                           row(4, "-1", "KT000003", "MinusOne")},
                          "4294967293"));
  EXPECT_EQ(r.err, progress(4));
  EXPECT_EQ(r.status, 0);
}

TEST(RankingExtremes, LongDurations) {
  board::Board b;
  b.users = {userWith("Zero"), userWith("Max", {.total = only(6, INT32_MAX)}),
             userWith("Min", {.total = only(6, INT32_MIN)}), userWith("Hundred", {.total = only(6, 360000)})};
  BoardDir dir;
  dir.writeBoard(b);
  harness::Result r = dir.run(pinned({"c", "-t"}));
  // 2147483647 s = 596523 h 14 min 7 s; the total is 2147483647 + 360000 - 2147483648.
  EXPECT_EQ(r.out,
            report({row(1, "596523:14:07", "KT000001", "Max"), row(2, "100:00:00", "KT000003", "Hundred"),
                    row(4, "-596523:14:08", "KT000002", "Min")},
                   "99:59:59"));
  EXPECT_EQ(r.err, progress(4));
  EXPECT_EQ(r.status, 0);
}

// The value of one record is the 32-bit difference, which wraps.
TEST(RankingExtremes, DifferenceWrapsInThirtyTwoBits) {
  board::Board b;
  b.users = {userWith("Zero"), userWith("Up", {.total = only(0, INT32_MIN), .this_month = only(0, 1)}),
             userWith("Down", {.total = only(0, INT32_MAX), .this_month = only(0, -1)})};
  BoardDir dir;
  dir.writeBoard(b);
  harness::Result r = dir.run(pinned({"w", "-a"}));
  EXPECT_EQ(r.out, report({row(1, "2147483647", "KT000001", "Up"), row(3, "-2147483648", "KT000002", "Down")},
                          "-1"));
  EXPECT_EQ(r.err, progress(3));
  EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------------------
// The user file's length.

// Bytes after the last whole record are not a record, even when they hold
// most of one.
class PartialTrailingRecord : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PartialTrailingRecord, IsNotCounted) {
  board::Board b;
  b.users = {userWith("A", {.this_month = only(0, 2)}), userWith("B", {.this_month = only(0, 5)})};
  board::User big = userWith("Cut", {.this_month = only(0, 99)});
  big.masked = false;
  b.trailing = board::encodeUserRecord(big, 2).substr(0, GetParam());
  BoardDir dir;
  dir.writeBoard(b);
  harness::Result r = dir.run(pinned({"w", "-m"}));
  EXPECT_EQ(r.out, report({row(1, "5", "KT000001", "B"), row(2, "2", "SYSOP", "A")}, "7"));
  EXPECT_EQ(r.err, progress(2));
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Bytes, PartialTrailingRecord, ::testing::Values(1, 1024, 2047),
                         ::testing::PrintToStringParamName());

// A user file with no whole record gives an empty report; a missing one is
// created empty, and nothing else appears in the board directory.
struct NoRecordCase {
  const char* name;
  bool exists;
  std::size_t size;
};

void PrintTo(const NoRecordCase& c, std::ostream* os) { *os << c.name; }

class NoWholeRecord : public ::testing::TestWithParam<std::tuple<NoRecordCase, char>> {};

TEST_P(NoWholeRecord, GivesAnEmptyReport) {
  auto [c, category] = GetParam();
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile(board::SystemSettings{}));
  std::string bytes =
      board::encodeUserRecord(
          userWith("Hidden", {.total = only(0, 9), .this_month = only(0, 9), .last_month = only(0, 9)}), 0)
          .substr(0, c.size);
  if (c.exists) dir.write("ID.DAT", bytes);
  harness::Result r = dir.run(pinned({std::string(1, category)}));
  EXPECT_EQ(r.out, report({}, category == 't' ? "00:00:00" : "0"));
  EXPECT_EQ(r.err, progress(0));
  EXPECT_EQ(r.status, 0);
  bool exists;
  EXPECT_EQ(dir.read("ID.DAT", &exists), bytes);
  EXPECT_TRUE(exists);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
}

INSTANTIATE_TEST_SUITE_P(UserFile, NoWholeRecord,
                         ::testing::Combine(::testing::Values(NoRecordCase{"Missing", false, 0},
                                                              NoRecordCase{"Empty", true, 0},
                                                              NoRecordCase{"OneByte", true, 1},
                                                              NoRecordCase{"ShortRecord", true, 2047}),
                                            ::testing::Values('w', 't')),
                         [](const ::testing::TestParamInfo<std::tuple<NoRecordCase, char>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// ---------------------------------------------------------------------------
// User IDs as the report prints them.

struct IdCase {
  const char* name;
  std::string record0_id;
  std::string id_prefix;
  std::vector<std::string> ids;  // of records 0, 1, 12 and 123, as UTF-8
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class UserIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(UserIds, FollowTheSystemSettings) {
  const IdCase& c = GetParam();
  board::Board b;
  b.system.record0_id = c.record0_id;
  b.system.id_prefix = c.id_prefix;
  for (int i = 0; i <= 123; ++i) {
    std::int32_t value = i == 0 ? 4 : i == 1 ? 3 : i == 12 ? 2 : i == 123 ? 1 : 0;
    board::User u = userWith(std::string("H").append(std::to_string(i)), {.this_month = only(0, value)});
    u.record_number = 7;  // the ID comes from the position, not from this
    b.users.push_back(u);
  }
  BoardDir dir;
  dir.writeBoard(b);
  harness::Result r = dir.run(pinned({"w", "-m"}));
  EXPECT_EQ(r.out, report({row(1, "4", c.ids[0], "H0"), row(2, "3", c.ids[1], "H1"),
                           row(3, "2", c.ids[2], "H12"), row(4, "1", c.ids[3], "H123")},
                          "10"));
  EXPECT_EQ(r.err, progress(124));
  EXPECT_EQ(r.status, 0);
}

using expected::shiftJis;

INSTANTIATE_TEST_SUITE_P(
    Settings, UserIds,
    ::testing::Values(
        IdCase{"TwoLetterPrefix", "SYSOP", "KT", {"SYSOP", "KT000001", "KT000012", "KT000123"}},
        IdCase{"EmptyPrefix", "SYSOP", "", {"SYSOP", "00000001", "00000012", "00000123"}},
        IdCase{"SixLetterPrefix", "SYSOP", "ABCDEF", {"SYSOP", "ABCDEF01", "ABCDEF12", "ABCDEF12"}},
        IdCase{"SevenLetterPrefix", "SYSOP", "ABCDEFG", {"SYSOP", "ABCDEFG1", "ABCDEFG1", "ABCDEFG1"}},
        IdCase{"EightLetterPrefix", "SYSOP", "ABCDEFGH", {"SYSOP", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH"}},
        IdCase{"NineBytesWithoutNul",
               "ROOTADMIN",
               "ABCDEFGHI",
               {"ROOTADMI", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH"}},
        IdCase{"EightLetterRecord0", "OPERATOR", "KT", {"OPERATOR", "KT000001", "KT000012", "KT000123"}},
        IdCase{"EmptyRecord0", "", "KT", {"", "KT000001", "KT000012", "KT000123"}},
        IdCase{"BlankInRecord0", "A B", "KT", {"A B", "KT000001", "KT000012", "KT000123"}},
        IdCase{"PercentSigns", "%d%%%s", "%s%n", {"%d%%%s", "%s%n0001", "%s%n0012", "%s%n0123"}},
        IdCase{"PercentSignsOnly", "%n%n%n%n", "%s%s%s%n", {"%n%n%n%n", "%s%s%s%n", "%s%s%s%n", "%s%s%s%n"}},
        IdCase{"ShiftJisPrefix",
               shiftJis("掲示板長"),
               shiftJis("掲示"),
               {"掲示板長", "掲示0001", "掲示0012", "掲示0123"}},
        IdCase{"LineFeedInPrefix", "SYSOP", "K\nT", {"SYSOP", "K\nT00001", "K\nT00012", "K\nT00123"}}),
    [](const ::testing::TestParamInfo<IdCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Handles as the report prints them.

struct HandleCase {
  const char* name;
  std::string stored;   // the handle field's bytes as written
  std::string printed;  // what the row shows, as UTF-8
};

// The record of index 1 with the pass-word field behind the handle filled,
// masked when masked is set.
std::string recordWithPassword(const std::string& handle, bool masked) {
  board::User u = userWith(handle, {.this_month = only(0, 6)});
  u.masked = false;
  std::string bytes = board::encodeUserRecord(u, 1);
  bytes.replace(23, 19, "PASSWORDPASSWORDPAS");
  if (masked) {
    for (std::size_t i = 0; i < userfile::kMaskedSize; ++i) {
      bytes[i] = static_cast<char>(bytes[i] ^ userfile::kRecordMask);
    }
    bytes[userfile::kScrambleFlagOffset] = 1;
  }
  return bytes;
}

void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }

class Handles : public ::testing::TestWithParam<std::tuple<HandleCase, bool>> {};

TEST_P(Handles, ArePrintedAsStored) {
  auto [c, masked] = GetParam();
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile(board::SystemSettings{}));
  dir.write("ID.DAT", board::encodeUserRecord(userWith("Sysop"), 0) + recordWithPassword(c.stored, masked));
  harness::Result r = dir.run(pinned({"w", "-m"}));
  EXPECT_EQ(r.out, report({row(1, "6", "KT000001", c.printed)}, "6"));
  EXPECT_EQ(r.err, progress(2));
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Field, Handles,
    ::testing::Combine(
        ::testing::Values(HandleCase{"Plain", "Taro", "Taro"}, HandleCase{"Empty", "", ""},
                          HandleCase{"EighteenBytes", "ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR"},
                          HandleCase{"NineteenBytesNoNul", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
                          HandleCase{"BytesAfterNul", std::string("Bob\0junk", 8), "Bob"},
                          HandleCase{"LineFeed", "AB\nCD", "AB\nCD"},
                          HandleCase{"CarriageReturn", "AB\rCD", "AB\rCD"},
                          HandleCase{"PercentSigns", "%s%n%d", "%s%n%d"},
                          HandleCase{"ShiftJis", shiftJis("山田太郎"), "山田太郎"},
                          HandleCase{"HalfWidthKana", shiftJis("ﾀﾛｳ"), "ﾀﾛｳ"},
                          HandleCase{"BackslashTrailByte", shiftJis("表示ソフト"), "表示ソフト"}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<HandleCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_masked" : "_plain");
    });

// ---------------------------------------------------------------------------
// A report that cannot be written.

// Standard output on a full device: the run fails with one line on the
// error stream after the progress, for a report that fits any buffer and
// for one that does not.
class FullDevice : public ::testing::TestWithParam<int> {};

TEST_P(FullDevice, FailsWithOneLineOnTheErrorStream) {
  int ranked = GetParam();
  board::Board b;
  for (int i = 0; i < ranked; ++i) {
    b.users.push_back(userWith("User" + std::to_string(i), {.this_month = only(0, i + 1)}));
  }
  BoardDir dir;
  dir.writeBoard(b);
  harness::Run run = pinned({"w", "-m"});
  run.streams.stdout_path = "/dev/full";
  harness::Result r = dir.run(run);
  EXPECT_EQ(r.status, 1);
  // The message starts a line of its own after the progress indicator.
  EXPECT_TRUE(harness::isOutputError(r.err, progress(ranked), ENOSPC)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Report, FullDevice, ::testing::Values(1, 3000), ::testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Large user files. All records but a few are zero bytes (a sparse file):
// unmasked, stamped 1970, all counters zero, so their value is 0.

class LargeUserFile : public ::testing::Test {
 protected:
  // Writes KT.BIN with prefix and an ID.DAT of count zero records with the
  // given records in their places.
  void writeFiles(const std::string& prefix, std::int64_t count,
                  const std::vector<std::pair<std::int32_t, board::User>>& records) {
    board::SystemSettings settings;
    settings.id_prefix = prefix;
    dir_.write("KT.BIN", board::encodeSystemFile(settings));
    int file = open(dir_.file("ID.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, static_cast<off_t>(count * 2048)), 0);
    for (const auto& [index, u] : records) {
      std::string bytes = board::encodeUserRecord(u, index);
      ASSERT_EQ(pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(index) * 2048),
                static_cast<ssize_t>(bytes.size()));
    }
    ASSERT_EQ(close(file), 0);
  }

  BoardDir dir_;
};

// Past 8190 records, where a table sized in 16 bits would end.
TEST_F(LargeUserFile, MoreThan8190Records) {
  writeFiles("KT", 8193,
             {{1, userWith("One", {.this_month = only(0, 3)})},
              {8190, userWith("Edge", {.this_month = only(0, 7)})},
              {8191, userWith("Past", {.this_month = only(0, 7)})},
              {8192, userWith("Last", {.this_month = only(0, 9)})}});
  harness::Result r = dir_.run(pinned({"w", "-m"}));
  EXPECT_EQ(r.out, report({row(1, "9", "KT008192", "Last"), row(2, "7", "KT008190", "Edge"),
                           row(3, "7", "KT008191", "Past"), row(4, "3", "KT000001", "One")},
                          "26"));
  EXPECT_EQ(r.err, progress(8193));
  EXPECT_EQ(r.status, 0);
}

// Records beyond 2 GiB into the file. Record 1048576 starts at byte 2^31;
// the low 16 bits of its index are 0, so its ID is KT000000. The file is
// too large to compare whole, so the run checks its size and the records
// written.
TEST_F(LargeUserFile, RecordsPastTwoGibibytes) {
  constexpr std::int64_t kCount = 1048578;
  const std::vector<std::pair<std::int32_t, board::User>> records = {
      {1, userWith("One", {.this_month = only(0, 2)})},
      {1048576, userWith("Far", {.this_month = only(0, 5)})},
      {1048577, userWith("Farther", {.this_month = only(0, 3)})}};
  writeFiles("KT", kCount, records);
  struct stat info;
  ASSERT_EQ(stat(dir_.file("ID.DAT").c_str(), &info), 0);
  if (info.st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "no sparse files in " << dir_.root();

  std::vector<std::string> env = {harness::ownPath()};
  for (std::string& e : harness::fakeTimeEnvironment("@" + std::to_string(kNow))) env.push_back(e);
  harness::Result r =
      harness::runProgram(dir_.file("korven"), {dir_.file("korven"), "w", "-m"}, env, dir_.path());
  EXPECT_EQ(r.out, report({row(1, "5", "KT000000", "Far"), row(2, "3", "KT000001", "Farther"),
                           row(3, "2", "KT000001", "One")},
                          "10"));
  EXPECT_TRUE(r.err == progress(static_cast<int>(kCount))) << "progress differs";
  EXPECT_EQ(r.status, 0);

  ASSERT_EQ(stat(dir_.file("ID.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, kCount * 2048);
  int file = open(dir_.file("ID.DAT").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  for (const auto& [index, u] : records) {
    std::string expected = board::encodeUserRecord(u, index);
    std::string stored(expected.size(), '\0');
    EXPECT_EQ(pread(file, stored.data(), stored.size(), static_cast<off_t>(index) * 2048),
              static_cast<ssize_t>(stored.size()));
    EXPECT_TRUE(stored == expected) << "record " << index << " changed";
  }
  close(file);
}

// Past 32767 records: IDs take the low 16 bits of the index as a signed
// number (32768 is -32768); progress and rank count in full.
class PastSixteenBits : public LargeUserFile {
 protected:
  static constexpr std::int64_t kCount = 32770;

  void writeFiles(const std::string& prefix) {
    LargeUserFile::writeFiles(prefix, kCount,
                              {{2, userWith("Two", {.total = only(0, 1), .this_month = only(0, 1)})},
                               {32767, userWith("Top", {.total = only(0, 8), .this_month = only(0, 5)})},
                               {32768, userWith("Wrap", {.total = only(0, 6), .this_month = only(0, 6)})},
                               {32769, userWith("Over", {.total = only(0, 2), .this_month = only(0, 5)})}});
  }
};

TEST_F(PastSixteenBits, IdsUseTheLowSixteenBits) {
  struct {
    const char* prefix;
    const char* ids[4];  // of records 32768, 32767, 32769 and 2
  } const cases[] = {
      {"KT", {"KT-32768", "KT032767", "KT-32767", "KT000002"}},
      {"", {"-0032768", "00032767", "-0032767", "00000002"}},
      {"ABCDEF", {"ABCDEF-3", "ABCDEF32", "ABCDEF-3", "ABCDEF02"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    writeFiles(c.prefix);
    harness::Result r = dir_.run(pinned({"w", "-m"}));
    EXPECT_EQ(r.out, report({row(1, "6", c.ids[0], "Wrap"), row(2, "5", c.ids[1], "Top"),
                             row(3, "5", c.ids[2], "Over"), row(4, "1", c.ids[3], "Two")},
                            "17"));
    EXPECT_EQ(r.err, progress(kCount));
    EXPECT_EQ(r.status, 0);
  }
}

// A negative value after 32768 zeros takes the last rank, 32770.
TEST_F(PastSixteenBits, RankBeyond32767) {
  writeFiles("KT");
  harness::Result r = dir_.run(pinned({"w", "-a"}));
  EXPECT_EQ(r.out, report({row(1, "3", "KT032767", "Top"), row(32770, "-3", "KT-32767", "Over")}, "0"));
  EXPECT_EQ(r.err, progress(kCount));
  EXPECT_EQ(r.status, 0);
}

}  // namespace

// The report of a sorted ranking table: its lines and columns, the ranks
// after zero and negative values, durations, the total of the rows printed
// (--top), handles and user IDs that hold an LF or control bytes, rows
// across the 64 KiB blocks they are gathered in, and the report made ahead
// in a ReportText. The tables are made in memory as the collection makes
// them; the expected bytes come from tests/expected_text.h.
#include "output/report.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/os_testing.h"
#include "support/text_stream.h"
#include "sysfile/system_record.h"
#include "tests/expected_text.h"
#include "tests/ranking_builder.h"
#include "tests/unit_support.h"
#include "tools/board.h"

namespace output {
namespace {

using expected::row;

// The user ID of record index under the default settings (SYSOP, KT): the
// prefix and the low 16 bits of the index, signed, in six columns.
std::string idOf(std::int32_t index) {
  if (index == 0) return "SYSOP";
  char id[16];
  std::snprintf(id, sizeof id, "KT%06d", static_cast<int>(static_cast<std::int16_t>(index & 0xFFFF)));
  return id;
}

// Whether two reports have the same bytes; if not, where they part (a
// report of many rows is too long to be shown whole).
::testing::AssertionResult sameBytes(std::string_view actual, const std::string& want) {
  if (actual == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expected::difference(std::string(actual), want);
}

// The ID settings, from a KT.BIN in a directory of its own.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("report");
    ASSERT_NE(dir_, "");
  }
  void TearDown() override { unit::removeTree(dir_); }

  // A system record of these settings (board::SystemSettings: SYSOP,
  // GUEST, KT by default).
  std::unique_ptr<sysfile::SystemRecord> system(const board::SystemSettings& settings = {}) {
    EXPECT_EQ(board::writeFile(dir_ + "/KT.BIN", board::encodeSystemFile(settings)), 0);
    auto record = std::make_unique<sysfile::SystemRecord>(dir_ + "/korven");
    EXPECT_EQ(record->loadSystemRecord().status, sysfile::LoadStatus::kLoaded);
    return record;
  }

  // The report of table as a file gets it, or as a terminal is shown it.
  std::string printed(const ranking::RankTable& table, bool durations, std::size_t most_rows = SIZE_MAX,
                      const board::SystemSettings& settings = {}, bool on_terminal = false) {
    std::unique_ptr<sysfile::SystemRecord> system_record = system(settings);
    os::ShiftJisTerminalsForTesting shift_jis;
    std::string out;
    {
      support::TextStream stream(os::captureForTesting(&out), false,
                                 on_terminal ? os::StreamKind::kTerminal : os::StreamKind::kFile);
      printReport(table, durations, most_rows, *system_record, stream);
    }
    return out;
  }

  std::string dir_;
};

// The lines and columns: rank right-aligned in four columns and wider when
// it needs more, the value in ten and wider, the ID left-aligned in eight,
// the handle as stored, then the total of the values.
TEST_F(ReportTest, LinesAndColumns) {
  ranking::Ranking ranking;
  ranking.add(7, "Hanako").add(INT32_MAX, "Max").add(1, "").add(-1, "Minus").add(INT32_MIN, "Min");
  ranking.add(12345, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_TRUE(sameBytes(
      printed(ranking.sorted(), false),
      expected::report(
          {row(1, "2147483647", "KT000001", "Max"), row(2, "12345", "KT000005", "ABCDEFGHIJKLMNOPQRS"),
           row(3, "7", "SYSOP", "Hanako"), row(4, "1", "KT000002", ""), row(5, "-1", "KT000003", "Minus"),
           row(6, "-2147483648", "KT000004", "Min")},
          "12351")));
  // IDs of every width up to 8 are padded to 8.
  for (std::size_t width = 0; width <= 8; ++width) {
    board::SystemSettings settings;
    settings.record0_id = std::string(width, 'R');
    ranking::Ranking one;
    one.add(1, "x");
    EXPECT_TRUE(sameBytes(printed(one.sorted(), false, SIZE_MAX, settings),
                          expected::report({row(1, "1", settings.record0_id, "x")}, "1")))
        << "an ID of " << width;
  }
}

// A table of no row has the head, the rules and a total of 0 (00:00:00
// for the time categories), however many zero entries it has.
TEST_F(ReportTest, NoRows) {
  ranking::Ranking empty;
  EXPECT_TRUE(sameBytes(printed(empty.sorted(), false), expected::emptyReport()));
  ranking::Ranking zeros;
  zeros.zeros(3);
  EXPECT_TRUE(sameBytes(printed(zeros.sorted(), true), expected::report({}, "00:00:00")));
}

// Zero values take their ranks without a row: the negative values after
// them rank behind every zero, and the ranks count on from there. Ranks of
// five and six digits widen their column.
TEST_F(ReportTest, RanksAfterZerosAndNegatives) {
  ranking::Ranking small;
  small.add(0).add(-3, "b").add(5, "a").add(0).add(0).add(-7, "c");
  EXPECT_TRUE(sameBytes(printed(small.sorted(), false),
                        expected::report({row(1, "5", "KT000002", "a"), row(5, "-3", "KT000001", "b"),
                                          row(6, "-7", "KT000005", "c")},
                                         "-5")));

  // Ranks up to 100,001 counted on from 1, and after the zeros set anew at
  // a width of their own.
  ranking::Ranking large;
  std::vector<std::string> rows;
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < 100001; ++i) {
    large.add(200000 - i, "u");
    rows.push_back(row(i + 1, std::to_string(200000 - i), idOf(i), "u"));
    total += 200000 - i;
  }
  large.zeros(9000);
  large.add(-1, "n").add(-2, "m");
  rows.push_back(row(109002, "-1", idOf(109001), "n"));
  rows.push_back(row(109003, "-2", idOf(109002), "m"));
  total -= 3;
  EXPECT_TRUE(sameBytes(printed(large.sorted(), false), expected::report(rows, std::to_string(total))));
}

// The time categories show each value and the total as [-]HH:MM:SS,
// right-aligned in the value column, wider when the hours need it; the
// total of 32-bit values is not cut to 32 bits.
// A handle that names its value.
std::string handleOf(std::int32_t value) {
  std::string handle = "h";
  handle += std::to_string(value);
  return handle;
}

TEST_F(ReportTest, Durations) {
  const std::int32_t values[] = {754, 59, 360000, -3661, INT32_MAX, INT32_MAX, INT32_MIN, 1};
  ranking::Ranking ranking;
  for (std::int32_t v : values) ranking.add(v, handleOf(v));
  // In ranking order: the larger value first, equal ones in file order.
  const std::size_t order[] = {4, 5, 2, 0, 1, 7, 3, 6};
  std::vector<std::string> rows;
  std::int64_t total = 0;
  for (std::size_t k = 0; k < std::size(order); ++k) {
    std::int32_t v = values[order[k]];
    rows.push_back(row(static_cast<std::int64_t>(k + 1), expected::duration(v),
                       idOf(static_cast<std::int32_t>(order[k])), handleOf(v)));
    total += v;
  }
  EXPECT_EQ(expected::duration(total), "596622:26:39");  // past 32 bits of seconds
  EXPECT_TRUE(sameBytes(printed(ranking.sorted(), true), expected::report(rows, expected::duration(total))));
}

// A total past 32 bits, and past the ten columns, as a number.
TEST_F(ReportTest, TotalBeyondThirtyTwoBits) {
  ranking::Ranking high;
  ranking::Ranking low;
  std::vector<std::string> high_rows;
  std::vector<std::string> low_rows;
  for (std::int32_t i = 0; i < 5; ++i) {
    high.add(INT32_MAX, "max");
    low.add(INT32_MIN, "min");
    high_rows.push_back(row(i + 1, "2147483647", idOf(i), "max"));
    low_rows.push_back(row(i + 1, "-2147483648", idOf(i), "min"));
  }
  EXPECT_TRUE(sameBytes(printed(high.sorted(), false), expected::report(high_rows, "10737418235")));
  EXPECT_TRUE(sameBytes(printed(low.sorted(), false), expected::report(low_rows, "-10737418240")));
}

// --top=N: the first N rows in ranking order, and the total of those alone.
TEST_F(ReportTest, MostRowsAndTheirTotal) {
  ranking::Ranking ranking;
  ranking.add(3, "c").add(9, "a").add(0).add(5, "b").add(5, "b2").add(-4, "d");
  const ranking::RankTable& table = ranking.sorted();
  const std::string all[] = {row(1, "9", "KT000001", "a"), row(2, "5", "KT000003", "b"),
                             row(3, "5", "KT000004", "b2"), row(4, "3", "SYSOP", "c"),
                             row(6, "-4", "KT000005", "d")};
  struct Case {
    std::size_t most_rows;
    std::size_t rows;
    const char* total;
  };
  const Case cases[] = {{1, 1, "9"},  {2, 2, "14"}, {3, 3, "19"},     {4, 4, "22"},
                        {5, 5, "18"}, {6, 5, "18"}, {32767, 5, "18"}, {SIZE_MAX, 5, "18"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(sameBytes(printed(table, false, c.most_rows),
                          expected::report(std::vector<std::string>(all, all + c.rows), c.total)))
        << "at most " << c.most_rows << " rows";
  }
}

// A file gets the handles and the IDs as stored, every LF in them as
// CR LF like the report's own; a terminal is shown each control byte and
// each byte that forms no character as '?', and the Shift-JIS characters
// as they are. The IDs hold an LF when the settings of KT.BIN do.
TEST_F(ReportTest, HandlesAndIdsWithLineFeedsAndControlBytes) {
  const std::string hyou = "\x95\x5C";  // 表, whose second byte is 0x5C
  ranking::Ranking ranking;
  ranking.add(6, "a\nb")
      .add(5, "\n\n")
      .add(4, "\x1b[2J" + hyou)
      .add(3, "tab\there\x7f")
      .add(2, "\x81")
      .add(1, "\r\n");
  const ranking::RankTable& table = ranking.sorted();
  board::SystemSettings settings;
  settings.record0_id = "ROOT\n";
  settings.id_prefix = "A\nB";
  const std::string ids[] = {"ROOT\n", "A\nB00001", "A\nB00002", "A\nB00003", "A\nB00004", "A\nB00005"};
  EXPECT_TRUE(sameBytes(
      printed(table, false, SIZE_MAX, settings),
      expected::report(
          {row(1, "6", ids[0], "a\nb"), row(2, "5", ids[1], "\n\n"), row(3, "4", ids[2], "\x1b[2J" + hyou),
           row(4, "3", ids[3], "tab\there\x7f"), row(5, "2", ids[4], "\x81"), row(6, "1", ids[5], "\r\n")},
          "21")));
  const std::string shown_ids[] = {"ROOT?", "A?B00001", "A?B00002", "A?B00003", "A?B00004", "A?B00005"};
  EXPECT_TRUE(sameBytes(
      printed(table, false, SIZE_MAX, settings, true),
      expected::report({row(1, "6", shown_ids[0], "a?b"), row(2, "5", shown_ids[1], "??"),
                        row(3, "4", shown_ids[2], "?[2J" + hyou), row(4, "3", shown_ids[3], "tab?here?"),
                        row(5, "2", shown_ids[4], "?"), row(6, "1", shown_ids[5], "??")},
                       "21")));
  // An LF in the prefix alone reaches every ID but record 0's.
  board::SystemSettings prefix_only;
  prefix_only.id_prefix = "A\nB";
  EXPECT_TRUE(sameBytes(printed(table, false, 2, prefix_only),
                        expected::report({row(1, "6", "SYSOP", "a\nb"), row(2, "5", ids[1], "\n\n")}, "11")));
  // IDs without an LF, on a terminal too.
  EXPECT_TRUE(
      sameBytes(printed(table, false, 2, {}, true),
                expected::report({row(1, "6", "SYSOP", "a?b"), row(2, "5", "KT000001", "??")}, "11")));
}

// The rows are gathered in blocks of 64 KiB: rows of every length, with
// and without LFs, in a file and on a terminal, come out whole across the
// blocks, none lost or doubled.
TEST_F(ReportTest, RowsAcrossTheBlocks) {
  ranking::Ranking ranking;
  std::vector<std::string> file_rows;
  std::vector<std::string> terminal_rows;
  std::int64_t total = 0;
  const std::int32_t kRows = 9000;  // some 400 KiB of rows
  for (std::int32_t i = 0; i < kRows; ++i) {
    std::string handle(static_cast<std::size_t>(i % 20), static_cast<char>('a' + i % 26));
    if (i % 7 == 3) handle.replace(0, handle.size(), handle.size(), '\n');
    std::int32_t value = kRows - i;
    ranking.add(value, handle);
    file_rows.push_back(row(i + 1, std::to_string(value), idOf(i), handle));
    std::string shown = handle;
    for (char& c : shown) c = c == '\n' ? '?' : c;
    terminal_rows.push_back(row(i + 1, std::to_string(value), idOf(i), shown));
    total += value;
  }
  const ranking::RankTable& table = ranking.sorted();
  EXPECT_TRUE(sameBytes(printed(table, false), expected::report(file_rows, std::to_string(total))));
  EXPECT_TRUE(sameBytes(printed(table, false, SIZE_MAX, {}, true),
                        expected::report(terminal_rows, std::to_string(total))));
}

// A report made ahead: the bytes a file would get, in the room reserved
// for its rows, which holds rows of the longest kind; one that would not
// fit says so and never passes for a whole report.
TEST_F(ReportTest, ReportTextHoldsWhatAFileGets) {
  std::unique_ptr<sysfile::SystemRecord> plain = system();
  board::SystemSettings line_feeds;
  line_feeds.record0_id = std::string(9, '\n');
  line_feeds.id_prefix = std::string(9, '\n');

  // The longest rows: handles of 19 LFs, IDs of 8 LFs, values of 11 bytes.
  ranking::Ranking longest;
  for (int i = 0; i < 300; ++i) longest.add(INT32_MIN + i, std::string(19, '\n'));
  const ranking::RankTable& table = longest.sorted();
  for (const board::SystemSettings& settings : {board::SystemSettings{}, line_feeds}) {
    for (bool durations : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "durations " << durations << ", IDs of LFs " << (&settings == &line_feeds));
      std::unique_ptr<sysfile::SystemRecord> system_record = system(settings);
      std::string file;
      {
        support::TextStream stream(os::captureForTesting(&file), false);
        printReport(table, durations, SIZE_MAX, *system_record, stream);
      }
      ReportText text;
      ASSERT_TRUE(text.reserve(table.rowCount()));
      printReport(table, durations, SIZE_MAX, *system_record, text);
      EXPECT_FALSE(text.overflowed());
      EXPECT_TRUE(sameBytes(text.bytes(), file));
      EXPECT_LE(text.bytes().size(), ReportText::mostBytes(table.rowCount()));
    }
  }

  // Room for one row, a report of 40: overflowed; reserved again, the text
  // is empty and takes the whole report.
  ranking::Ranking forty;
  for (int i = 0; i < 40; ++i) forty.add(i + 1, "user");
  const ranking::RankTable& rows = forty.sorted();
  ReportText text;
  ASSERT_TRUE(text.reserve(1));
  printReport(rows, false, SIZE_MAX, *plain, text);
  EXPECT_TRUE(text.overflowed());
  ASSERT_TRUE(text.reserve(rows.rowCount()));
  EXPECT_FALSE(text.overflowed());
  EXPECT_EQ(text.bytes(), "");
  printReport(rows, false, SIZE_MAX, *plain, text);
  EXPECT_FALSE(text.overflowed());
  std::string file;
  {
    support::TextStream stream(os::captureForTesting(&file), false);
    printReport(rows, false, SIZE_MAX, *plain, stream);
  }
  EXPECT_TRUE(sameBytes(text.bytes(), file));
  // A report of --top=3 from the same table fits the room of 3 rows.
  ASSERT_TRUE(text.reserve(3));
  printReport(rows, false, 3, *plain, text);
  EXPECT_FALSE(text.overflowed());
  EXPECT_NE(text.bytes().find("     3         38 KT000037 user\r\n"), std::string_view::npos);

  // Rows beyond any size: no room to be had.
  EXPECT_EQ(ReportText::mostBytes(SIZE_MAX), SIZE_MAX);
  EXPECT_FALSE(text.reserve(SIZE_MAX));
}

}  // namespace
}  // namespace output

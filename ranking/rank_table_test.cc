// The ranking table: the rows and their handles as they are added from
// records read in place, growth past the room reserved, and the sort into
// ranking order.
#include "ranking/rank_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tools/user_record.h"

namespace ranking {
namespace {

using board::UserRecord;

// A record stored unmasked whose handle field holds the first 19 bytes of
// handle (a NUL among them ends the handle).
UserRecord recordWithHandle(std::string_view handle) {
  UserRecord record;
  std::size_t size = std::min(handle.size(), userfile::kHandleSize);
  std::copy(handle.begin(), handle.begin() + static_cast<std::ptrdiff_t>(size),
            &record.bytes[userfile::kHandleOffset]);
  return record;
}

// One ranking as the collection makes it: a table and the store of its
// handles, each entry added as the collection adds it.
struct OneRanking {
  HandleStore store;
  RankTable table{store};

  bool reserve(std::size_t records) { return store.reserve(records) && table.reserve(records); }
  bool add(std::int32_t record_index, std::int32_t value, const userfile::StoredRecord& record) {
    if (value == 0) {
      table.addZero();
      return true;
    }
    HandleStore::Position position = 0;
    return store.add(record_index, record, &position) && table.addRow(value, position);
  }
};

// A record read in place, as the collection reads it.
userfile::StoredRecord stored(const UserRecord& record) {
  return userfile::StoredRecord(record.bytes.data(), userfile::kRecordMask);
}

// Adds the entry of a record with handle, as the collection adds it.
bool addEntry(OneRanking& ranking, std::int32_t record_index, std::int32_t value, std::string_view handle) {
  UserRecord record = recordWithHandle(handle);
  return ranking.add(record_index, value, stored(record));
}

// The rows of a table in their present order: rank, record index, value
// and handle.
struct ShownRow {
  std::size_t rank;
  std::int32_t record_index;
  std::int32_t value;
  std::string handle;
  bool operator==(const ShownRow&) const = default;
};

void PrintTo(const ShownRow& r, std::ostream* os) {
  *os << "{rank " << r.rank << ", record " << r.record_index << ", value " << r.value << ", \"" << r.handle
      << "\"}";
}

std::vector<ShownRow> shownRows(const RankTable& table) {
  std::vector<ShownRow> rows;
  for (std::size_t k = 0; k < table.rowCount(); ++k) {
    RankTable::Row r = table.row(k);
    rows.push_back({r.rank, r.record_index, r.value, std::string(r.handle)});
  }
  return rows;
}

std::string handleOf(std::int32_t i) { return std::string("h").append(std::to_string(i)); }

TEST(RankTableTest, KeepsEachRowWithItsHandleAndCountsTheZeros) {
  OneRanking ranking;
  RankTable& table = ranking.table;
  EXPECT_EQ(table.size(), 0u);
  for (std::int32_t i = 0; i < 1000; ++i) {
    ASSERT_TRUE(addEntry(ranking, i, i % 3 == 0 ? 0 : 3 * i, handleOf(i)));
  }
  EXPECT_EQ(table.size(), 1000u);
  ASSERT_EQ(table.rowCount(), 666u);
  std::size_t k = 0;
  for (std::int32_t i = 0; i < 1000; ++i) {
    if (i % 3 == 0) continue;
    RankTable::Row r = table.row(k++);
    EXPECT_EQ(r.record_index, i);
    EXPECT_EQ(r.value, 3 * i);
    EXPECT_EQ(r.handle, handleOf(i));
  }
}

// Handles as the record gives them, of every length a record holds: up to
// the first NUL, at most the 19 bytes of the field.
TEST(RankTableTest, HandlesOfAnyLength) {
  const std::string handles[] = {"",
                                 "a",
                                 "abc",
                                 "abcd",
                                 std::string("a\0b\n", 4),
                                 "\x83\x56\x83\x58\x83\x49\x83\x79",
                                 "ABCDEFGHIJKLMNOPQR",
                                 "ABCDEFGHIJKLMNOPQRS",
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
  OneRanking ranking;
  RankTable& table = ranking.table;
  for (std::size_t i = 0; i < std::size(handles); ++i) {
    ASSERT_TRUE(addEntry(ranking, static_cast<std::int32_t>(i), -1, handles[i]));
  }
  ASSERT_EQ(table.rowCount(), std::size(handles));
  for (std::size_t i = 0; i < std::size(handles); ++i) {
    std::string_view field = std::string_view(handles[i]).substr(0, 19);
    EXPECT_EQ(table.row(i).handle, field.substr(0, field.find('\0'))) << "row " << i;
  }
}

TEST(RankTableTest, ReserveThenGrowBeyond) {
  OneRanking ranking;
  RankTable& table = ranking.table;
  ASSERT_TRUE(ranking.reserve(3));
  ASSERT_TRUE(ranking.reserve(1));
  for (std::int32_t i = 0; i < 40; ++i) ASSERT_TRUE(addEntry(ranking, i, -i - 1, handleOf(i)));
  ASSERT_EQ(table.rowCount(), 40u);
  EXPECT_EQ(table.row(39).value, -40);
  EXPECT_EQ(table.row(39).handle, "h39");
  EXPECT_EQ(table.row(2).record_index, 2);
}

// Records read in place give the rows their handles give as text, masked
// or not, of every length and with LFs, also once the rows outgrow the
// room reserved (as when the file grows during the run).
TEST(RankTableTest, RecordsReadInPlaceKeepTheirHandles) {
  OneRanking ranking;
  RankTable& table = ranking.table;
  ASSERT_TRUE(ranking.reserve(3));
  std::vector<ShownRow> want;
  std::vector<bool> line_feeds;
  for (std::int32_t i = 0; i < 300; ++i) {
    UserRecord record;
    std::string handle = std::string("ABCDEFGHIJKLMNOPQRS").substr(0, static_cast<std::size_t>(i % 20));
    if (i % 7 == 0 && !handle.empty()) handle[static_cast<std::size_t>(i) % handle.size()] = '\n';
    std::copy(handle.begin(), handle.end(), &record.bytes[userfile::kHandleOffset]);
    record.bytes[userfile::kHandleOffset + 19] = '\n';  // past the field: never part of the handle
    if (i % 2 == 1) {
      record.bytes[userfile::kScrambleFlagOffset] = 1;
      record.applyMask(userfile::kRecordMask);
    }
    std::int32_t value = i % 5 == 0 ? 0 : -i;
    ASSERT_TRUE(ranking.add(i, value, stored(record)));
    if (value != 0) {
      want.push_back({0, i, value, handle});
      line_feeds.push_back(handle.find('\n') != std::string::npos);
    }
  }
  EXPECT_EQ(table.size(), 300u);
  std::vector<ShownRow> rows = shownRows(table);
  ASSERT_EQ(rows.size(), want.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].record_index, want[k].record_index);
    EXPECT_EQ(rows[k].value, want[k].value);
    EXPECT_EQ(rows[k].handle, want[k].handle) << "row " << k;
    EXPECT_EQ(table.row(k).handle_has_line_feed, line_feeds[k]) << "row " << k;
  }
}

// Fills a table that has reserved room for reserved records with count
// rows with the longest handles (19 bytes, no NUL), read in place, and,
// when expected is not 0, a zero entry before each, with expectEntries
// told expected; sorts it and checks every row.
void expectFullTable(std::size_t reserved, std::size_t count, std::size_t expected) {
  SCOPED_TRACE(testing::Message() << "reserved " << reserved << ", rows " << count << ", entries expected "
                                  << expected);
  OneRanking ranking;
  RankTable& table = ranking.table;
  ASSERT_TRUE(ranking.reserve(reserved));
  table.expectEntries(expected);
  ranking.store.expectRecords(expected != 0 ? expected : 0);
  auto handleOfRow = [](std::size_t i) {
    std::string handle = std::string("H").append(std::to_string(i));
    return handle + std::string(19 - handle.size(), '-');
  };
  auto valueOfRow = [count](std::size_t i) {
    return static_cast<std::int32_t>((i * 7919) % (count / 2 + 1)) + 1;
  };
  for (std::size_t i = 0; i < count; ++i) {
    UserRecord record;
    std::string handle = handleOfRow(i);
    std::copy(handle.begin(), handle.end(), &record.bytes[userfile::kHandleOffset]);
    record.bytes[userfile::kHandleOffset + 19] = 'X';
    if (expected != 0) {
      ASSERT_TRUE(ranking.add(static_cast<std::int32_t>(i), 0, stored(record)));
    }
    ASSERT_TRUE(ranking.add(static_cast<std::int32_t>(i), valueOfRow(i), stored(record)));
  }
  ASSERT_EQ(table.size(), expected != 0 ? 2 * count : count);
  table.sort();
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return valueOfRow(a) > valueOfRow(b); });
  ASSERT_EQ(table.rowCount(), count);
  for (std::size_t k = 0; k < count; ++k) {
    RankTable::Row row = table.row(k);
    ASSERT_EQ(row.record_index, static_cast<std::int32_t>(order[k])) << "row " << k;
    ASSERT_EQ(row.handle, handleOfRow(order[k])) << "row " << k;
  }
}

// Tables filled to the last byte of their room, from small reservations
// and through growth, doubling or to what the entries expected promise
// (too few, about right, too many), then sorted, which takes all of the
// sort's room. Under AddressSanitizer a write past either is reported.
TEST(RankTableTest, FullTablesStayInTheirMemory) {
  for (std::size_t reserved : {0, 1, 3, 16, 100}) {
    for (std::size_t count : {reserved, reserved + 1, 2 * reserved + 17, std::size_t{20000}}) {
      for (std::size_t expected : {std::size_t{0}, count, 2 * count, 6 * count + 1}) {
        expectFullTable(reserved, count, expected);
      }
    }
  }
}

TEST(RankTableTest, ImpossibleSizeIsRefusedAndChangesNothing) {
  OneRanking ranking;
  RankTable& table = ranking.table;
  ASSERT_TRUE(addEntry(ranking, 7, 70, "seven"));
  ASSERT_TRUE(addEntry(ranking, 8, 0, ""));
  EXPECT_FALSE(ranking.reserve(SIZE_MAX / 8 + 1));
  EXPECT_FALSE(ranking.reserve(SIZE_MAX / 24 + 1));
  EXPECT_FALSE(ranking.reserve(SIZE_MAX));
  EXPECT_FALSE(table.reserve(SIZE_MAX / 16 + 1));
  EXPECT_FALSE(table.reserve(SIZE_MAX));
  EXPECT_FALSE(ranking.store.reserve(SIZE_MAX / 24 + 1));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(shownRows(table), (std::vector<ShownRow>{{1, 7, 70, "seven"}}));
  EXPECT_TRUE(addEntry(ranking, 9, 80, "nine"));
  EXPECT_EQ(table.rowCount(), 2u);
}

// Ranks count every entry, zero ones too: the negative values rank after
// all of them.
TEST(RankTableTest, SortsIntoRankingOrder) {
  OneRanking ranking;
  RankTable& table = ranking.table;
  const std::int32_t values[] = {0, -1, 5, 5, INT32_MIN, INT32_MAX, 0};
  for (std::int32_t i = 0; i < 7; ++i) ASSERT_TRUE(addEntry(ranking, i, values[i], handleOf(i)));
  table.sort();
  EXPECT_EQ(table.size(), 7u);
  EXPECT_EQ(shownRows(table), (std::vector<ShownRow>{{1, 5, INT32_MAX, "h5"},
                                                     {2, 2, 5, "h2"},
                                                     {3, 3, 5, "h3"},
                                                     {6, 1, -1, "h1"},
                                                     {7, 4, INT32_MIN, "h4"}}));
}

// Large tables of values of every shape: the sort holds every row once
// with its own handle, larger values first and equal values in file order.
TEST(RankTableTest, LargeTablesSortIntoRankingOrder) {
  struct Shape {
    const char* name;
    std::uint32_t value_mask;  // which bits of a random value are kept
  };
  const Shape shapes[] = {{"few values, many ties", 0x3},
                          {"values in the low byte", 0xFF},
                          {"values in every byte", 0xFFFFFFFF},
                          {"values in the high and low bytes", 0xFFFF00FF},
                          {"one value only", 0x0}};
  std::uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::int32_t count = 5000;
    OneRanking ranking;
    RankTable& table = ranking.table;
    std::vector<std::int32_t> values(count);
    std::size_t zeros = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      // "one value only": every value 1, or none would be a row.
      std::uint32_t bits = shape.value_mask == 0 ? 1 : (next() ^ (next() << 16)) & shape.value_mask;
      values[i] = static_cast<std::int32_t>(bits);
      if (bits == 0) ++zeros;
      ASSERT_TRUE(addEntry(ranking, i, values[i], handleOf(i)));
    }
    table.sort();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(table.rowCount(), count - zeros);
    std::vector<int> seen(count, 0);
    std::vector<ShownRow> rows = shownRows(table);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const ShownRow& r = rows[k];
      ++seen[r.record_index];
      ASSERT_EQ(r.value, values[r.record_index]);
      ASSERT_EQ(r.handle, handleOf(r.record_index));
      ASSERT_EQ(r.rank, k + 1 + (r.value < 0 ? zeros : 0));
      if (k == 0) continue;
      const ShownRow& a = rows[k - 1];
      ASSERT_TRUE(a.value > r.value || (a.value == r.value && a.record_index < r.record_index))
          << "positions " << k - 1 << " and " << k;
    }
    for (std::int32_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], values[i] == 0 ? 0 : 1);
  }
}

// Tables of one store show its handles: each row the record that gave its
// value, with the ranks of its own zeros, also after the store outgrows
// the room reserved and its texts move (as when the file grows during the
// run), and sorted into their own order.
TEST(RankTableTest, TablesOfOneStoreShowItsHandles) {
  for (std::size_t reserved : {std::size_t{0}, std::size_t{3}, std::size_t{5000}}) {
    SCOPED_TRACE(testing::Message() << reserved << " reserved");
    HandleStore store;
    RankTable first(store);
    RankTable second(store);
    ASSERT_TRUE(store.reserve(reserved));
    ASSERT_TRUE(first.reserve(reserved));
    std::vector<ShownRow> want_first;
    std::vector<ShownRow> want_second;
    const std::int32_t kRecords = 3000;
    for (std::int32_t i = 0; i < kRecords; ++i) {
      std::int32_t a = i % 4 == 0 ? 0 : i % 7;          // zeros, ties
      std::int32_t b = i % 5 == 0 ? 0 : 1000 - i % 11;  // its own zeros
      if (a == 0 && b == 0) {
        first.addZero();
        second.addZero();
        continue;
      }
      UserRecord record = recordWithHandle(handleOf(i));
      HandleStore::Position position = 0;
      ASSERT_TRUE(store.add(i, stored(record), &position));
      for (auto [table, value, want] :
           {std::tuple{&first, a, &want_first}, std::tuple{&second, b, &want_second}}) {
        if (value == 0) {
          table->addZero();
          continue;
        }
        ASSERT_TRUE(table->addRow(value, position));
        want->push_back({0, i, value, handleOf(i)});
      }
    }
    EXPECT_EQ(first.size(), static_cast<std::size_t>(kRecords));
    EXPECT_EQ(second.size(), static_cast<std::size_t>(kRecords));
    for (auto* want : {&want_first, &want_second}) {
      std::stable_sort(want->begin(), want->end(),
                       [](const ShownRow& x, const ShownRow& y) { return x.value > y.value; });
      for (std::size_t k = 0; k < want->size(); ++k) (*want)[k].rank = k + 1;
    }
    first.sort();
    second.sort();
    EXPECT_EQ(shownRows(first), want_first);
    EXPECT_EQ(shownRows(second), want_second);
  }
}

}  // namespace
}  // namespace ranking

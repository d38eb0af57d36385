// For the unit tests of ranking/: one ranking's table made in memory as
// the collection makes it, without a file.
#ifndef KORVEN_TESTS_RANKING_BUILDER_H_
#define KORVEN_TESTS_RANKING_BUILDER_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ranking/rank_table.h"
#include "tools/user_record.h"
#include "userfile/user_record.h"

namespace ranking {

// The entries of one ranking, added as the collection adds them: one per
// record, in file order (the first is record 0), a nonzero value with the
// record's handle (stored unmasked; a NUL ends it, 19 bytes at most).
class Ranking {
 public:
  Ranking& add(std::int32_t value, std::string_view handle = "") {
    std::int32_t index = entries_++;
    if (value == 0) {
      table_.addZero();
      return *this;
    }
    board::UserRecord record;
    std::size_t size = handle.size() < userfile::kHandleSize ? handle.size() : userfile::kHandleSize;
    for (std::size_t i = 0; i < size; ++i) {
      record.bytes[userfile::kHandleOffset + i] = static_cast<unsigned char>(handle[i]);
    }
    HandleStore::Position position = 0;
    EXPECT_TRUE(
        store_.add(index, userfile::StoredRecord(record.bytes.data(), userfile::kRecordMask), &position));
    EXPECT_TRUE(table_.addRow(value, position));
    return *this;
  }
  Ranking& zeros(std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) add(0);
    return *this;
  }
  // The table as the collection leaves it, not yet sorted.
  RankTable& unsorted() { return table_; }
  // The table in ranking order.
  const RankTable& sorted() {
    table_.sort();
    return table_;
  }

 private:
  HandleStore store_;
  RankTable table_{store_};
  std::int32_t entries_ = 0;
};

}  // namespace ranking

#endif  // KORVEN_TESTS_RANKING_BUILDER_H_

// The collection: one value per user record, the difference of one
// counter between two of the record's counter blocks, read in file order
// into a ranking table that is then sorted, largest first.
#ifndef KORVEN_RANKING_COLLECTION_H_
#define KORVEN_RANKING_COLLECTION_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "ranking/categories.h"
#include "ranking/rank_table.h"
#include "userfile/month_roll.h"
#include "userfile/user_record.h"

namespace ranking {

// The value of a record read in place: minuend counter minus subtrahend
// counter, in 32-bit two's complement, with the blocks the period selects
// (this_month, last_month or total, each less zero; or total less
// this_month), the monthly ones as roll, the roll-over of the record's
// months, leaves them (the total needs none: roll is not looked at).
inline std::int32_t storedValue(const userfile::StoredRecord& record, userfile::Counter counter,
                                Period period, userfile::Roll roll) {
  auto counterAt = [&](std::size_t block) {
    return static_cast<std::uint32_t>(record.counter(block, counter));
  };
  if (period == Period::kTotal) return static_cast<std::int32_t>(counterAt(userfile::kTotalOffset));
  std::uint32_t this_month = roll == userfile::Roll::kKeep ? counterAt(userfile::kThisMonthOffset) : 0;
  switch (period) {
    case Period::kThisMonth: return static_cast<std::int32_t>(this_month);
    case Period::kAllButThisMonth:
      return static_cast<std::int32_t>(counterAt(userfile::kTotalOffset) - this_month);
    case Period::kLastMonth:
    case Period::kTotal: break;
  }
  switch (roll) {
    case userfile::Roll::kKeep: return static_cast<std::int32_t>(counterAt(userfile::kLastMonthOffset));
    case userfile::Roll::kMove: return static_cast<std::int32_t>(counterAt(userfile::kThisMonthOffset));
    case userfile::Roll::kClear: break;
  }
  return 0;
}

// The collection of the rankings of one read of the user file: for each
// record handed to it in file order, one entry in each table, unsorted
// (for the caller to sort): tables[k] ranks counters[k] over period, each
// value with the handle of the same record, kept once in store for all the
// tables, so that no record is read twice. The records come from the scan
// of the user file (program/scan.h), as they are stored, and are unmasked
// with the mask of the run.
class Collection {
 public:
  // months (made before the collection) gives the current month and the
  // clock reading of the run. REQUIRES: as many tables as counters, each
  // empty and showing store, which is empty; everything given outlives the
  // collection.
  Collection(std::span<const userfile::Counter> counters, Period period, unsigned char mask,
             userfile::MonthRoll& months, HandleStore& store, std::span<RankTable> tables)
      : counters_(counters), period_(period), mask_(mask), months_(months), store_(store), tables_(tables) {}
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;

  // Makes the first room in the store and the tables for a user file that
  // the system says holds stated_records records. Returns false when that
  // memory cannot be had, or when one ranking of every record of such a
  // file could never fit the memory the program can have.
  bool prepare(std::int32_t stated_records);

  // Adds record index, stored at bytes (a whole record), to the tables.
  // Returns false when the memory of the store or a table cannot be had.
  // REQUIRES: the records from index 0 up, each once, in order.
  bool add(std::int32_t index, const unsigned char* bytes) {
    userfile::StoredRecord record(bytes, mask_);
    // For one counter the extent is fixed at 1, which leaves the loops
    // out of every record's work.
    return counters_.size() == 1 ? addEntries(counters_.first<1>(), index, record, tables_.first<1>())
                                 : addEntries(counters_, index, record, tables_);
  }

 private:
  // Adds a record's entries to the tables of the counters: the record's
  // handle goes to the store once, when any of its values is nonzero.
  template <std::size_t kExtent>
  bool addEntries(std::span<const userfile::Counter, kExtent> counters, std::int32_t index,
                  const userfile::StoredRecord& record, std::span<RankTable, kExtent> tables) {
    std::int32_t values[userfile::kCounterCount];
    bool any = false;
    userfile::Roll roll =
        period_ == Period::kTotal ? userfile::Roll::kKeep : months_.of(record.countersStamp());
    for (std::size_t c = 0; c < counters.size(); ++c) {
      values[c] = storedValue(record, counters[c], period_, roll);
      any = any || values[c] != 0;
    }
    if (!any) {
      for (RankTable& table : tables) table.addZero();
      return true;
    }
    HandleStore::Position position = 0;
    if (!store_.add(index, record, &position)) return false;
    for (std::size_t c = 0; c < counters.size(); ++c) {
      if (values[c] == 0) {
        tables[c].addZero();
      } else if (!tables[c].addRow(values[c], position)) {
        return false;
      }
    }
    return true;
  }

  std::span<const userfile::Counter> counters_;
  Period period_;
  unsigned char mask_;
  userfile::MonthRoll& months_;
  HandleStore& store_;
  std::span<RankTable> tables_;
};

}  // namespace ranking

#endif  // KORVEN_RANKING_COLLECTION_H_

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
#include "support/text_stream.h"
#include "userfile/month_roll.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace ranking {

// The value of a record read in place: minuend counter minus subtrahend
// counter, in 32-bit two's complement, with the blocks the period selects
// (this_month, last_month or total, each less zero; or total less
// this_month), the monthly ones as the roll-over of months leaves them
// (which is asked only for the periods that need it).
inline std::int32_t storedValue(const userfile::StoredRecord& record, userfile::Counter counter,
                                Period period, userfile::Roll roll);

inline std::int32_t storedValue(const userfile::StoredRecord& record, userfile::Counter counter,
                                Period period, userfile::MonthRoll& months) {
  // The total needs no roll-over.
  userfile::Roll roll = period == Period::kTotal ? userfile::Roll::kKeep : months.of(record.countersStamp());
  return storedValue(record, counter, period, roll);
}

// The same with the roll-over of the record's months given, for the values
// of several counters of one record.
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

// How a collection ended.
enum class Collected {
  kToTheEnd,          // every record, up to the end of the file
  kReadFailed,        // the system failed a read of the user file: user.readError() says why
  kUserFileUnusable,  // the user file can be neither opened nor created, or is not a regular file
  kOutOfMemory,       // the table's memory could not be had
};

// Opens user (creating it empty when it is missing), then reads its
// records from index 0 up to the first read that finds no whole record,
// writing the progress indicator to err before every read (once per
// record), and puts one entry per record into each of tables, unsorted
// (for the caller to sort): tables[k] ranks counters[k] over period, each
// value with the handle of the same read, kept once in store for all the
// tables, so that no record is read twice; masked records are unmasked
// with user's mask. months (made before the collection) gives the current
// month and the clock reading of the run. Returns Collected::kToTheEnd
// when that read met the end of the file; kReadFailed when the system
// failed it (the tables are then incomplete); kUserFileUnusable, with
// nothing written to err, when the user file cannot be opened or created;
// kOutOfMemory when the memory of the store or a table cannot be had, or
// when one ranking of every record of the file could never fit the memory
// the program can have.
// REQUIRES: user not open yet; as many tables as counters, each empty and
// showing store, which is empty.
Collected collectRankings(std::span<const userfile::Counter> counters, Period period,
                          userfile::UserFile& user, support::TextStream& err, userfile::MonthRoll& months,
                          HandleStore& store, std::span<RankTable> tables);

}  // namespace ranking

#endif  // KORVEN_RANKING_COLLECTION_H_

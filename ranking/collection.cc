#include "ranking/collection.h"

#include <algorithm>
#include <climits>
#include <string>

#include "os/os.h"
#include "ranking/progress.h"

namespace ranking {
namespace {

// The entries the ranking table has room for before it first grows, by
// then to about what the rows so far promise for the whole board.
constexpr std::size_t kFirstRecords = 1024;

// Adds a record's entries to the tables of the counters: the record's
// handle goes to the store once, when any of its values is nonzero.
// Returns 0, or -1 when memory runs out. For one counter the extent is
// fixed at 1, which leaves the loops out of every record's work.
template <std::size_t kExtent>
int addEntries(std::span<const userfile::Counter, kExtent> counters, Period period, std::int32_t index,
               const userfile::StoredRecord& record, userfile::MonthRoll& months, HandleStore& store,
               std::span<RankTable, kExtent> tables) {
  std::int32_t values[userfile::kCounterCount];
  bool any = false;
  userfile::Roll roll = period == Period::kTotal ? userfile::Roll::kKeep : months.of(record.countersStamp());
  for (std::size_t c = 0; c < counters.size(); ++c) {
    values[c] = storedValue(record, counters[c], period, roll);
    any = any || values[c] != 0;
  }
  if (!any) {
    for (RankTable& table : tables) table.addZero();
    return 0;
  }
  HandleStore::Position position = 0;
  if (!store.add(index, record, &position)) return -1;
  for (std::size_t c = 0; c < counters.size(); ++c) {
    if (values[c] == 0) {
      tables[c].addZero();
    } else if (!tables[c].addRow(values[c], position)) {
      return -1;
    }
  }
  return 0;
}

}  // namespace

Collected collectRankings(std::span<const userfile::Counter> counters, Period period,
                          userfile::UserFile& user, support::TextStream& err, userfile::MonthRoll& months,
                          HandleStore& store, std::span<RankTable> tables) {
  // A user file that can be neither opened nor created is found out
  // before the first record is read.
  if (user.open(true) != os::OpenStatus::kOpened) return Collected::kUserFileUnusable;
  std::int32_t n = user.statedRecords();
  // A user file whose records, if every one of them counted in one
  // ranking, would need more memory than the program can ever have ends
  // at once, rather than after hours of reading (a sparse file of a
  // billion empty records, say); the same for one ranking and for nine.
  // Otherwise the store and each table start with room for a small board
  // and grow with the rows they get, so that a large board of few nonzero
  // values needs little memory.
  std::size_t records = static_cast<std::size_t>(n) + 1;
  if (RankTable::mostBytes(records) > os::memoryLimit()) return Collected::kOutOfMemory;
  std::size_t first = std::min(records, kFirstRecords);
  if (!store.reserve(first)) return Collected::kOutOfMemory;
  store.expectRecords(records);
  for (RankTable& table : tables) {
    if (!table.reserve(first)) return Collected::kOutOfMemory;
    table.expectEntries(records);
  }
  Progress progress(err);
  const unsigned char mask = user.mask();
  // The records come a read-ahead window at a time; each is decoded where
  // it lies, once for all the counters. The last record index there can
  // be ends the reading too.
  bool more = true;
  for (std::int32_t i = 0; more;) {
    const unsigned char* bytes;
    std::int32_t count = user.storedRecords(i, &bytes);
    if (count == 0) {
      progress.writeAndCount();  // for the read that failed
      // A disk that fails is not the end of the file: a ranking of the
      // records before it would pass for the whole board's.
      if (user.readError() != 0) return Collected::kReadFailed;
      break;
    }
    for (std::int32_t k = 0; k < count; ++k, bytes += userfile::kRecordSize) {
      progress.writeAndCount();
      userfile::StoredRecord record(bytes, mask);
      int added = counters.size() == 1
                      ? addEntries(counters.first<1>(), period, i, record, months, store, tables.first<1>())
                      : addEntries(counters, period, i, record, months, store, tables);
      if (added != 0) return Collected::kOutOfMemory;
      if (i == INT32_MAX) {
        more = false;
        break;
      }
      ++i;
    }
  }
  return Collected::kToTheEnd;
}

}  // namespace ranking

#include "ranking/collection.h"

#include <algorithm>

#include "os/os.h"

namespace ranking {
namespace {

// The entries the ranking table has room for before it first grows, by
// then to about what the rows so far promise for the whole board.
constexpr std::size_t kFirstRecords = 1024;

}  // namespace

bool Collection::prepare(std::int32_t stated_records) {
  // A user file whose records, if every one of them counted in one
  // ranking, would need more memory than the program can ever have ends
  // at once, rather than after hours of reading (a sparse file of a
  // billion empty records, say); the same for one ranking and for nine.
  // Otherwise the store and each table start with room for a small board
  // and grow with the rows they get, so that a large board of few nonzero
  // values needs little memory.
  std::size_t records = static_cast<std::size_t>(stated_records) + 1;
  if (RankTable::mostBytes(records) > os::memoryLimit()) return false;
  std::size_t first = std::min(records, kFirstRecords);
  if (!store_.reserve(first)) return false;
  store_.expectRecords(records);
  for (RankTable& table : tables_) {
    if (!table.reserve(first)) return false;
    table.expectEntries(records);
  }
  return true;
}

}  // namespace ranking

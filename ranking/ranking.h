// The ranking computation: one value per user record, the difference of
// one counter between two of the record's counter blocks, sorted largest
// first.
#ifndef KORVEN_RANKING_RANKING_H_
#define KORVEN_RANKING_RANKING_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ranking/command_line.h"
#include "support/text_stream.h"
#include "sysfile/system_record.h"
#include "userfile/user_file.h"

namespace ranking {

// Exit status of a run that ran out of memory.
inline constexpr int kAbnormalStatus = 3;

// What collectRanking returns when the user file can be neither opened nor
// created, or is not a regular file.
inline constexpr int kUserFileUnusable = -1;

struct RankEntry {
  std::int32_t record_index;
  std::int32_t value;
};

// Ranking order: the larger value first; between equal values, the record
// nearer the start of the file first.
inline bool compareEntries(const RankEntry& a, const RankEntry& b) {
  if (a.value != b.value) return a.value > b.value;
  return a.record_index < b.record_index;
}

// The counter a category letter selects.
userfile::Counter categoryCounter(char category);

// Whether the category's values are seconds, shown as durations.
bool isTimeCategory(char category);

// The value of a record: minuend counter minus subtrahend counter, in 32-bit
// two's complement, with the blocks the period selects (m: this_month,
// l: last_month, t: total, each less zero; a: total less this_month).
std::int32_t rankValue(const userfile::UserRecord& record, char category, char period);

// A growing array of entries that reports a failed allocation instead of
// throwing.
class RankTable {
 public:
  RankTable() = default;
  RankTable(const RankTable&) = delete;
  RankTable& operator=(const RankTable&) = delete;
  ~RankTable() { std::free(entries_); }

  // Makes room for at least capacity entries. Returns 0, or -1 when the
  // memory cannot be had (the table is then unchanged).
  int reserve(std::size_t capacity);
  // Appends an entry, growing the table as needed. Returns 0 or -1.
  int append(const RankEntry& entry);
  void sort();

  std::size_t size() const { return size_; }
  const RankEntry& operator[](std::size_t i) const { return entries_[i]; }

 private:
  RankEntry* entries_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Configures the user file module with ID.DAT in the home directory and
// the system record's ID settings, then reads the records from index 0 up
// to the first read that fails, writing the progress indicator to err
// before every read, and puts one entry per record into *table, sorted.
// Returns 0; kUserFileUnusable, with nothing written to err, when the user
// file cannot be opened or created; kAbnormalStatus when the table cannot
// be had.
int collectRanking(const Choice& choice, const sysfile::SystemRecord& system,
                   userfile::UserFile& user, support::TextStream& err, RankTable* table);

}  // namespace ranking

#endif  // KORVEN_RANKING_RANKING_H_

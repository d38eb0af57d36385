// The ranking tables of one read of the user file: the handles of the
// records that have a nonzero value in any of them (HandleStore), and per
// ranking its rows, which point into the handles, and their sort into
// ranking order (RankTable). Memory that cannot be had is reported, never
// thrown.
#ifndef KORVEN_RANKING_RANK_TABLE_H_
#define KORVEN_RANKING_RANK_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/large_block.h"
#include "support/little_endian.h"
#include "userfile/user_record.h"

namespace ranking {

// The handles of the records that any ranking of the read keeps, each
// with its record index, in the order the records were read. A handle's
// text takes the record index in one word, a byte with the handle's length
// and whether it holds an LF, and the handle's bytes, in whole 4-byte words
// (16 bytes for a handle of 10 bytes, 24 at most).
class HandleStore {
 public:
  // Where a handle's text starts among the texts, in words.
  using Position = std::uint32_t;

  // From the start of each handle (RankTable::Row::handle) this many bytes
  // may be read, so that a handle can be copied in whole words (the bytes
  // past it are never shown).
  static constexpr std::size_t kHandleReadable = 24;
  static constexpr std::size_t kTextWord = 4;
  // The most a handle's text takes.
  static constexpr std::size_t kMostTextBytes =
      kTextWord + (1 + userfile::kHandleSize + kTextWord - 1) / kTextWord * kTextWord;

  HandleStore() = default;
  HandleStore(const HandleStore&) = delete;
  HandleStore& operator=(const HandleStore&) = delete;

  // Makes room for records more handles of any length. Returns false when
  // the memory cannot be had (the store is then unchanged).
  bool reserve(std::size_t records);
  // Says how many records the read is likely to have in all: when its
  // memory runs short, the store grows to what its handles so far, in
  // their share of the records so far, come to over the rest (an eighth
  // more), or doubles when that is more. Past that many records it doubles.
  void expectRecords(std::size_t records) { expected_records_ = records; }
  // Adds the handle of a record read in place, with its index, and sets
  // *position to where it is kept. Returns false when the memory cannot
  // be had (nothing is added). REQUIRES: record_index above that of every
  // handle added before (the records come in file order).
  bool add(std::int32_t record_index, const userfile::StoredRecord& record, Position* position) {
    if (handles_ >= handles_with_room_ && !grow(record_index)) return false;
    unsigned char* at = texts() + text_bytes_;
    // The handle's bytes go straight to their place; those past its end
    // are overwritten by the next text or lie in the slack.
    userfile::StoredRecord::HandleFound found = record.unmaskHandle(at + kTextWord + 1);
    support::storeInt32(at, record_index);
    at[kTextWord] = static_cast<unsigned char>(found.length | (found.line_feed ? kLineFeedFlag : 0));
    *position = static_cast<Position>(text_bytes_ / kTextWord);
    text_bytes_ += textBytes(found.length);
    ++handles_;
    return true;
  }

  // The record index, handle and whether it holds an LF, of the text at
  // position.
  std::int32_t recordIndex(Position position) const { return support::loadInt32(textAt(position)); }
  std::string_view handle(Position position) const {
    const unsigned char* at = textAt(position);
    return std::string_view(reinterpret_cast<const char*>(at + kTextWord + 1),
                            at[kTextWord] & ~kLineFeedFlag);
  }
  bool handleHasLineFeed(Position position) const {
    return (textAt(position)[kTextWord] & kLineFeedFlag) != 0;
  }
  // Starts fetching the text at position into the cache, for a read soon
  // after.
  void prefetch(Position position) const {
    const unsigned char* at = textAt(position);
    __builtin_prefetch(at);
    __builtin_prefetch(at + kTextWord + 1 + kHandleReadable - 1);  // the handle may reach the next line
  }

 private:
  // In a text's length byte: the handle holds an LF.
  static constexpr unsigned char kLineFeedFlag = 0x80;
  // Bytes after the last text, so that every handle has kHandleReadable.
  static constexpr std::size_t kTextSlack = kHandleReadable;
  // A record's handle is unmasked in whole words straight into its text.
  static_assert(kTextWord + 1 + userfile::StoredRecord::kHandleCopySize <= kMostTextBytes + kTextSlack);

  static constexpr std::size_t textBytes(std::size_t handle_length) {
    return kTextWord + (1 + handle_length + kTextWord - 1) / kTextWord * kTextWord;
  }
  unsigned char* texts() const { return static_cast<unsigned char*>(texts_.data()); }
  const unsigned char* textAt(Position position) const { return texts() + std::size_t{position} * kTextWord; }
  // Grows the texts for add of the record at record_index. Returns false
  // when the memory cannot be had.
  bool grow(std::int32_t record_index);
  bool resize(std::size_t bytes);

  support::LargeBlock texts_;
  std::size_t text_bytes_ = 0;  // in use, a multiple of 4
  std::size_t handles_ = 0;
  // Handles up to this many fit the memory held, of any length and at
  // text positions that fit 32 bits.
  std::size_t handles_with_room_ = 0;
  std::size_t expected_records_ = 0;
};

// The rows of one ranking: one entry per record read, with its value and,
// for a nonzero value, the record's handle in the store. Entries of value
// 0 are never printed; only their number is kept, for the ranks of the
// negative values after them. A row takes 8 bytes, and 8 more that its
// sort uses.
class RankTable {
 public:
  struct Row {
    std::size_t rank;  // the position among all entries, from 1
    std::int32_t record_index;
    std::int32_t value;
    std::string_view handle;  // HandleStore::kHandleReadable bytes readable
    bool handle_has_line_feed;
  };

  // The rows show the handles of store, which must outlive the table.
  explicit RankTable(const HandleStore& store) : store_(&store) {}
  // Moved, as a vector of tables moves them; one moved from is only to be
  // destroyed.
  RankTable(RankTable&&) = default;
  RankTable& operator=(RankTable&&) = delete;
  RankTable(const RankTable&) = delete;
  RankTable& operator=(const RankTable&) = delete;

  // The most memory that one ranking of records records takes, its
  // handles included: every entry a row. SIZE_MAX when that does not fit a
  // size.
  static std::size_t mostBytes(std::size_t records);

  // Makes room for rows more rows. Returns false when the memory cannot be
  // had (the table is then unchanged).
  bool reserve(std::size_t rows);
  // Says how many entries the table is likely to get in all, as
  // HandleStore::expectRecords does for its handles.
  void expectEntries(std::size_t entries) { expected_entries_ = entries; }
  // Adds an entry of value 0, which only counts.
  void addZero() { ++zeros_; }
  // Adds an entry of a nonzero value whose record's handle is at position
  // in the store. Returns false when the memory cannot be had (nothing is
  // added). REQUIRES: the positions come in the order their texts were
  // added to the store, which sort() relies on.
  bool addRow(std::int32_t value, HandleStore::Position position) {
    if (rows_ == row_capacity_ && !grow()) return false;
    slots()[rows_++] = {position, value};
    return true;
  }
  // Puts the rows into ranking order: the larger value first; between
  // equal values, the record nearer the start of the file first. Touches
  // only this table's own memory.
  void sort();

  // The entries added, zero ones included: ranks run from 1 to size().
  std::size_t size() const { return rows_ + zeros_; }
  // The entries of nonzero value: the report's rows.
  std::size_t rowCount() const { return rows_; }
  // Row k, for k below rowCount(): in ranking order once sorted, with its
  // rank; before that in the order added.
  Row row(std::size_t k) const {
    const Slot& slot = slots()[k];
    std::size_t rank = k + 1 + (slot.value < 0 ? zeros_ : 0);
    return {rank, store_->recordIndex(slot.position), slot.value, store_->handle(slot.position),
            store_->handleHasLineFeed(slot.position)};
  }
  // Starts fetching row k's handle into the cache, for a row() soon after.
  void prefetchRow(std::size_t k) const { store_->prefetch(slots()[k].position); }

 private:
  struct Slot {
    HandleStore::Position position = 0;
    std::int32_t value;
  };

  Slot* slots() const { return static_cast<Slot*>(slots_.data()); }
  bool grow();
  bool resize(std::size_t rows);

  const HandleStore* store_;
  // The rows, then as much room again for the sort.
  support::LargeBlock slots_;
  std::size_t rows_ = 0;
  std::size_t row_capacity_ = 0;
  std::size_t zeros_ = 0;
  std::size_t expected_entries_ = 0;
};

}  // namespace ranking

#endif  // KORVEN_RANKING_RANK_TABLE_H_

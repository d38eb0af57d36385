// The ranking table: the rows a collection keeps, one per record of
// nonzero value with the handle of the same read, and their sort into
// ranking order.
#ifndef KORVEN_RANKING_RANK_TABLE_H_
#define KORVEN_RANKING_RANK_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "userfile/user_record.h"

namespace ranking {

// The ranking table: one entry per record read, with its value and, for a
// nonzero value, the handle from the same read of the record, which is what
// the report prints. Entries of value 0 are never printed; only their
// number is kept, for the ranks of the negative values after them. A row
// (an entry of nonzero value) takes 8 bytes, with room for 8 more that the
// sort uses, and its text: the record index, the handle's length and its
// bytes, in whole 4-byte words (16 bytes for a handle of 10 bytes, 24 at
// most). The memory comes as large tables get it (os::allocateLarge);
// memory that cannot be had is reported, never thrown.
// Adding a record's entry while the room lasts, and reading a row, are
// inline: the collection adds one entry per record and the report reads
// one row per line.
class RankTable {
 public:
  struct Row {
    std::size_t rank;  // the position among all entries, from 1
    std::int32_t record_index;
    std::int32_t value;
    std::string_view handle;
    bool handle_has_line_feed;
  };

  // The table's contract with the report: from the start of each handle
  // (Row::handle) this many bytes may be read, so that a handle can be
  // copied in whole words (the bytes past it are never shown). The texts'
  // layout below keeps it.
  static constexpr std::size_t kHandleReadable = 24;

  // A row's text is laid out in whole words of this many bytes.
  static constexpr std::size_t kTextWord = 4;

  RankTable() = default;
  RankTable(const RankTable&) = delete;
  RankTable& operator=(const RankTable&) = delete;
  ~RankTable();

  // Makes room for the entries of records records, with handles of any
  // length, so that adding them needs no more memory. Returns 0, or -1 when
  // the memory cannot be had (the table is then unchanged).
  int reserve(std::size_t records);
  // The memory that reserve(records) asks for on an empty table: the most
  // the entries of records records can take. SIZE_MAX when that does not
  // fit a size.
  static std::size_t mostBytes(std::size_t records);
  // Says how many entries the table is likely to get in all. When its
  // memory runs short, it then grows to what the rows so far, in their
  // share of the entries so far, come to over the rest of those entries
  // (an eighth more, for a board whose later records count more often),
  // or to twice its rows when that is more or the estimate cannot be had.
  // Without it (or past that many entries) the table doubles.
  void expectEntries(std::size_t entries) { expected_entries_ = entries; }
  // Adds the entry of a record read in place: a nonzero value with the
  // record's handle, a zero value only to the count. Returns 0, or -1 when
  // the memory cannot be had (nothing is added). REQUIRES: record_index
  // above that of every entry added before (the records come in file
  // order), which sort() relies on.
  int add(std::int32_t record_index, std::int32_t value, const userfile::StoredRecord& record) {
    if (value == 0) {
      ++zeros_;
      return 0;
    }
    if (rows_ >= rows_with_room_) return addStoredRow(record_index, value, record);
    // The handle's bytes go straight to their place; those past its end
    // are overwritten by the next row or lie in the slack.
    userfile::StoredRecord::HandleFound found = record.unmaskHandle(texts_ + text_bytes_ + kTextWord + 1);
    placeRow(record_index, value, found.length, found.line_feed);
    return 0;
  }
  // Tables whose rows show the texts of another table, the text table,
  // which keeps the handle of every record that any table sharing it
  // ranks (the rankings of several counters from one read): room for the
  // entries of records records in each, their rows in one block that
  // text_table holds, with one room for their sorts, which come one after
  // another; a table that outgrows it moves its rows to memory of its own.
  // Returns 0, or -1 when the memory cannot be had (nothing changes).
  // REQUIRES: tables empty, with no memory reserved, and text_table
  // outlives them.
  static int reserveSharing(std::span<RankTable> tables, std::size_t records, RankTable& text_table);
  // Adds the entry of the record whose row text_table added last, from
  // the same read: a nonzero value as a row that shows that row's text,
  // a zero value only to the count. Returns 0, or -1 when the memory
  // cannot be had (nothing is added). REQUIRES: every row of this table
  // comes from text_table, which outlives it and takes no more rows once
  // this table is read.
  int addSharing(std::int32_t value, const RankTable& text_table) {
    if (value == 0) {
      ++zeros_;
      return 0;
    }
    if (rows_ == row_capacity_ && reserveRows(rows_ < 16 ? 16 : rows_ * 2) != 0) return -1;
    texts_in_use_ = &text_table.texts_;
    slots_[rows_++] = {text_table.slots_[text_table.rows_ - 1].text, value};
    return 0;
  }
  // Puts the rows into ranking order: the larger value first; between
  // equal values, the record nearer the start of the file first.
  void sort();

  // The entries added, zero ones included: ranks run from 1 to size().
  std::size_t size() const { return rows_ + zeros_; }
  // The entries of nonzero value: the report's rows.
  std::size_t rowCount() const { return rows_; }
  // Row k, for k below rowCount(): in ranking order once sorted, with its
  // rank; before that in the order added.
  Row row(std::size_t k) const {
    const Slot& slot = slots_[k];
    const unsigned char* text = *texts_in_use_ + std::size_t{slot.text} * kTextWord;
    unsigned char length = text[kTextWord];
    std::string_view handle(reinterpret_cast<const char*>(text + kTextWord + 1), length & ~kLineFeedFlag);
    std::size_t rank = k + 1 + (slot.value < 0 ? zeros_ : 0);
    return {rank, support::loadInt32(text), slot.value, handle, (length & kLineFeedFlag) != 0};
  }
  // Starts fetching row k's text into the cache, for a row() soon after.
  void prefetchRow(std::size_t k) const {
    const unsigned char* text = *texts_in_use_ + std::size_t{slots_[k].text} * kTextWord;
    __builtin_prefetch(text);
    __builtin_prefetch(text + kTextWord + 1 + kHandleReadable - 1);  // the handle may reach the next line
  }

 private:
  // In a text's length byte: the handle holds an LF.
  static constexpr unsigned char kLineFeedFlag = 0x80;
  // Bytes after the last text, so that every handle has kHandleReadable.
  static constexpr std::size_t kTextSlack = kHandleReadable;

  // A row's text: the record index in one word, then one byte with the
  // handle's length and whether it holds an LF, and the handle's bytes,
  // filled up to a whole word. The texts are followed by kTextSlack bytes
  // that belong to no text, so that the report can copy the bytes of a
  // handle in whole words.
  static constexpr std::size_t textBytes(std::size_t handle_length) {
    return kTextWord + (1 + handle_length + kTextWord - 1) / kTextWord * kTextWord;
  }
  static constexpr std::size_t kMostTextBytes =
      kTextWord + (1 + userfile::kHandleSize + kTextWord - 1) / kTextWord * kTextWord;
  // A record's handle is unmasked in whole words straight into its text.
  static_assert(kTextWord + 1 + userfile::StoredRecord::kHandleCopySize <= kMostTextBytes + kTextSlack);

  // A row as it is sorted; text is where its text starts in texts_, in words.
  struct Slot {
    std::uint32_t text;
    std::int32_t value;
  };

  // Adds a row with handle (at most 19 bytes), growing the memory.
  int addRow(std::int32_t record_index, std::int32_t value, std::string_view handle);
  // add for a record when rows_with_room_ is reached.
  int addStoredRow(std::int32_t record_index, std::int32_t value, const userfile::StoredRecord& record);
  // Completes the row whose handle has just been put at the end of the
  // texts: its record index, length byte and slot.
  void placeRow(std::int32_t record_index, std::int32_t value, std::size_t handle_length, bool line_feed) {
    unsigned char* text = texts_ + text_bytes_;
    support::storeInt32(text, record_index);
    text[kTextWord] = static_cast<unsigned char>(handle_length | (line_feed ? kLineFeedFlag : 0));
    slots_[rows_++] = {static_cast<std::uint32_t>(text_bytes_ / kTextWord), value};
    text_bytes_ += textBytes(handle_length);
  }
  // Sets rows_with_room_ after the memory has grown.
  void findRoom();
  int reserveRows(std::size_t rows);
  int reserveText(std::size_t bytes);
  // The rows that expectEntries leads to expect in all; 0 when it says
  // nothing more.
  std::size_t expectedRows() const;
  // Grow the rows, or the texts to hold at least wanted bytes, as
  // expectEntries says. Return 0, or -1 when the memory cannot be had.
  int growRows();
  int growText(std::size_t wanted);

  Slot* slots_ = nullptr;
  // Whether slots_ is this table's own block (with room for the sort after
  // the rows), or a part of its text table's block of shared rows, whose
  // room for sorting is sort_room_.
  bool owns_slots_ = true;
  Slot* sort_room_ = nullptr;
  // Held for the tables that share this table's texts: their rows.
  Slot* shared_rows_ = nullptr;
  std::size_t shared_rows_size_ = 0;  // in slots
  std::size_t rows_ = 0;
  std::size_t row_capacity_ = 0;
  unsigned char* texts_ = nullptr;
  // The texts the rows show: this table's own, or its text table's.
  unsigned char* const* texts_in_use_ = &texts_;
  std::size_t text_bytes_ = 0;  // in use, a multiple of 4
  std::size_t text_capacity_ = 0;
  std::size_t zeros_ = 0;
  // Rows up to this many can be added, with handles of any length and
  // text positions that fit 32 bits, in the memory held.
  std::size_t rows_with_room_ = 0;
  std::size_t expected_entries_ = 0;
};

}  // namespace ranking

#endif  // KORVEN_RANKING_RANK_TABLE_H_

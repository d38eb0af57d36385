#include "ranking/rank_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "os/os.h"

namespace ranking {
namespace {

constexpr std::size_t kWord = RankTable::kTextWord;

// Grows *block of *capacity groups of `per` elements, the first kept
// elements in use, to at least wanted groups, in
// memory for large tables (a fresh table is touched page by page, which
// costs more than filling it where the pages are small). Returns 0, or -1
// when the memory cannot be had (nothing changes).
template <typename T>
int grow(T** block, std::size_t* capacity, std::size_t kept, std::size_t wanted, std::size_t per = 1) {
  if (wanted <= *capacity) return 0;
  if (wanted > SIZE_MAX / sizeof(T) / per) return -1;
  auto* grown = static_cast<T*>(os::allocateLarge(wanted * per * sizeof(T)));
  if (grown == nullptr) return -1;
  if (kept > 0) std::memcpy(grown, *block, kept * sizeof(T));
  os::releaseLarge(*block, *capacity * per * sizeof(T));
  *block = grown;
  *capacity = wanted;
  return 0;
}

}  // namespace

RankTable::~RankTable() {
  if (owns_slots_) os::releaseLarge(slots_, row_capacity_ * 2 * sizeof(Slot));
  os::releaseLarge(texts_, text_capacity_);
  os::releaseLarge(shared_rows_, shared_rows_size_ * sizeof(Slot));
}

int RankTable::reserveRows(std::size_t rows) {
  if (!owns_slots_) {
    // Out of the shared block, into a block of its own.
    if (rows <= row_capacity_) return 0;
    Slot* own = nullptr;
    std::size_t capacity = 0;
    if (grow(&own, &capacity, 0, rows, 2) != 0) return -1;
    if (rows_ > 0) std::memcpy(own, slots_, rows_ * sizeof(Slot));
    slots_ = own;
    row_capacity_ = capacity;
    owns_slots_ = true;
    sort_room_ = nullptr;
    findRoom();
    return 0;
  }
  // Each row has a second slot, after all the rows, for the sort.
  if (grow(&slots_, &row_capacity_, rows_, rows, 2) != 0) return -1;
  findRoom();
  return 0;
}

int RankTable::reserveText(std::size_t bytes) {
  if (grow(&texts_, &text_capacity_, text_bytes_, bytes) != 0) return -1;
  findRoom();
  return 0;
}

int RankTable::reserve(std::size_t records) {
  if (records > (SIZE_MAX - kTextSlack - text_bytes_) / kMostTextBytes) return -1;
  std::size_t rows = rows_ + records;
  std::size_t text = text_bytes_ + records * kMostTextBytes + kTextSlack;
  // The rows first: when the texts cannot be had, the larger block of rows
  // stays unused, which changes nothing the table shows.
  if (reserveRows(rows) != 0 || reserveText(text) != 0) return -1;
  return 0;
}

std::size_t RankTable::mostBytes(std::size_t records) {
  constexpr std::size_t kPerRecord = 2 * sizeof(Slot) + kMostTextBytes;
  if (records > (SIZE_MAX - kTextSlack) / kPerRecord) return SIZE_MAX;
  return records * kPerRecord + kTextSlack;
}

std::size_t RankTable::expectedRows() const {
  std::size_t seen = size();
  if (expected_entries_ <= seen || rows_ == 0) return 0;
  std::size_t rest = expected_entries_ - seen;
  double share = static_cast<double>(rows_) / static_cast<double>(seen) * 1.125;
  double more = share >= 1 ? static_cast<double>(rest) : share * static_cast<double>(rest);
  return rows_ + static_cast<std::size_t>(more) + 1;
}

int RankTable::growRows() {
  std::size_t doubled = rows_ < 16 ? 16 : rows_ * 2;
  std::size_t expected = expectedRows();
  if (expected > doubled && reserveRows(expected) == 0) return 0;
  return reserveRows(doubled);
}

int RankTable::growText(std::size_t wanted) {
  std::size_t doubled = std::max(wanted, text_capacity_ < 256 ? 256 : text_capacity_ * 2);
  std::size_t expected = expectedRows();
  if (expected > rows_ && expected - rows_ <= (SIZE_MAX - wanted) / kMostTextBytes) {
    std::size_t text = wanted + (expected - rows_) * kMostTextBytes;
    if (text > doubled && reserveText(text) == 0) return 0;
  }
  return reserveText(doubled);
}

void RankTable::findRoom() {
  std::size_t text_room = text_capacity_ < text_bytes_ + kTextSlack ? 0 : text_capacity_ - text_bytes_ - kTextSlack;
  std::size_t positions = std::size_t{UINT32_MAX} * kWord - std::min(text_bytes_, std::size_t{UINT32_MAX} * kWord);
  std::size_t room = std::min({row_capacity_ - rows_, text_room / kMostTextBytes, positions / kMostTextBytes});
  rows_with_room_ = rows_ + room;
}

int RankTable::addRow(std::int32_t record_index, std::int32_t value, std::string_view handle) {
  std::size_t bytes = textBytes(handle.size());
  // Text positions are counted in words of 32 bits.
  if ((text_bytes_ + bytes) / kWord > UINT32_MAX) return -1;
  if (rows_ == row_capacity_ && growRows() != 0) return -1;
  std::size_t wanted = text_bytes_ + bytes + kTextSlack;
  if (wanted > text_capacity_ && growText(wanted) != 0) return -1;
  if (!handle.empty()) std::memcpy(texts_ + text_bytes_ + kWord + 1, handle.data(), handle.size());
  placeRow(record_index, value, handle.size(), handle.find('\n') != std::string_view::npos);
  return 0;
}

int RankTable::addStoredRow(std::int32_t record_index, std::int32_t value,
                            const userfile::StoredRecord& record) {
  unsigned char handle[userfile::StoredRecord::kHandleCopySize];
  userfile::StoredRecord::HandleFound found = record.unmaskHandle(handle);
  return addRow(record_index, value, std::string_view(reinterpret_cast<const char*>(handle), found.length));
}

int RankTable::reserveSharing(std::span<RankTable> tables, std::size_t records, RankTable& text_table) {
  // Each table's rows, then the room for sorting any one of them.
  std::size_t parts = tables.size() + 1;
  if (records == 0 || records > SIZE_MAX / sizeof(Slot) / parts) return -1;
  std::size_t size = parts * records;
  auto* block = static_cast<Slot*>(os::allocateLarge(size * sizeof(Slot)));
  if (block == nullptr) return -1;
  os::releaseLarge(text_table.shared_rows_, text_table.shared_rows_size_ * sizeof(Slot));
  text_table.shared_rows_ = block;
  text_table.shared_rows_size_ = size;
  for (std::size_t k = 0; k < tables.size(); ++k) {
    RankTable& table = tables[k];
    table.slots_ = block + k * records;
    table.row_capacity_ = records;
    table.owns_slots_ = false;
    table.sort_room_ = block + tables.size() * records;
    table.findRoom();
  }
  return 0;
}

namespace {

// The ranking order of rows in file order (as the collection adds them) is
// a stable sort by value, largest first, which a radix sort of the value
// does in a few linear passes over the rows and scratch room for as many.
// REQUIRES: size below 2^32 (a table holds at most 2^31 rows).
template <typename Slot>
void radixSortByValue(Slot* slots, std::size_t size, Slot* scratch) {
  // key: the value's bits with the sign flipped and then all inverted, so
  // that the largest value has the smallest key. It is sorted by digits of
  // 11 bits, lowest first; a digit that all keys share takes no pass, so
  // values below 2^22, as counters mostly are, take two passes.
  auto key = [](const Slot& s) { return ~(static_cast<std::uint32_t>(s.value) ^ 0x80000000u); };
  constexpr int kDigitBits = 11;
  constexpr std::uint32_t kDigits = 1u << kDigitBits;
  constexpr int kPasses = (32 + kDigitBits - 1) / kDigitBits;
  auto digit = [](std::uint32_t k, int pass) { return (k >> (kDigitBits * pass)) & (kDigits - 1); };
  // The counts (24 KiB) are kept off the stack, which may be small.
  std::unique_ptr<std::uint32_t[][kDigits]> counts(new std::uint32_t[kPasses][kDigits]());
  for (std::size_t i = 0; i < size; ++i) {
    std::uint32_t k = key(slots[i]);
    for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][digit(k, pass)];
  }
  Slot* from = slots;
  Slot* to = scratch;
  for (int pass = 0; pass < kPasses; ++pass) {
    std::uint32_t* place = counts[pass];
    if (place[digit(key(from[0]), pass)] == size) continue;  // one digit for all
    std::uint32_t start = 0;
    for (std::uint32_t d = 0; d < kDigits; ++d) {
      std::uint32_t c = place[d];
      place[d] = start;
      start += c;
    }
    for (std::size_t i = 0; i < size; ++i) to[place[digit(key(from[i]), pass)]++] = from[i];
    std::swap(from, to);
  }
  if (from != slots) std::copy(from, from + size, slots);
}

}  // namespace

void RankTable::sort() {
  if (rows_ < 2) return;
  radixSortByValue(slots_, rows_, owns_slots_ ? slots_ + row_capacity_ : sort_room_);
}

}  // namespace ranking

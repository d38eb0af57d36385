#include "ranking/rank_table.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace ranking {
namespace {

// How many items a table of in_use items, seen entries so far out of
// expected in all, grows to, at least least: what the items so far, in
// their share of the entries so far, come to over the rest of the entries
// (an eighth more, for a board whose later records count more often), or
// twice its items when that is more or the estimate cannot be had.
// Returns the estimate first and then the doubled size, for a caller that
// tries the first and falls back on the second.
struct Growth {
  std::size_t estimated;  // 0 when it says nothing more
  std::size_t doubled;
};

Growth growthOf(std::size_t in_use, std::size_t seen, std::size_t expected, std::size_t least) {
  std::size_t doubled = std::max({least, in_use < 16 ? std::size_t{16} : in_use * 2});
  if (expected <= seen || in_use == 0 || seen == 0) return {0, doubled};
  double share = static_cast<double>(in_use) / static_cast<double>(seen) * 1.125;
  double rest = static_cast<double>(expected - seen);
  double more = share >= 1 ? rest : share * rest;
  std::size_t estimated = in_use + static_cast<std::size_t>(more) + 1;
  return {estimated > doubled ? estimated : 0, doubled};
}

}  // namespace

bool HandleStore::resize(std::size_t bytes) {
  if (!texts_.resize(bytes, text_bytes_)) return false;
  // Text positions are counted in 32-bit words.
  std::size_t room = bytes - text_bytes_ - kTextSlack;
  std::size_t positions =
      std::size_t{UINT32_MAX} * kTextWord - std::min(text_bytes_, std::size_t{UINT32_MAX} * kTextWord);
  handles_with_room_ = handles_ + std::min(room, positions) / kMostTextBytes;
  return true;
}

bool HandleStore::reserve(std::size_t records) {
  if (records > (SIZE_MAX - kTextSlack - text_bytes_) / kMostTextBytes) return false;
  std::size_t bytes = text_bytes_ + records * kMostTextBytes + kTextSlack;
  if (bytes <= texts_.size()) return true;
  return resize(bytes);
}

bool HandleStore::grow(std::int32_t record_index) {
  Growth growth =
      growthOf(handles_, static_cast<std::size_t>(record_index) + 1, expected_records_, handles_ + 1);
  if (growth.estimated != 0 && reserve(growth.estimated - handles_) && handles_ < handles_with_room_)
    return true;
  if (!reserve(growth.doubled - handles_)) return false;
  return handles_ < handles_with_room_;  // false: no text position left
}

std::size_t RankTable::mostBytes(std::size_t records) {
  constexpr std::size_t kPerRecord = 2 * sizeof(Slot) + HandleStore::kMostTextBytes;
  if (records > (SIZE_MAX - HandleStore::kHandleReadable) / kPerRecord) return SIZE_MAX;
  return records * kPerRecord + HandleStore::kHandleReadable;
}

bool RankTable::resize(std::size_t rows) {
  // Each row has a second slot, after all the rows, for the sort.
  if (rows > SIZE_MAX / sizeof(Slot) / 2) return false;
  if (!slots_.resize(rows * 2 * sizeof(Slot), rows_ * sizeof(Slot))) return false;
  row_capacity_ = rows;
  return true;
}

bool RankTable::reserve(std::size_t rows) {
  if (rows > SIZE_MAX - rows_) return false;
  if (rows_ + rows <= row_capacity_) return true;
  return resize(rows_ + rows);
}

bool RankTable::grow() {
  Growth growth = growthOf(rows_, size(), expected_entries_, rows_ + 1);
  if (growth.estimated != 0 && resize(growth.estimated)) return true;
  return resize(growth.doubled);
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
  radixSortByValue(slots(), rows_, slots() + row_capacity_);
}

}  // namespace ranking

#include "ranking/ranking.h"

#include <algorithm>
#include <climits>
#include <charconv>
#include <cstring>
#include <string_view>

namespace ranking {
namespace {

constexpr char kUserFileName[] = "ID.DAT";

// "\r#%04d": back to the start of the line, then the record number (i is
// never negative) zero-padded to 4 digits, as one text.
void writeProgress(support::TextStream& err, std::int32_t i) {
  char text[16] = {'\r', '#'};
  char digits[10];
  std::size_t length =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, i).ptr - digits);
  std::size_t at = 2;
  for (std::size_t used = length; used < 4; ++used) text[at++] = '0';
  std::memcpy(text + at, digits, length);
  err.put(std::string_view(text, at + length));
}

}  // namespace

userfile::Counter categoryCounter(char category) {
  switch (category) {
    case 'l': return userfile::kLineBoardPosts;
    case 'u': return userfile::kUploads;
    case 'd': return userfile::kDownloads;
    case 'a': return userfile::kAccessCount;
    case 't': return userfile::kAccessSeconds;
    case 'c': return userfile::kChatSeconds;
    case 's': return userfile::kMailSent;
    case 'r': return userfile::kMailReceived;
    default: return userfile::kMessagesWritten;
  }
}

bool isTimeCategory(char category) { return category == 't' || category == 'c'; }

std::int32_t rankValue(const userfile::UserRecord& record, char category, char period) {
  userfile::Counter counter = categoryCounter(category);
  std::uint32_t minuend;
  std::uint32_t subtrahend = 0;
  switch (period) {
    case 'm':
      minuend = static_cast<std::uint32_t>(record.counter(userfile::kThisMonthOffset, counter));
      break;
    case 't':
      minuend = static_cast<std::uint32_t>(record.counter(userfile::kTotalOffset, counter));
      break;
    case 'a':
      minuend = static_cast<std::uint32_t>(record.counter(userfile::kTotalOffset, counter));
      subtrahend = static_cast<std::uint32_t>(record.counter(userfile::kThisMonthOffset, counter));
      break;
    default:
      minuend = static_cast<std::uint32_t>(record.counter(userfile::kLastMonthOffset, counter));
      break;
  }
  return static_cast<std::int32_t>(minuend - subtrahend);
}

int RankTable::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return 0;
  if (capacity > SIZE_MAX / sizeof(RankEntry)) return -1;
  void* grown = std::realloc(entries_, capacity * sizeof(RankEntry));
  if (grown == nullptr) return -1;
  entries_ = static_cast<RankEntry*>(grown);
  capacity_ = capacity;
  return 0;
}

int RankTable::append(const RankEntry& entry) {
  if (size_ == capacity_ && reserve(capacity_ < 16 ? 16 : capacity_ * 2) != 0) return -1;
  entries_[size_++] = entry;
  return 0;
}

namespace {

// The ranking order of a table whose entries are in file order (as the
// collection appends them) is a stable sort by value, largest first, which
// a radix sort of the value does in a few linear passes over the table and
// a scratch copy of it. Returns -1, leaving the table as it was, when the
// scratch copy cannot be had.
int radixSortByValue(RankEntry* entries, std::size_t size) {
  // key: the value's bits with the sign flipped and then all inverted, so
  // that the largest value has the smallest key.
  auto key = [](const RankEntry& e) { return ~(static_cast<std::uint32_t>(e.value) ^ 0x80000000u); };
  constexpr int kPasses = 4;  // one per byte of the key, lowest first
  std::size_t counts[kPasses][256] = {};
  for (std::size_t i = 0; i < size; ++i) {
    std::uint32_t k = key(entries[i]);
    for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][(k >> (8 * pass)) & 0xFF];
  }
  auto* scratch = static_cast<RankEntry*>(std::malloc(size * sizeof(RankEntry)));
  if (scratch == nullptr) return -1;
  RankEntry* from = entries;
  RankEntry* to = scratch;
  for (int pass = 0; pass < kPasses; ++pass) {
    std::size_t* count = counts[pass];
    if (count[(key(from[0]) >> (8 * pass)) & 0xFF] == size) continue;  // one byte value for all
    std::size_t start = 0;
    for (int b = 0; b < 256; ++b) {
      std::size_t c = count[b];
      count[b] = start;
      start += c;
    }
    for (std::size_t i = 0; i < size; ++i) to[count[(key(from[i]) >> (8 * pass)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != entries) std::copy(from, from + size, entries);
  std::free(scratch);
  return 0;
}

}  // namespace

void RankTable::sort() {
  if (size_ < 2) return;
  auto by_index = [](const RankEntry& a, const RankEntry& b) { return a.record_index < b.record_index; };
  auto by_rank = [](const RankEntry& a, const RankEntry& b) { return compareEntries(a, b); };
  if (std::is_sorted(entries_, entries_ + size_, by_index) &&
      radixSortByValue(entries_, size_) == 0) {
    return;
  }
  std::sort(entries_, entries_ + size_, by_rank);
}

int collectRanking(const Choice& choice, const sysfile::SystemRecord& system,
                   userfile::UserFile& user, support::TextStream& err, RankTable* table) {
  std::string path = system.systemFilePath(kUserFileName);
  userfile::configure(path.c_str(), system.idPrefix(), system.reservedId(), system.record0Id());

  // A user file that can be neither opened nor created is found out
  // before the first record is read.
  user.attach();
  if (!user.attached()) return kUserFileUnusable;
  std::int32_t n = user.recordCount();
  if (table->reserve(static_cast<std::size_t>(n) + 1) != 0) return kAbnormalStatus;
  for (std::int32_t i = 0;; ++i) {
    writeProgress(err, i);
    if (user.readRecord(i, 1) != 0) break;
    if (table->append({i, rankValue(user.record(), choice.category, choice.period)}) != 0) {
      return kAbnormalStatus;
    }
    if (i == INT32_MAX) break;
  }
  table->sort();
  return 0;
}

}  // namespace ranking


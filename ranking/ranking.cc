#include "ranking/ranking.h"

#include <algorithm>
#include <climits>
#include <new>

namespace ranking {
namespace {

constexpr char kUserFileName[] = "ID.DAT";

void writeProgress(support::TextStream& err, std::int32_t i) {
  err.put('\r').put('#').putNumber(i, 4, true);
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

void RankTable::sort() { std::sort(entries_, entries_ + size_, compareEntries); }

int collectRanking(const Choice& choice, const sysfile::SystemRecord& system,
                   userfile::UserFile& user, support::TextStream& err, RankTable* table) {
  std::string path = system.systemFilePath(kUserFileName);
  userfile::configure(path.c_str(), system.idPrefix(), system.reservedId(), system.record0Id());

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


// Fuzz target: decoding one user record. Unmasking, the user ID, the value
// of every counter and period of the record read in place, and the record
// as the user file reads it from ID.DAT, each against the rules
// written out here (the month index of a stamp is support::monthIndex,
// which the time-zone target checks on its own).
//
// Input: a TZ choice, the current time, a record index, the shape of the
// file, the three ID settings (9 bytes each) and the 2048 stored bytes of
// the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/scratch.h"
#include "fuzz/zone_setting.h"
#include "ranking/collection.h"
#include "program/command_line.h"
#include "support/time_value.h"
#include "tools/user_record.h"
#include "userfile/clock_testing.h"
#include "userfile/month_roll.h"
#include "userfile/user_file.h"
#include "userfile/user_ids.h"
#include "userfile/user_record.h"

namespace {

using board::UserRecord;

const char* const kZones[] = {nullptr, "JST-9", "EST5EDT", "GMT0", "UTC+24", "ABC-24XYZ", "PST8PDT", "xx"};

std::int64_t clock_now = 0;
std::int64_t fuzzClock() { return clock_now; }

// Counter positions within a block, by category letter.
struct CategoryPosition {
  char category;
  int position;
};
const CategoryPosition kCategories[] = {{'w', 0}, {'l', 1}, {'u', 2}, {'d', 3}, {'a', 4},
                                        {'t', 5}, {'c', 6}, {'s', 7}, {'r', 8}};

std::uint32_t storedWord(const UserRecord& record, std::size_t offset) {
  const unsigned char* b = &record.bytes[offset];
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint32_t storedCounter(const UserRecord& record, std::size_t block, int position) {
  return storedWord(record, block + 4 * static_cast<std::size_t>(position));
}

void checkMasking(const UserRecord& stored) {
  UserRecord once = stored;
  once.applyMask(userfile::kRecordMask);
  for (std::size_t i = 0; i < userfile::kRecordSize; ++i) {
    unsigned char expected = i < userfile::kMaskedSize
                                 ? static_cast<unsigned char>(stored.bytes[i] ^ userfile::kRecordMask)
                                 : stored.bytes[i];
    FUZZ_CHECK(once.bytes[i] == expected);
  }
  once.applyMask(userfile::kRecordMask);
  FUZZ_CHECK(once.bytes == stored.bytes);
}

// What the roll-over of months does to a record stamped in month stamped,
// read in month current.
enum class Roll { kKeep, kMove, kClear };
Roll rollOf(int stamped, int current) {
  if (stamped + 1 == current) return Roll::kMove;
  if (stamped + 1 < current) return Roll::kClear;
  return Roll::kKeep;
}

Roll rollAtClock(const UserRecord& unmasked) {
  support::TimeZone zone = support::parseTimeZone(std::getenv("TZ"));
  auto stamp = static_cast<std::int32_t>(storedWord(unmasked, userfile::kCountersStampOffset));
  return rollOf(support::monthIndex(stamp, zone), support::monthIndex(clock_now, zone));
}

// The values of the record read in place (stored) against the counters of
// its unmasked bytes, with the monthly blocks rolled over to the month of
// the clock.
void checkValues(const UserRecord& stored, const UserRecord& unmasked) {
  userfile::MonthRoll months;
  Roll roll = rollAtClock(unmasked);
  userfile::StoredRecord view(stored.bytes.data(), userfile::kRecordMask);
  for (const CategoryPosition& c : kCategories) {
    std::uint32_t total = storedCounter(unmasked, userfile::kTotalOffset, c.position);
    std::uint32_t this_month = storedCounter(unmasked, userfile::kThisMonthOffset, c.position);
    std::uint32_t last_month = storedCounter(unmasked, userfile::kLastMonthOffset, c.position);
    if (roll == Roll::kMove) last_month = this_month;
    if (roll != Roll::kKeep) this_month = 0;
    if (roll == Roll::kClear) last_month = 0;
    auto value = [&](ranking::Period period) {
      return ranking::storedValue(view, static_cast<userfile::Counter>(c.position), period,
                                  months.of(view.countersStamp()));
    };
    FUZZ_CHECK(value(ranking::Period::kThisMonth) == static_cast<std::int32_t>(this_month));
    FUZZ_CHECK(value(ranking::Period::kLastMonth) == static_cast<std::int32_t>(last_month));
    FUZZ_CHECK(value(ranking::Period::kTotal) == static_cast<std::int32_t>(total));
    FUZZ_CHECK(value(ranking::Period::kAllButThisMonth) == static_cast<std::int32_t>(total - this_month));
  }
}

// The text of a 9-byte ID setting as the module keeps it: at most 8 bytes.
std::string settingText(const char* field) {
  std::size_t n = 0;
  while (n < userfile::kIdWidth && field[n] != '\0') ++n;
  return std::string(field, n);
}

void checkUserId(std::int32_t n, const char* prefix, const char* reserved, const char* record0) {
  userfile::UserId out;
  std::memset(out, 0x7F, sizeof out);
  userfile::UserIds(prefix, reserved, record0).of(out, n);
  FUZZ_CHECK(out[userfile::kIdWidth] == '\0');
  std::size_t length = std::strlen(out);
  for (std::size_t i = length; i <= userfile::kIdWidth; ++i) FUZZ_CHECK(out[i] == '\0');
  std::string id(out, length);

  if (n == -1) {
    FUZZ_CHECK(id == settingText(reserved));
    return;
  }
  if (n == 0) {
    FUZZ_CHECK(id == settingText(record0));
    return;
  }
  std::string head = settingText(prefix);
  FUZZ_CHECK(id.compare(0, head.size(), head) == 0);
  std::size_t room = userfile::kIdWidth - head.size();
  std::string number = id.substr(head.size());
  FUZZ_CHECK(number.size() == room);
  if (room == 0) return;

  // The number is the low 16 bits of n, signed, padded with zeros to fill
  // the ID, or cut to its leading digits when it does not fit.
  int low = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(n)));
  std::string plain = std::to_string(low);
  if (plain.size() >= room) {
    FUZZ_CHECK(number == plain.substr(0, room));
    return;
  }
  std::size_t digits_from = low < 0 ? 1 : 0;
  if (low < 0) FUZZ_CHECK(number[0] == '-');
  for (std::size_t i = digits_from; i < number.size(); ++i) {
    FUZZ_CHECK(number[i] >= '0' && number[i] <= '9');
  }
  FUZZ_CHECK(std::strtol(number.c_str(), nullptr, 10) == low);
}

// Reads the record back through the user file from an ID.DAT that
// holds it at index among count records of zeros: the stored bytes, in
// place, that checkValues decodes.
void checkFileRead(const UserRecord& stored, std::int32_t index, std::int32_t count,
                   std::int32_t other_index) {
  std::string image(static_cast<std::size_t>(count) * userfile::kRecordSize, '\0');
  std::memcpy(&image[static_cast<std::size_t>(index) * userfile::kRecordSize], stored.bytes.data(),
              userfile::kRecordSize);
  std::string path = fuzz::scratchDirectory() + "/ID.DAT";
  fuzz::writeWholeFile(path, image);

  {
    userfile::UserFile user(path, userfile::kRecordMask);
    FUZZ_CHECK(user.open(false) == os::OpenStatus::kOpened);
    const unsigned char* bytes = nullptr;
    std::int32_t got = user.storedRecords(index, &bytes);
    FUZZ_CHECK(got >= 1 && got <= count - index);
    FUZZ_CHECK(std::memcmp(bytes, stored.bytes.data(), userfile::kRecordSize) == 0);

    FUZZ_CHECK(user.storedRecords(count, &bytes) == 0);
    FUZZ_CHECK(user.readError() == 0);

    bool inside = other_index >= 0 && other_index < count;
    std::int32_t other = user.storedRecords(other_index, &bytes);
    FUZZ_CHECK(inside ? other >= 1 && other <= count - other_index : other == 0);
  }
  FUZZ_CHECK(fuzz::readWholeFile(path) == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  fuzz::setZone(kZones[in.byte() % (sizeof kZones / sizeof kZones[0])]);
  clock_now = in.int32();
  userfile::setClockForTesting(fuzzClock);
  std::int32_t other_index = in.int32();
  std::uint8_t shape = in.byte();
  std::int32_t index = shape % 3;
  std::int32_t count = index + 1 + (shape / 3) % 2;

  char prefix[10] = {}, reserved[10] = {}, record0[10] = {};
  std::memcpy(prefix, in.paddedBytes(9).data(), 9);
  std::memcpy(reserved, in.paddedBytes(9).data(), 9);
  std::memcpy(record0, in.paddedBytes(9).data(), 9);

  UserRecord stored;
  std::memcpy(stored.bytes.data(), in.paddedBytes(userfile::kRecordSize).data(), userfile::kRecordSize);

  checkMasking(stored);
  UserRecord unmasked = stored;
  if (stored.bytes[userfile::kScrambleFlagOffset] != 0) unmasked.applyMask(userfile::kRecordMask);
  checkValues(stored, unmasked);
  for (std::int32_t n : {other_index, std::int32_t{-1}, std::int32_t{0}, index}) {
    checkUserId(n, prefix, reserved, record0);
  }
  checkFileRead(stored, index, count, other_index);
  return 0;
}

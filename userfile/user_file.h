// Reading the user file, a record at a time or a read-ahead window of
// records in place. The module keeps one shared stream on the file, opened
// by the first UserFile object that attaches and closed when the last one
// detaches; a record read whole is unmasked, given the user's ID of its
// index and, when asked, its monthly counters rolled forward to the
// current month, in memory only, with the same decoding as records read
// in place (StoredRecord, UserIds, MonthRoll). Nothing is ever written to
// the file.
#ifndef KORVEN_USERFILE_USER_FILE_H_
#define KORVEN_USERFILE_USER_FILE_H_

#include <cstdint>
#include <cstring>

#include "support/decimal.h"
#include "support/time_value.h"
#include "userfile/user_record.h"

namespace userfile {

// Width of a user ID and of the ID settings: 8 characters and a NUL.
inline constexpr std::size_t kIdWidth = 8;
using UserId = char[kIdWidth + 1];

// Sets the module's path and ID settings (each ID cut to 8 bytes) and marks
// it configured. Opens nothing.
void configure(const char* path, const char* id_prefix, const char* reserved_id,
               const char* record0_id);

// Puts the module in its initial state: empty path and IDs, not configured,
// no stream, attach count 0. REQUIRES: no UserFile object is attached.
void resetModule();

// The module's exit step: releases the path's buffer (the stream is closed
// by the last detach, never here).
void releaseModule();

// The user IDs under one set of ID settings, which are read once, when it
// is made. The user ID of record n is reserved_id for -1, record0_id for
// 0, else the ID prefix followed by the low 16 bits of n as a signed
// decimal number zero-padded to fill 8 characters, all cut to 8
// characters.
class UserIds {
 public:
  UserIds(const char* id_prefix, const char* reserved_id, const char* record0_id);

  // Writes record n's user ID into out and returns its length: 8, or less
  // for record 0 and record -1 when their settings are shorter.
  std::size_t of(UserId& out, std::int32_t n) const;
  // The same ID written at out, without a NUL, where a text is being built
  // (the bytes after the ID, up to out + 24, may be overwritten too).
  // REQUIRES: room for 24 bytes at out.
  std::size_t write(char* out, std::int32_t n) const {
    if (n == -1 || n == 0 || prefix_length_ > kIdWidth - kWidestNumber) return writeOther(out, n);
    // The prefix, then the number as "%0*d" writes it with a width of
    // 8 - k, which the number always fits, its sign included: the prefix,
    // zeros, and the low 16 bits' magnitude in five digits (zero-padded)
    // at the end. Records come in rank order, so the number of digits and
    // the sign change at random: they are written without a branch.
    int number = static_cast<std::int16_t>(static_cast<std::uint32_t>(n) & 0xFFFF);
    unsigned magnitude = static_cast<unsigned>(number < 0 ? -number : number);
    std::memcpy(out, prefix_and_zeros_, kIdWidth);
    unsigned low = magnitude % 10000;
    out[3] = static_cast<char>('0' + magnitude / 10000);
    support::writeDecimalPair(out + 4, low / 100);
    support::writeDecimalPair(out + 6, low % 100);
    out[number < 0 ? prefix_length_ : kIdWidth] = '-';  // past the ID when there is no sign
    return kIdWidth;
  }

 private:
  // The widest number of an ID: "-32768".
  static constexpr std::size_t kWidestNumber = 6;

  // write for records 0 and -1, and for prefixes too long for the number.
  std::size_t writeOther(char* out, std::int32_t n) const;

  UserId prefix_;
  std::size_t prefix_length_;
  char prefix_and_zeros_[kIdWidth];  // the prefix, then '0' up to 8 characters
  UserId reserved_;
  UserId record0_;
};

// What the roll-over of months, which brings a record's monthly blocks up
// to the current month, does to them.
enum class Roll {
  kKeep,   // stamped in the current month or later: both as stored
  kMove,   // stamped in the month before: this_month moves to last_month
  kClear,  // stamped earlier: both zero
};

// The roll-over of a record stamped in month stamped, the current month
// being current_month (both as support::monthIndex counts).
inline Roll rollOf(int stamped, std::int16_t current_month) {
  if (stamped + 1 == current_month) return Roll::kMove;
  if (stamped + 1 < current_month) return Roll::kClear;
  return Roll::kKeep;
}

// The roll-over for the records of one run, against one current month: TZ
// is read and the current month worked out once, when it is made, from the
// clock that reads take the current time from.
class MonthRoll {
 public:
  MonthRoll();

  // What the roll-over does to a record whose counters_stamp is stamp.
  Roll of(std::int32_t stamp) { return rollOf(stamps_.monthOf(stamp), current_); }

  // The clock reading the current month was worked out from, and the zone.
  std::int64_t time() const { return time_; }
  const support::TimeZone& zone() const { return stamps_.zone(); }

 private:
  support::StampMonths stamps_;
  std::int64_t time_;
  std::int16_t current_;
};

// Replaces the clock that reads take the current time from (tests only);
// nullptr restores the system clock.
void setClockForTesting(std::int64_t (*clock)());

// Whether readRecord rolls a record's monthly counters forward.
enum class ReadMode {
  kAsStored,  // the counters as stored (after unmasking)
  kRollOver,  // the monthly blocks brought up to the current month
};

class UserFile {
 public:
  // Attaches when the module is configured, and fills the buffer with the
  // empty-record values.
  UserFile();
  ~UserFile();
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  // Joins the shared stream, opening the file for reading when this is the
  // first attachment, after creating it empty when it is missing (never
  // touching a file that exists). Does nothing when the module is not
  // configured or the object is attached already; the object stays
  // detached when the file can be neither opened nor created, or is not a
  // regular file.
  void attach();
  // Leaves the shared stream, closing it when this was the last attachment.
  void detach();
  bool attached() const { return attached_; }

  // The number of whole records in the file; 0 when the file cannot be used.
  std::int32_t recordCount();

  // Reads record n into the buffer, unmasks it, derives its user ID and,
  // with ReadMode::kRollOver, rolls its monthly counters forward. Returns 0, or -1
  // when no whole record n could be read (the buffer then holds the
  // empty-record values, unless the object could not attach at all):
  // readError() tells a failed read from the end of the file.
  int readRecord(std::int32_t n, ReadMode mode);

  // The stored bytes (masked as the file holds them, not rolled over) of
  // the whole records from record first on that one read-ahead window
  // holds, in place, so that a scan of the file in order copies nothing:
  // *bytes is set to record first and the number of records is returned,
  // 0 when no whole record first could be read. The bytes stay valid until
  // the next read of either kind. The buffer and the user ID stay as they
  // are, unless the window's memory could not be had: then record first
  // alone is read into the buffer. After 0, readError() tells a failed
  // read from the end of the file.
  std::int32_t storedRecords(std::int32_t first, const unsigned char** bytes);

  // The system's error number when the last read of either kind found no
  // whole record because the system failed to read the file; 0 when it
  // succeeded or met the end of the file, or the object is not attached.
  int readError() const;

  // The empty-record values into the buffer and "--------" as user ID.
  void resetRecord();

  const UserRecord& record() const { return record_; }
  const char* userId() const { return user_id_; }

 private:
  UserRecord record_;
  bool attached_;
  UserId user_id_;
};

}  // namespace userfile

#endif  // KORVEN_USERFILE_USER_FILE_H_

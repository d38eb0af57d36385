// User IDs: the ID of a record comes from its index and the system
// record's three ID settings, never from the record itself.
#ifndef KORVEN_USERFILE_USER_IDS_H_
#define KORVEN_USERFILE_USER_IDS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/decimal.h"

namespace userfile {

// Width of a user ID and of the ID settings: 8 characters and a NUL.
inline constexpr std::size_t kIdWidth = 8;
using UserId = char[kIdWidth + 1];

// The user IDs under one set of ID settings, which are copied when it is
// made: each setting's bytes up to its first NUL, at most 8. The user ID
// of record n is reserved_id for -1, record0_id for 0, else the ID prefix
// followed by the low 16 bits of n as a signed decimal number zero-padded
// to fill 8 characters, all cut to 8 characters.
class UserIds {
 public:
  UserIds(std::string_view id_prefix, std::string_view reserved_id, std::string_view record0_id);

  // Whether the ID prefix is so long that some numbers are cut short, so
  // that two records of different numbers may have one ID.
  bool cutsNumbers() const { return prefix_length_ > kIdWidth - kWidestNumber; }

  // Writes record n's user ID into out and returns its length: 8, or less
  // for record 0 and record -1 when their settings are shorter.
  std::size_t of(UserId& out, std::int32_t n) const;
  // The bytes write may overwrite at out: the ID and some after it.
  static constexpr std::size_t kWriteRoom = 24;

  // The same ID written at out, without a NUL, where a text is being built
  // (the bytes after the ID, up to out + kWriteRoom, may be overwritten
  // too). REQUIRES: room for kWriteRoom bytes at out.
  std::size_t write(char* out, std::int32_t n) const {
    if (n == -1 || n == 0 || cutsNumbers()) return writeOther(out, n);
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

}  // namespace userfile

#endif  // KORVEN_USERFILE_USER_IDS_H_

// The user record of ID.DAT: 2048 bytes per user, numbers little-endian,
// the first 1024 bytes stored masked when scramble_flag is set, read in
// place (StoredRecord). Only the fields the ranking needs are named here.
#ifndef KORVEN_USERFILE_USER_RECORD_H_
#define KORVEN_USERFILE_USER_RECORD_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "support/little_endian.h"

namespace userfile {

// The byte XORed over bytes 0 to 1023 of a masked record, as the program
// is built (KORVEN_RECORD_MASK); it must equal the host's. A run may use
// another (--mask): the user file is made with the mask of the run.
#ifndef KORVEN_RECORD_MASK
#define KORVEN_RECORD_MASK 0x5A
#endif
inline constexpr unsigned char kRecordMask = KORVEN_RECORD_MASK;

inline constexpr std::size_t kRecordSize = 2048;
inline constexpr std::size_t kMaskedSize = 1024;

// Field offsets within a record.
inline constexpr std::size_t kRecordNumberOffset = 0;
inline constexpr std::size_t kHandleOffset = 4;
inline constexpr std::size_t kHandleSize = 19;
inline constexpr std::size_t kFirstStampOffset = 275;
inline constexpr std::size_t kCountersStampOffset = 279;
inline constexpr std::size_t kThirdStampOffset = 283;
inline constexpr std::size_t kInitialWordOffset = 287;
inline constexpr std::size_t kTotalOffset = 933;
inline constexpr std::size_t kThisMonthOffset = 969;
inline constexpr std::size_t kLastMonthOffset = 1017;
inline constexpr std::size_t kScrambleFlagOffset = 1078;

// record_number of an empty record.
inline constexpr std::int32_t kEmptyRecordNumber = -2;

// The nine counters of a CounterBlock, in their order within the block.
enum Counter : int {
  kMessagesWritten,
  kLineBoardPosts,
  kUploads,
  kDownloads,
  kAccessCount,
  kAccessSeconds,
  kChatSeconds,
  kMailSent,
  kMailReceived,
  kCounterCount
};

// A record's bytes as the file stores them, read in place: each field is
// unmasked as it is read, so reading a few fields touches only those bytes.
class StoredRecord {
 public:
  // The record at bytes, stored masked with mask when its scramble_flag
  // is set. REQUIRES: bytes holds a whole record (kRecordSize bytes) while
  // the view is used.
  StoredRecord(const unsigned char* bytes, unsigned char mask)
      : bytes_(bytes), mask_(bytes[kScrambleFlagOffset] != 0 ? mask : 0) {}

  std::int32_t recordNumber() const { return int32At(kRecordNumberOffset); }
  std::int32_t countersStamp() const { return int32At(kCountersStampOffset); }
  std::int32_t counter(std::size_t block_offset, Counter c) const {
    return int32At(block_offset + 4 * static_cast<std::size_t>(c));
  }
  // The handle as unmaskHandle finds it: its length up to the first NUL
  // (at most 19 bytes), and whether an LF lies within that.
  struct HandleFound {
    std::size_t length;
    bool line_feed;
  };
  // The bytes unmaskHandle writes: the handle's 19 and the 5 after it.
  static constexpr std::size_t kHandleCopySize = 24;
  // Writes the handle's bytes and the 5 after them, unmasked, at out
  // (kHandleCopySize bytes) and returns what the handle holds. Eight bytes
  // are looked at a time, without a loop over the bytes.
  HandleFound unmaskHandle(unsigned char* out) const {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    // The high bit of each zero byte, and maybe of bytes after one: the
    // lowest bit set is always the first zero byte's.
    auto zeroBytes = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
    // The bytes of the word that starts at word_start that lie before end.
    auto before = [](std::size_t end, std::size_t word_start) -> std::uint64_t {
      if (end <= word_start) return 0;
      std::size_t bytes = end - word_start;
      return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
    };
    std::uint64_t words[3];
    std::uint64_t nuls[3];
    for (int w = 0; w < 3; ++w) {
      words[w] = support::loadUint64(bytes_ + kHandleOffset + 8 * w) ^ kOnes * mask_;
      support::storeUint64(out + 8 * w, words[w]);
      nuls[w] = zeroBytes(words[w]);
    }
    nuls[2] |= std::uint64_t{0x80} << (8 * (kHandleSize - 16));  // no NUL: the end of the field
    std::size_t length = nuls[0] != 0   ? static_cast<std::size_t>(std::countr_zero(nuls[0])) / 8
                         : nuls[1] != 0 ? 8 + static_cast<std::size_t>(std::countr_zero(nuls[1])) / 8
                                        : 16 + static_cast<std::size_t>(std::countr_zero(nuls[2])) / 8;
    // An LF flagged within the handle is one, or lies after one there.
    // Most handles have none in any of the bytes looked at.
    std::uint64_t line_feeds[3];
    for (int w = 0; w < 3; ++w) line_feeds[w] = zeroBytes(words[w] ^ kOnes * '\n');
    if ((line_feeds[0] | line_feeds[1] | line_feeds[2]) == 0) return {length, false};
    std::uint64_t within = 0;
    for (int w = 0; w < 3; ++w) within |= line_feeds[w] & before(length, 8 * static_cast<std::size_t>(w));
    return {length, within != 0};
  }

 private:
  // The signed 32-bit number at offset, its bytes below kMaskedSize unmasked.
  std::int32_t int32At(std::size_t offset) const {
    std::uint32_t value = static_cast<std::uint32_t>(support::loadInt32(bytes_ + offset));
    if (offset < kMaskedSize) {
      std::uint32_t mask = 0x01010101u * mask_;
      if (offset + 4 > kMaskedSize) mask >>= 8 * (offset + 4 - kMaskedSize);
      value ^= mask;
    }
    return static_cast<std::int32_t>(value);
  }

  const unsigned char* bytes_;
  unsigned char mask_;  // 0 for a record stored unmasked
};

}  // namespace userfile

#endif  // KORVEN_USERFILE_USER_RECORD_H_

#include "userfile/user_record.h"

#include <cstring>

#include "support/fixed_text.h"

namespace userfile {

std::string_view UserRecord::handle() const {
  return support::fieldText(reinterpret_cast<const char*>(&bytes[kHandleOffset]), kHandleSize);
}

CounterBlock UserRecord::block(std::size_t offset) const {
  CounterBlock block;
  for (int i = 0; i < kCounterCount; ++i) block.counters[i] = loadInt32(&bytes[offset + 4 * i]);
  return block;
}

void UserRecord::setBlock(std::size_t offset, const CounterBlock& block) {
  for (int i = 0; i < kCounterCount; ++i) storeInt32(&bytes[offset + 4 * i], block.counters[i]);
}

// Leaves the byte at kScrambleFlagOffset alone; StoredRecord unmasks only if the caller sets it.
void UserRecord::applyMask(unsigned char mask) {
  // Eight bytes at a time: the same XOR of every byte.
  const std::uint64_t word_mask = 0x0101010101010101u * mask;
  for (std::size_t i = 0; i < kMaskedSize; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, &bytes[i], sizeof word);
    word ^= word_mask;
    std::memcpy(&bytes[i], &word, sizeof word);
  }
}

void UserRecord::makeEmpty(std::int32_t now) {
  bytes.fill(0);
  storeInt32(&bytes[kRecordNumberOffset], kEmptyRecordNumber);
  bytes[kInitialWordOffset] = 1;
  storeInt32(&bytes[kFirstStampOffset], now);
  storeInt32(&bytes[kCountersStampOffset], now);
  storeInt32(&bytes[kThirdStampOffset], now);
}

std::string_view StoredRecord::copyHandle(char (&out)[kHandleSize]) const {
  // Unmasked eight bytes at a time, the last eight overlapping the middle
  // ones. The handle ends at the first NUL: a word without a zero byte
  // holds none, the rest is looked through byte by byte.
  const std::uint64_t word_mask = 0x0101010101010101u * mask_;
  std::uint64_t words[3];
  const std::size_t starts[3] = {0, 8, kHandleSize - 8};
  for (int w = 0; w < 3; ++w) {
    std::memcpy(&words[w], bytes_ + kHandleOffset + starts[w], sizeof words[w]);
    words[w] ^= word_mask;
    std::memcpy(out + starts[w], &words[w], sizeof words[w]);
  }
  auto hasZeroByte = [](std::uint64_t word) {
    return ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0;
  };
  std::size_t length = 0;
  while (length < 16 && !hasZeroByte(words[length / 8])) length += 8;
  while (length < kHandleSize && out[length] != '\0') ++length;
  return std::string_view(out, length);
}

}  // namespace userfile

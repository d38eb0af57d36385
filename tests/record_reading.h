// For the unit tests of user records: a record the board writer made, read
// back by hand and in place, as korven reads records.
#ifndef KORVEN_TESTS_RECORD_READING_H_
#define KORVEN_TESTS_RECORD_READING_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/user_record.h"
#include "userfile/user_record.h"

namespace records {

// The four little-endian bytes at offset as a signed number, by hand.
inline std::int32_t get32(const board::UserRecord& record, std::size_t offset) {
  std::uint32_t value = record.bytes[offset] | record.bytes[offset + 1] << 8 |
                        record.bytes[offset + 2] << 16 |
                        static_cast<std::uint32_t>(record.bytes[offset + 3]) << 24;
  return static_cast<std::int32_t>(value);
}

// A record read in place as korven reads it, with the mask it is built with.
inline userfile::StoredRecord inPlace(const board::UserRecord& record) {
  return userfile::StoredRecord(record.bytes.data(), userfile::kRecordMask);
}

// The handle of a record read in place.
inline std::string handleOf(const board::UserRecord& record) {
  unsigned char handle[userfile::StoredRecord::kHandleCopySize];
  userfile::StoredRecord::HandleFound found = inPlace(record).unmaskHandle(handle);
  return std::string(reinterpret_cast<const char*>(handle), found.length);
}

}  // namespace records

#endif  // KORVEN_TESTS_RECORD_READING_H_

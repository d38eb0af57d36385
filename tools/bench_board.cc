// korven-bench-board: writes a large board for timing korven: KT.BIN and an
// ID.DAT of COUNT masked records stamped now, so that the roll-over keeps
// every record's this_month counters.
//   korven-bench-board DIRECTORY COUNT all|tenth [japanese]
// With "all" every counter of every block is nonzero, so every row of any
// ranking is printed; with "tenth" only every tenth record (indexes 0, 10,
// 20, ...) has nonzero counters and the others are all zero. Handles are
// "user" and the record index, or with "japanese" 表示ソフト (in Shift-JIS)
// and the index, as a Japanese board's are.
// One record is encoded once; each index then patches its record number,
// handle and counters into a copy, and the records are streamed out in
// large blocks.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "os/os.h"
#include "os/tooling.h"
#include "support/path.h"
#include "tools/board.h"

namespace {

constexpr std::size_t kRecordsPerWrite = 64;  // 128 KiB a write

// Stores value at offset of a record image that is masked with mask (0 for
// an unmasked image).
void patchInt32(unsigned char* record, std::size_t offset, std::int32_t value, unsigned char mask) {
  support::storeInt32(record + offset, value);
  for (int i = 0; i < 4; ++i) record[offset + i] ^= mask;
}

// A counter value that varies from record to record, never 0: the values
// spread over a wide range with many repeats, as real counters do.
std::int32_t counterValue(std::uint32_t index, int counter) {
  std::uint32_t h = (index + 1) * 2654435761u + static_cast<std::uint32_t>(counter) * 40503u;
  h ^= h >> 15;
  return static_cast<std::int32_t>(h % 100000u) + 1;
}

void patchRecord(unsigned char* record, std::uint32_t index, bool nonzero, bool japanese,
                 unsigned char mask) {
  patchInt32(record, userfile::kRecordNumberOffset, static_cast<std::int32_t>(index), mask);
  char handle[userfile::kHandleSize] = {};
  // 表示ソフト: 95 5C 8E A6 83 5C 83 74 83 67.
  std::snprintf(handle, sizeof handle, japanese ? "\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67%u" : "user%u",
                index);
  for (std::size_t i = 0; i < userfile::kHandleSize; ++i) {
    record[userfile::kHandleOffset + i] = static_cast<unsigned char>(handle[i]) ^ mask;
  }
  for (int c = 0; c < userfile::kCounterCount; ++c) {
    std::int32_t month = nonzero ? counterValue(index, c) : 0;
    std::int32_t last = nonzero ? counterValue(index, c + 9) : 0;
    std::int32_t earlier = nonzero ? counterValue(index, c + 18) : 0;
    std::size_t at = 4 * static_cast<std::size_t>(c);
    patchInt32(record, userfile::kThisMonthOffset + at, month, mask);
    // last_month straddles the masked half's end at byte 1024.
    support::storeInt32(record + userfile::kLastMonthOffset + at, last);
    for (std::size_t i = 0; i < 4; ++i) {
      std::size_t offset = userfile::kLastMonthOffset + at + i;
      if (offset < userfile::kMaskedSize) record[offset] ^= mask;
    }
    patchInt32(record, userfile::kTotalOffset + at, month + last + earlier, mask);
  }
}

bool parseCount(const char* text, std::uint32_t* count) {
  const char* end = text + std::strlen(text);
  auto [at, ec] = std::from_chars(text, end, *count);
  return ec == std::errc() && at == end && at != text && *count <= INT32_MAX;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t count = 0;
  bool all = argc >= 4 && std::strcmp(argv[3], "all") == 0;
  bool tenth = argc >= 4 && std::strcmp(argv[3], "tenth") == 0;
  bool japanese = argc == 5 && std::strcmp(argv[4], "japanese") == 0;
  if (argc < 4 || argc > 5 || (argc == 5 && !japanese) || !parseCount(argv[2], &count) || (!all && !tenth)) {
    std::fprintf(stderr, "usage: korven-bench-board DIRECTORY COUNT all|tenth [japanese]\n");
    return 2;
  }
  std::string directory = argv[1];
  std::string system_path = support::joinPath(directory, "KT.BIN");
  if (int error = board::writeFile(system_path, board::encodeSystemFile(board::SystemSettings{}));
      error != 0) {
    std::fprintf(stderr, "korven-bench-board: %s: %s\n", system_path.c_str(), os::errorText(error).c_str());
    return 1;
  }

  board::User user;
  user.masked = true;
  user.counters_stamp = static_cast<std::int32_t>(os::currentTime());
  std::string model = board::encodeUserRecord(user, 0);
  const unsigned char mask = userfile::kRecordMask;

  std::string user_path = support::joinPath(directory, "ID.DAT");
  os::FileHandle file;
  if (int error = os::createForWriting(user_path, &file); error != 0) {
    std::fprintf(stderr, "korven-bench-board: %s: %s\n", user_path.c_str(), os::errorText(error).c_str());
    return 1;
  }
  std::string block;
  for (std::size_t i = 0; i < kRecordsPerWrite; ++i) block += model;
  auto* bytes = reinterpret_cast<unsigned char*>(block.data());
  int error = 0;
  for (std::uint32_t first = 0; first < count && error == 0; first += kRecordsPerWrite) {
    std::uint32_t records = count - first < kRecordsPerWrite ? count - first : kRecordsPerWrite;
    for (std::uint32_t k = 0; k < records; ++k) {
      std::uint32_t index = first + k;
      patchRecord(bytes + k * userfile::kRecordSize, index, all || index % 10 == 0, japanese, mask);
    }
    error = os::writeAll(file, bytes, records * userfile::kRecordSize);
  }
  if (int closed = os::closeWritten(file); closed != 0 && error == 0) error = closed;
  if (error != 0) {
    std::fprintf(stderr, "korven-bench-board: %s: %s\n", user_path.c_str(), os::errorText(error).c_str());
    return 1;
  }
  return 0;
}

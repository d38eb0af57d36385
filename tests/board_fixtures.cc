/*
 * Builds a three-user board in memory, encodes it as user file bytes, and holds the reports worked
 * out by hand from the same numbers. The rows in smallReport repeat the counts given in
 * smallBoard, so a count changed in one must be carried into the other. The last two helpers work
 * on raw bytes and need no board.
 */
#include "tests/board_fixtures.h"

#include <gtest/gtest.h>

#include "tests/expected_text.h"
#include "tools/user_record.h"

namespace fixtures {

board::CounterBlock counts(std::int32_t written, std::int32_t seconds) {
  board::CounterBlock block;
  block.counters[userfile::kMessagesWritten] = written;
  block.counters[userfile::kAccessSeconds] = seconds;
  return block;
}

board::User userWith(std::string handle, const Blocks& blocks) {
  board::User user;
  user.handle = std::move(handle);
  user.counters_stamp = kThisMonthStamp;
  user.total = blocks.total;
  user.this_month = blocks.this_month;
  user.last_month = blocks.last_month;
  return user;
}

board::Board smallBoard() {
  board::Board b;
  b.users = {
      userWith(expected::shiftJis("シスオペ"),
               {.total = counts(30, 7200), .this_month = counts(10, 754), .last_month = counts(7, 3600)}),
      userWith("alice", {.total = counts(12, 59), .this_month = counts(0, 59), .last_month = counts(12, 0)}),
      userWith(expected::shiftJis("ボブ"),
               {.total = counts(40, 360000), .this_month = counts(25, 0), .last_month = counts(3, 61)})};
  b.users[1].masked = false;
  return b;
}

std::string smallReport(std::string_view choice, const SmallIds& ids) {
  using expected::report;
  using expected::row;
  const std::string sysop = expected::shiftJis("シスオペ");
  const std::string alice = "alice";
  const std::string bob = expected::shiftJis("ボブ");
  if (choice == "wl") {
    return report({row(1, "12", ids.id1, alice), row(2, "7", ids.id0, sysop), row(3, "3", ids.id2, bob)},
                  "22");
  }
  // alice wrote 0 this month and so has no row; the sum is 25 + 10 = 35.
  if (choice == "wm") {
    return report({row(1, "25", ids.id2, bob), row(2, "10", ids.id0, sysop)}, "35");
  }
  if (choice == "wt") {
    return report({row(1, "40", ids.id2, bob), row(2, "30", ids.id0, sysop), row(3, "12", ids.id1, alice)},
                  "82");
  }
  if (choice == "ta") {
    // total - this_month: 360000 (100 h), 7200 - 754 = 6446, 59 - 59 = 0.
    return report({row(1, "100:00:00", ids.id2, bob), row(2, "01:47:26", ids.id0, sysop)}, "101:47:26");
  }
  // The failure is not fatal: the caller goes on with an empty report.
  ADD_FAILURE() << "no hand-worked report for " << choice;
  return "";
}

std::string smallUserFile() { return board::encodeUserFile(smallBoard()); }

std::string randomBytes(std::mt19937& gen, std::size_t size) {
  // One draw per byte, of which the low eight bits are kept, so an equally seeded generator gives
  // the same bytes.
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

void putStoredInt32(char* record, std::size_t offset, std::int32_t value) {
  // The flag is read from the image itself, so it must be set before any number is stored.
  unsigned char mask = record[1078] != 0 ? userfile::kRecordMask : 0;
  for (int b = 0; b < 4; ++b) {
    // Lowest byte first, each masked on its own: 258 unmasked is stored as 02 01 00 00.
    record[offset + b] = static_cast<char>(((static_cast<std::uint32_t>(value) >> (8 * b)) & 0xFF) ^ mask);
  }
}

}  // namespace fixtures

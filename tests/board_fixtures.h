// Boards that several end-to-end suites run korven over: the small board
// of three users whose reports are worked out by hand, the moment its
// runs are pinned to, and helpers for boards of raw bytes.
#ifndef KORVEN_TESTS_BOARD_FIXTURES_H_
#define KORVEN_TESTS_BOARD_FIXTURES_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "tools/board.h"
#include "userfile/user_record.h"

namespace fixtures {

// Most cases run at this moment: mid-month, so that a libfaketime reading
// the moment in some local zone still lands in the same month.
inline constexpr char kPinnedTime[] = "@2026-03-15 12:00:00";
inline constexpr std::int64_t kPinnedNow = 1773576000;       // 2026-03-15 12:00:00 UTC
inline constexpr std::int32_t kThisMonthStamp = 1773144000;  // 2026-03-10 12:00:00 UTC

inline constexpr std::size_t kRecord = 2048;

// A counter block with messages written and access seconds set.
board::CounterBlock counts(std::int32_t written, std::int32_t seconds);

// A user's three counter blocks, each named where it is given, so that
// none can take another's place unseen:
//   {.total = counts(30, 7200), .this_month = counts(10, 754)}
// A block left out is zero.
struct Blocks {
  board::CounterBlock total{};
  board::CounterBlock this_month{};
  board::CounterBlock last_month{};
};

// A masked user stamped this month (of kPinnedTime) whose handle field
// holds the bytes of handle (Shift-JIS, as the host writes it; up to 19
// are written), with the counter blocks of blocks.
board::User userWith(std::string handle, const Blocks& blocks = {});

// The small board: three users, the second stored without the mask.
board::Board smallBoard();

// Its ID.DAT.
std::string smallUserFile();

// The user IDs of the small board's records 0, 1 and 2.
struct SmallIds {
  std::string id0 = "SYSOP";
  std::string id1 = "KT000001";
  std::string id2 = "KT000002";
};

// The small board's report at kPinnedTime for category and period ("wl":
// w -l; also "wm", "wt" and "ta"), worked out by hand. Any other choice
// fails the test.
std::string smallReport(std::string_view choice, const SmallIds& ids = {});

// size bytes from gen.
std::string randomBytes(std::mt19937& gen, std::size_t size);

// Stores a 32-bit number into a record image as the host stores it, masked
// when the record's scramble_flag is set.
void putStoredInt32(char* record, std::size_t offset, std::int32_t value);

}  // namespace fixtures

#endif  // KORVEN_TESTS_BOARD_FIXTURES_H_

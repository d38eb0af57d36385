// The board writer: builds KT.BIN and ID.DAT images the way the KT host
// lays them out, from a readable board description or from code. It serves
// the demo board, the tests' fixtures and the benchmark.
#ifndef KORVEN_TOOLS_BOARD_H_
#define KORVEN_TOOLS_BOARD_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/user_record.h"
#include "userfile/user_record.h"

namespace board {

// The three ID settings, as raw bytes; each is written into its 9-byte
// field (nine bytes leave no NUL).
struct SystemSettings {
  std::string record0_id = "SYSOP";
  std::string reserved_id = "GUEST";
  std::string id_prefix = "KT";
  std::size_t file_size = 2048;  // KT.BIN is the record, zero-filled or cut to this
};

struct User {
  std::string handle;  // raw Shift-JIS bytes, up to 19 written
  bool masked = true;
  std::int32_t counters_stamp = 0;
  std::int32_t record_number = -1;  // -1: the record's index
  CounterBlock total;
  CounterBlock this_month;
  CounterBlock last_month;
};

struct Board {
  SystemSettings system;
  std::vector<User> users;
  std::string trailing;  // bytes after the last whole record of ID.DAT
};

// The bytes of KT.BIN for settings.
std::string encodeSystemFile(const SystemSettings& settings);

// The 2048 bytes of user record index, masked with mask when user.masked.
std::string encodeUserRecord(const User& user, std::int32_t index,
                             unsigned char mask = userfile::kRecordMask);

// The bytes of ID.DAT for board.
std::string encodeUserFile(const Board& board, unsigned char mask = userfile::kRecordMask);

// A stamp on day of the month that lies months_back months before the
// month of now, at 12:00 local standard time (TZ as the tool reads it).
std::int32_t monthStamp(std::int64_t now, int months_back, int day = 15);

// Reads a board description (see demo/board.txt), with stamps placed
// relative to now and, but for "@SECONDS", never after it. Returns 0, or -1 with *error saying which line is
// wrong.
int parseBoard(std::string_view text, std::int64_t now, Board* board, std::string* error);

// Writes KT.BIN and ID.DAT into directory, the masked records masked with
// mask. Returns 0, or -1 with *error.
int writeBoard(const Board& board, const std::string& directory, std::string* error,
               unsigned char mask = userfile::kRecordMask);

// Writes bytes to path, replacing the file. Returns 0, or the system's
// error number.
int writeFile(const std::string& path, std::string_view bytes);

// text converted from UTF-8 to Shift-JIS (code page 932); *ok is false
// when it cannot be converted.
std::string toShiftJis(std::string_view utf8, bool* ok);

}  // namespace board

#endif  // KORVEN_TOOLS_BOARD_H_

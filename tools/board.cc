/*
 * Turns a board description, or a Board filled in by code, into the byte images of KT.BIN and
 * ID.DAT and writes them out. parseBoard tracks the current section and hands each key and value
 * to a setter, which fills a Board; the encoders lay that Board out at fixed offsets, and
 * writeBoard puts both images in a directory. Relative stamps and text are resolved while parsing,
 * from now, the TZ variable and Shift-JIS conversion, so the encoders take finished numbers and
 * raw bytes.
 */
#include "tools/board.h"

#include <charconv>
#include <cstring>

#include "os/os.h"
#include "os/tooling.h"
#include "support/path.h"
#include "support/time_value.h"
#include "sysfile/system_record.h"

namespace board {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Succeeds only when the whole trimmed text is one number: for "1.5" from_chars stops at the
// point, which is refused, as is a number beyond 64 bits.
bool parseInt(std::string_view text, std::int64_t* value) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A text value: bare, or quoted with the escapes \xNN (a raw byte), \n,
// \r, \t, \\ and \". Everything but the raw bytes is UTF-8 turned into
// Shift-JIS.
bool parseText(std::string_view value, std::string* out) {
  value = trim(value);
  out->clear();
  // Bare text is converted as it stands, backslashes included: escapes are read only between
  // quotes.
  if (value.empty() || value.front() != '"') {
    bool ok;
    *out = toShiftJis(value, &ok);
    return ok;
  }
  if (value.size() < 2 || value.back() != '"') return false;
  value = value.substr(1, value.size() - 2);
  // Characters gather here as UTF-8 until a raw byte or the end, because a multi-byte character
  // must be converted whole.
  std::string pending;
  auto spill = [&]() {
    bool ok;
    *out += toShiftJis(pending, &ok);
    pending.clear();
    return ok;
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      pending += value[i];
      continue;
    }
    // A backslash at the very end has nothing to escape. This also catches a closing quote that
    // was itself escaped, since that quote was cut off above.
    if (++i == value.size()) return false;
    char c = value[i];
    if (c == 'x') {
      int high = i + 1 < value.size() ? hexDigit(value[i + 1]) : -1;
      int low = i + 2 < value.size() ? hexDigit(value[i + 2]) : -1;
      // The pending text goes out before the raw byte to keep the order: たろう\x5C gives 82 BD 82 EB
      // 82 A4, then 5C unconverted.
      if (high < 0 || low < 0 || !spill()) return false;
      *out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == 'n') {
      pending += '\n';
    } else if (c == 'r') {
      pending += '\r';
    } else if (c == 't') {
      pending += '\t';
    } else if (c == '\\' || c == '"') {
      pending += c;
    } else {
      return false;
    }
  }
  return spill();
}

// Needs exactly kCounterCount numbers. With too few, the view runs empty and parseInt refuses it;
// with too many, text is left over and the final check fails.
bool parseBlock(std::string_view value, CounterBlock* block) {
  value = trim(value);
  for (int i = 0; i < userfile::kCounterCount; ++i) {
    std::size_t space = value.find_first_of(" \t");
    std::int64_t number;
    if (!parseInt(value.substr(0, space), &number) || number < INT32_MIN || number > INT32_MAX) {
      return false;
    }
    block->counters[i] = static_cast<std::int32_t>(number);
    // After the last number there is no blank and space is npos; an empty view then stands for the
    // rest, since substr(npos) would throw.
    value = space == std::string_view::npos ? std::string_view() : trim(value.substr(space));
  }
  return value.empty();
}

// "now", "@SECONDS", or "month N [day D]": day D (default 15) of the month
// N months before the month of now, or now when that moment is still to
// come. A host stamps a record when it counts, so a described board is
// never stamped after the moment it is written; only "@SECONDS" gives a
// stamp in the future.
bool parseStamp(std::string_view value, std::int64_t now, std::int32_t* stamp) {
  value = trim(value);
  std::int64_t number;
  if (value == "now") {
    *stamp = static_cast<std::int32_t>(now);
    return true;
  }
  if (!value.empty() && value.front() == '@') {
    if (!parseInt(value.substr(1), &number)) return false;
    *stamp = static_cast<std::int32_t>(number);
    return true;
  }
  if (value.substr(0, 6) != "month ") return false;
  value.remove_prefix(6);
  std::size_t day_at = value.find("day");
  std::int64_t day = 15;
  // For "month 1 day 20" the view is now "1 day 20": the day is read after "day", then the view is
  // cut to "1 " for the month count.
  if (day_at != std::string_view::npos) {
    if (!parseInt(value.substr(day_at + 3), &day)) return false;
    value = value.substr(0, day_at);
  }
  if (!parseInt(value, &number)) return false;
  // On January 10, "month 0" gives noon on the 15th, which is still to come, so now is stored
  // instead.
  std::int32_t month_stamp = monthStamp(now, static_cast<int>(number), static_cast<int>(day));
  *stamp = month_stamp > now ? static_cast<std::int32_t>(now) : month_stamp;
  return true;
}

bool setUserField(User* user, std::string_view key, std::string_view value, std::int64_t now) {
  std::int64_t number;
  if (key == "handle") return parseText(value, &user->handle);
  if (key == "masked") {
    value = trim(value);
    user->masked = value == "yes";
    return value == "yes" || value == "no";
  }
  if (key == "stamp") return parseStamp(value, now, &user->counters_stamp);
  if (key == "total") return parseBlock(value, &user->total);
  if (key == "this_month") return parseBlock(value, &user->this_month);
  if (key == "last_month") return parseBlock(value, &user->last_month);
  if (key == "record_number") {
    if (!parseInt(value, &number)) return false;
    user->record_number = static_cast<std::int32_t>(number);
    return true;
  }
  return false;
}

bool setSystemField(SystemSettings* system, std::string_view key, std::string_view value) {
  std::int64_t number;
  if (key == "record0_id") return parseText(value, &system->record0_id);
  if (key == "reserved_id") return parseText(value, &system->reserved_id);
  if (key == "id_prefix") return parseText(value, &system->id_prefix);
  if (key == "file_size") {
    if (!parseInt(value, &number) || number < 0) return false;
    system->file_size = static_cast<std::size_t>(number);
    return true;
  }
  return false;
}

// Replaces as many bytes as it puts in, so the image keeps its size and the later offsets stay
// right. Longer text is cut to the field; shorter text keeps the zeros behind it.
void putField(std::string* image, std::size_t offset, std::size_t size, std::string_view text) {
  std::size_t length = text.size() < size ? text.size() : size;
  image->replace(offset, length, text.substr(0, length));
}

}  // namespace

std::string toShiftJis(std::string_view utf8, bool* ok) { return os::toCodePage932(utf8, ok); }

std::string encodeSystemFile(const SystemSettings& settings) {
  std::string image(sysfile::kSystemRecordSize, '\0');
  // The two leading words of a record that the host writes, which korven
  // never reads.
  constexpr unsigned kLayoutWord = 293;
  constexpr unsigned kVersionWord = 3;
  // 293 is 0x125, stored low byte first as 25 01. The second word needs only its low byte, as the
  // image starts zero-filled.
  image[0] = static_cast<char>(kLayoutWord & 0xFF);
  image[1] = static_cast<char>(kLayoutWord >> 8);
  image[2] = static_cast<char>(kVersionWord);
  putField(&image, sysfile::kRecord0IdOffset, sysfile::kIdFieldSize, settings.record0_id);
  putField(&image, sysfile::kReservedIdOffset, sysfile::kIdFieldSize, settings.reserved_id);
  putField(&image, sysfile::kIdPrefixOffset, sysfile::kIdFieldSize, settings.id_prefix);
  // Cutting or padding comes last, so the fields are placed in a full record even when file_size
  // is smaller than their offsets.
  image.resize(settings.file_size, '\0');
  return image;
}

std::string encodeUserRecord(const User& user, std::int32_t index, unsigned char mask) {
  UserRecord record;
  record.makeEmpty(user.counters_stamp);
  support::storeInt32(&record.bytes[userfile::kRecordNumberOffset],
                      user.record_number == -1 ? index : user.record_number);
  std::size_t length =
      user.handle.size() < userfile::kHandleSize ? user.handle.size() : userfile::kHandleSize;
  std::memcpy(&record.bytes[userfile::kHandleOffset], user.handle.data(), length);
  record.setBlock(userfile::kTotalOffset, user.total);
  record.setBlock(userfile::kThisMonthOffset, user.this_month);
  record.setBlock(userfile::kLastMonthOffset, user.last_month);
  // Masking comes after the fields are in place, so that it covers them; the flag is set after it
  // and stays a plain 1.
  if (user.masked) {
    record.applyMask(mask);
    record.bytes[userfile::kScrambleFlagOffset] = 1;
  }
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

std::string encodeUserFile(const Board& board, unsigned char mask) {
  std::string bytes;
  bytes.reserve(board.users.size() * userfile::kRecordSize + board.trailing.size());
  for (std::size_t i = 0; i < board.users.size(); ++i) {
    bytes += encodeUserRecord(board.users[i], static_cast<std::int32_t>(i), mask);
  }
  bytes += board.trailing;
  return bytes;
}

std::int32_t monthStamp(std::int64_t now, int months_back, int day) {
  support::TimeZone zone = support::parseTimeZone(std::getenv("TZ"));
  support::CalendarTime local = support::localTime(now, zone);
  // The month may drop below the year's first, and the call carries it into an earlier year: 13
  // back from January 2026 is December 2024.
  return static_cast<std::int32_t>(
      support::stampOfStandardTime(local.year, local.month - months_back, day, 12, 0, 0, zone));
}

int parseBoard(std::string_view text, std::int64_t now, Board* board, std::string* error) {
  *board = Board{};
  enum class Section { kNone, kSystem, kUser, kFile } section = Section::kNone;
  int line_number = 0;
  while (!text.empty()) {
    // Blank and comment lines count too, so the number in an error is the line's place in the
    // text.
    ++line_number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::string_view content = trim(line);
    if (content.empty() || content.front() == '#') continue;
    bool ok = true;
    if (content == "[system]") {
      section = Section::kSystem;
    } else if (content == "[user]") {
      // Each [user] line starts a new record, stamped now unless a stamp line follows. The user
      // section is entered only here, so users.back() below has an element.
      section = Section::kUser;
      board->users.push_back(User{});
      board->users.back().counters_stamp = static_cast<std::int32_t>(now);
    } else if (content == "[file]") {
      section = Section::kFile;
    } else {
      std::size_t equals = content.find('=');
      ok = equals != std::string_view::npos;
      std::string_view key = ok ? trim(content.substr(0, equals)) : "";
      std::string_view value = ok ? content.substr(equals + 1) : "";
      std::int64_t number;
      if (!ok) {
      } else if (section == Section::kSystem) {
        ok = setSystemField(&board->system, key, value);
      } else if (section == Section::kUser) {
        ok = setUserField(&board->users.back(), key, value, now);
      } else if (section == Section::kFile && key == "trailing_bytes") {
        ok = parseInt(value, &number) && number >= 0;
        if (ok) board->trailing.assign(static_cast<std::size_t>(number), '\0');
      } else {
        ok = false;
      }
    }
    if (!ok) {
      *error = "line " + std::to_string(line_number) + ": cannot read \"" + std::string(content) + "\"";
      return -1;
    }
  }
  return 0;
}

int writeFile(const std::string& path, std::string_view bytes) {
  os::FileHandle file;
  if (int error = os::createForWriting(path, &file); error != 0) return error;
  // The file is closed even when the write fails, and the write's error is then the one returned.
  int error = os::writeAll(file, bytes.data(), bytes.size());
  int closed = os::closeWritten(file);
  return error != 0 ? error : closed;
}

int writeBoard(const Board& board, const std::string& directory, std::string* error, unsigned char mask) {
  // Both images are built before a file is opened. The first failure ends the loop, so KT.BIN may
  // already be replaced when ID.DAT fails.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"KT.BIN", encodeSystemFile(board.system)}, {"ID.DAT", encodeUserFile(board, mask)}};
  for (const auto& [name, bytes] : files) {
    std::string path = support::joinPath(directory, name);
    if (int failure = writeFile(path, bytes); failure != 0) {
      *error = path + ": " + os::errorText(failure);
      return -1;
    }
  }
  return 0;
}

}  // namespace board

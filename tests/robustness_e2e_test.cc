// korven under bad and unusual input, end to end: system files and user
// files of every broken shape, a user file that the host appends to while
// korven reads it, one too large for memory, odd program paths, TZ values
// and command lines, and a report that cannot be written. Every run must
// give exactly the bytes the tool promises and leave KT.BIN and ID.DAT as
// they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/harness.h"
#include "tools/board.h"
#include "userfile/user_record.h"

namespace {

using harness::BoardDir;
using harness::Result;

// Most cases run at this moment: mid-month, so that a libfaketime reading
// the moment in some local zone still lands in the same month.
constexpr char kPinnedTime[] = "@2026-03-15 12:00:00";
constexpr std::int64_t kPinnedNow = 1773576000;       // 2026-03-15 12:00:00 UTC
constexpr std::int32_t kThisMonthStamp = 1773144000;  // 2026-03-10 12:00:00 UTC

constexpr std::size_t kRecord = 2048;

// ---------------------------------------------------------------------------
// Expected texts, in raw bytes.

std::string crlf(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string shiftJis(std::string_view utf8) {
  bool ok;
  std::string bytes = board::toShiftJis(utf8, &ok);
  EXPECT_TRUE(ok) << utf8;
  return bytes;
}

std::string padLeft(std::string_view text, std::size_t width) {
  std::string out(text.size() < width ? width - text.size() : 0, ' ');
  return out + std::string(text);
}

std::string padRight(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// One report row before its line end ("  %4d %10s %-8s %s"), raw bytes.
std::string rawRow(std::int64_t rank, std::string_view value, std::string_view id,
                   std::string_view handle) {
  return "  " + padLeft(std::to_string(rank), 4) + " " + padLeft(value, 10) + " " +
         padRight(id, 8) + " " + std::string(handle);
}

// A whole report around raw-byte rows, every LF sent as CR LF.
std::string rawReport(const std::vector<std::string>& rows, std::string_view total) {
  const std::string rule = "  ---- ---------- -------- ------------------\n";
  std::string text = "\n" + shiftJis("  順位            ＩＤ     ハンドル          \n") + rule;
  for (const std::string& r : rows) text += r + "\n";
  text += rule + shiftJis("  合計 ") + padLeft(total, 10) + "\n";
  return crlf(text);
}

std::string emptyReport() { return rawReport({}, "0"); }

// [-]HH:MM:SS with at least two hour digits.
std::string durationText(std::int64_t seconds) {
  std::uint64_t v = static_cast<std::uint64_t>(seconds);
  if (seconds < 0) v = 0 - v;
  char text[40];
  std::snprintf(text, sizeof text, "%s%02llu:%02u:%02u", seconds < 0 ? "-" : "",
                static_cast<unsigned long long>(v / 3600), static_cast<unsigned>(v % 3600 / 60),
                static_cast<unsigned>(v % 60));
  return text;
}

// Where two byte strings part, with some bytes of each from there, escaped.
std::string difference(const std::string& actual, const std::string& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  auto excerpt = [at](const std::string& bytes) {
    std::string out;
    for (std::size_t i = at; i < bytes.size() && i < at + 60; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
  };
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at byte " + std::to_string(at) + "\n  actual:   " + excerpt(actual) +
         "\n  expected: " + excerpt(expected);
}

void expectResult(const Result& r, const std::string& out, const std::string& err, int status) {
  EXPECT_EQ(r.status, status);
  EXPECT_TRUE(r.out == out) << "standard output: " << difference(r.out, out);
  EXPECT_TRUE(r.err == err) << "error stream: " << difference(r.err, err);
}

// ---------------------------------------------------------------------------
// The small board: three users, worked out by hand below.

userfile::CounterBlock counts(std::int32_t written, std::int32_t seconds) {
  userfile::CounterBlock block;
  block.counters[userfile::kMessagesWritten] = written;
  block.counters[userfile::kAccessSeconds] = seconds;
  return block;
}

board::User makeUser(std::string_view handle_utf8, const userfile::CounterBlock& total,
                     const userfile::CounterBlock& this_month,
                     const userfile::CounterBlock& last_month) {
  board::User user;
  user.handle = shiftJis(handle_utf8);
  user.counters_stamp = kThisMonthStamp;
  user.total = total;
  user.this_month = this_month;
  user.last_month = last_month;
  return user;
}

board::Board smallBoard() {
  board::Board b;
  b.users = {makeUser("シスオペ", counts(30, 7200), counts(10, 754), counts(7, 3600)),
             makeUser("alice", counts(12, 59), counts(0, 59), counts(12, 0)),
             makeUser("ボブ", counts(40, 360000), counts(25, 0), counts(3, 61))};
  b.users[1].masked = false;
  return b;
}

struct SmallIds {
  std::string id0 = "SYSOP";
  std::string id1 = "KT000001";
  std::string id2 = "KT000002";
};

// The small board's report for category and period ("wl": w -l), worked
// out by hand.
std::string smallReport(std::string_view choice, const SmallIds& ids = {}) {
  const std::string sysop = shiftJis("シスオペ");
  const std::string alice = "alice";
  const std::string bob = shiftJis("ボブ");
  if (choice == "wl") {
    return rawReport({rawRow(1, "12", ids.id1, alice), rawRow(2, "7", ids.id0, sysop),
                      rawRow(3, "3", ids.id2, bob)},
                     "22");
  }
  if (choice == "wm") {
    return rawReport({rawRow(1, "25", ids.id2, bob), rawRow(2, "10", ids.id0, sysop)}, "35");
  }
  if (choice == "wt") {
    return rawReport({rawRow(1, "40", ids.id2, bob), rawRow(2, "30", ids.id0, sysop),
                      rawRow(3, "12", ids.id1, alice)},
                     "82");
  }
  if (choice == "ta") {
    // total - this_month: 360000 (100 h), 7200 - 754 = 6446, 59 - 59 = 0.
    return rawReport({rawRow(1, "100:00:00", ids.id2, bob), rawRow(2, "01:47:26", ids.id0, sysop)},
                     "101:47:26");
  }
  ADD_FAILURE() << "no hand-worked report for " << choice;
  return "";
}

// ---------------------------------------------------------------------------
// A model of a whole run over arbitrary files, written from the record
// layout: unmask, roll the months over, one value per record, sort, rows.

std::uint32_t loadLe32(std::string_view bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return v;
}

// An ID setting of KT.BIN: its bytes up to a NUL, at most 8.
std::string idSetting(std::string_view kt, std::size_t offset) {
  std::string_view field = kt.substr(offset, 8);
  return std::string(field.substr(0, field.find('\0')));
}

std::string modelUserId(std::string_view kt, std::int32_t n) {
  if (n == 0) return idSetting(kt, 414);
  std::string prefix = idSetting(kt, 432);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(8 - prefix.size()),
                static_cast<int>(static_cast<std::int16_t>(n & 0xFFFF)));
  return (prefix + digits).substr(0, 8);
}

// Years since 1900 * 12 + month, in Japan Standard Time (TZ unset).
int monthInJapan(std::int64_t stamp) {
  std::time_t t = static_cast<std::time_t>(stamp + 9 * 3600);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return parts.tm_year * 12 + parts.tm_mon;
}

// Standard output of a run over the first `records` records of id_dat.
std::string modelReport(std::string_view kt, std::string_view id_dat, std::size_t records,
                        std::int64_t now, char category, char period) {
  constexpr std::string_view kCounterOrder = "wludatcsr";  // positions 0 to 8 of a block
  std::size_t position = kCounterOrder.find(category);
  bool as_duration = category == 't' || category == 'c';
  int current = monthInJapan(now);
  struct Entry {
    std::int32_t index;
    std::int32_t value;
    std::string handle;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < records; ++i) {
    std::string rec(id_dat.substr(i * kRecord, kRecord));
    if (rec[1078] != 0) {
      for (std::size_t b = 0; b < 1024; ++b) rec[b] = static_cast<char>(rec[b] ^ userfile::kRecordMask);
    }
    std::uint32_t total = loadLe32(rec, 933 + 4 * position);
    std::uint32_t this_month = loadLe32(rec, 969 + 4 * position);
    std::uint32_t last_month = loadLe32(rec, 1017 + 4 * position);
    int stamped = monthInJapan(static_cast<std::int32_t>(loadLe32(rec, 279)));
    if (stamped + 1 == current) {
      last_month = this_month;
      this_month = 0;
    } else if (stamped + 1 < current) {
      last_month = 0;
      this_month = 0;
    }
    std::uint32_t value = period == 'm' ? this_month
                          : period == 'l' ? last_month
                          : period == 't' ? total
                                          : total - this_month;
    std::string handle = rec.substr(4, 19);
    handle = handle.substr(0, handle.find('\0'));
    entries.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(value), handle});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.value > b.value; });
  std::vector<std::string> rows;
  std::int64_t sum = 0;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    const Entry& e = entries[j];
    if (e.value == 0) continue;
    sum += e.value;
    std::string value = as_duration ? durationText(e.value) : std::to_string(e.value);
    rows.push_back(rawRow(static_cast<std::int64_t>(j + 1), value, modelUserId(kt, e.index), e.handle));
  }
  return rawReport(rows, as_duration ? durationText(sum) : std::to_string(sum));
}

std::string randomBytes(std::mt19937& gen, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// Stores a 32-bit number into a record image as the host stores it, masked
// when the record's scramble_flag is set.
void putStoredInt32(char* record, std::size_t offset, std::int32_t value) {
  unsigned char mask = record[1078] != 0 ? userfile::kRecordMask : 0;
  for (int b = 0; b < 4; ++b) {
    record[offset + b] = static_cast<char>(((static_cast<std::uint32_t>(value) >> (8 * b)) & 0xFF) ^ mask);
  }
}

std::string readAll(int fd) {
  std::string bytes;
  char chunk[65536];
  lseek(fd, 0, SEEK_SET);
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

std::string readFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes = readAll(fd);
  close(fd);
  return bytes;
}

// ---------------------------------------------------------------------------
// KT.BIN

struct SystemFileCase {
  const char* name;
  bool present;
  bool directory;
  std::string bytes;
  bool loads;  // a whole record: the run goes on to the report
};

void PrintTo(const SystemFileCase& c, std::ostream* os) { *os << c.name; }

class SystemFileShape : public ::testing::TestWithParam<SystemFileCase> {};

TEST_P(SystemFileShape, LoadsOnlyAWholeRecord) {
  const SystemFileCase& c = GetParam();
  BoardDir dir;
  if (c.directory) {
    ASSERT_EQ(mkdir(dir.file("KT.BIN").c_str(), 0755), 0);
  }
  if (c.present) dir.write("KT.BIN", c.bytes);
  if (c.loads) dir.write("ID.DAT", board::encodeUserFile(smallBoard()));
  std::vector<std::string> names_before = dir.names();

  harness::Run run;
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  if (c.loads) {
    expectResult(r, smallReport("wl"), harness::progress(3), 0);
  } else {
    expectResult(r, harness::systemFileError(), "", 255);
    // The run stops before the user file is looked at: no ID.DAT appears.
    EXPECT_EQ(dir.names(), names_before);
  }
}

std::string systemFile(std::size_t size) {
  board::SystemSettings settings;
  settings.file_size = size;
  return board::encodeSystemFile(settings);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, SystemFileShape,
    ::testing::Values(SystemFileCase{"Missing", false, false, "", false},
                      SystemFileCase{"Empty", true, false, "", false},
                      SystemFileCase{"OneByte", true, false, "\x25", false},
                      SystemFileCase{"Bytes2047", true, false, systemFile(2047), false},
                      SystemFileCase{"Directory", false, true, "", false},
                      SystemFileCase{"Bytes2048", true, false, systemFile(2048), true},
                      SystemFileCase{"Bytes2049", true, false, systemFile(2048) + "\xFF", true}),
    [](const ::testing::TestParamInfo<SystemFileCase>& info) { return info.param.name; });

// The three ID settings as raw bytes (nine bytes leave no NUL), and the
// user IDs of records 0, 1 and 2 that follow from them.
struct IdCase {
  const char* name;
  std::string record0_id;
  std::string reserved_id;
  std::string id_prefix;
  SmallIds ids;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class IdSettings : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdSettings, AreTakenAsBytesAndCutToEight) {
  const IdCase& c = GetParam();
  BoardDir dir;
  board::Board b = smallBoard();
  b.system.record0_id = c.record0_id;
  b.system.reserved_id = c.reserved_id;
  b.system.id_prefix = c.id_prefix;
  dir.writeBoard(b);
  harness::Run run;
  run.fake_time = kPinnedTime;
  expectResult(dir.run(run), smallReport("wl", c.ids), harness::progress(3), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, IdSettings,
    ::testing::Values(
        IdCase{"NoNul", "ABCDEFGHI", "RSVDRSVDR", "PQRSTUVWX", {"ABCDEFGH", "PQRSTUVW", "PQRSTUVW"}},
        IdCase{"Percent", "%s%n%d", "%n", "%d%", {"%s%n%d", "%d%00001", "%d%00002"}},
        IdCase{"PercentNoNul", "%%%%%%%%%", "%s%s%s%s%", "%08x%n", {"%%%%%%%%", "%08x%n01", "%08x%n02"}},
        // シスオペ, ＫＴ
        IdCase{"ShiftJis", "\x83\x56\x83\x58\x83\x49\x83\x79", "GUEST", "\x82\x6A\x82\x73",
               {"\x83\x56\x83\x58\x83\x49\x83\x79", "\x82\x6A\x82\x73" "0001", "\x82\x6A\x82\x73" "0002"}},
        // 管理者です keeps 管理者で; AＢＣＤＥ keeps A, ＢＣＤ and the first byte of Ｅ.
        IdCase{"ShiftJisCut", "\x8A\xC7\x97\x9D\x8E\xD2\x82\xC5\x82\xB7", "GUEST",
               "A\x82\x61\x82\x62\x82\x63\x82\x64",
               {"\x8A\xC7\x97\x9D\x8E\xD2\x82\xC5", "A\x82\x61\x82\x62\x82\x63\x82",
                "A\x82\x61\x82\x62\x82\x63\x82"}},
        IdCase{"ControlBytes", "\t\x1b[1m\r", "\x7f\x7f", "\n\x01",
               {"\t\x1b[1m\r", "\n\x01" "000001", "\n\x01" "000002"}},
        IdCase{"Empty", "", "", "", {"", "00000001", "00000002"}}),
    [](const ::testing::TestParamInfo<IdCase>& info) { return info.param.name; });

TEST(RobustnessRandom, SystemFileBytesGiveTheirIds) {
  for (std::uint32_t round = 1; round <= 20; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::mt19937 gen(round);
    std::string kt = randomBytes(gen, 2048 + (round % 3) * 1000);
    // A NUL somewhere in each setting, or none, so every prefix length shows.
    if (round % 9 != 0) kt[432 + round % 9] = '\0';
    if (round % 4 != 0) kt[414 + (round * 5) % 9] = '\0';
    BoardDir dir;
    dir.write("KT.BIN", kt);
    dir.write("ID.DAT", board::encodeUserFile(smallBoard()));
    harness::Run run;
    run.fake_time = kPinnedTime;
    SmallIds ids{modelUserId(kt, 0), modelUserId(kt, 1), modelUserId(kt, 2)};
    expectResult(dir.run(run), smallReport("wl", ids), harness::progress(3), 0);
  }
}

// ---------------------------------------------------------------------------
// ID.DAT: shapes that hold no whole record, or a partial one at the end.

struct UserFileCase {
  const char* name;
  enum Shape { kMissing, kBytes } shape;
  std::string bytes;
  int records;  // whole records korven must rank (the small board's first ones)
};

void PrintTo(const UserFileCase& c, std::ostream* os) { *os << c.name; }

class UserFileShape : public ::testing::TestWithParam<UserFileCase> {};

TEST_P(UserFileShape, RanksTheWholeRecordsOnly) {
  const UserFileCase& c = GetParam();
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  if (c.shape == UserFileCase::kBytes) dir.write("ID.DAT", c.bytes);

  harness::Run run;
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  expectResult(r, c.records == 3 ? smallReport("wl") : emptyReport(), harness::progress(c.records), 0);

  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
  struct stat info;
  ASSERT_EQ(stat(dir.file("ID.DAT").c_str(), &info), 0);
  if (c.shape == UserFileCase::kMissing) {
    // Created empty, as a plain file.
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
  }
}

std::string smallUserFile() { return board::encodeUserFile(smallBoard()); }

INSTANTIATE_TEST_SUITE_P(
    Robustness, UserFileShape,
    ::testing::Values(UserFileCase{"Missing", UserFileCase::kMissing, "", 0},
                      UserFileCase{"Empty", UserFileCase::kBytes, "", 0},
                      UserFileCase{"OneByte", UserFileCase::kBytes, "\x01", 0},
                      UserFileCase{"ShorterThanARecord", UserFileCase::kBytes, smallUserFile().substr(0, 2047), 0},
                      UserFileCase{"PartialTrailingRecord", UserFileCase::kBytes,
                                   smallUserFile() + std::string(1000, '\xFF'), 3}),
    [](const ::testing::TestParamInfo<UserFileCase>& info) { return info.param.name; });

// Records of all 0xFF. scramble_flag (byte 1078) is nonzero, so bytes 0 to
// 1023 are unmasked with 0x5A into 0xA5 and the rest stay 0xFF:
// - the handle (4 to 22) is nineteen 0xA5 bytes without a NUL;
// - counters_stamp is 0xA5A5A5A5 = -1515870811, in December 1921, so the
//   roll-over clears this_month and last_month;
// - every total counter is 0xA5A5A5A5 = -1515870811;
// - as a duration: 1515870811 s = 421075 h 13 min 31 s; three of them sum
//   to -4547612433 = -(1263225 h 40 min 33 s).
struct AllOnesCase {
  const char* name;
  std::vector<std::string> args;
  std::string value;  // every row's value; "" for no rows
  std::string total;
};

void PrintTo(const AllOnesCase& c, std::ostream* os) { *os << c.name; }

class AllOnesRecords : public ::testing::TestWithParam<AllOnesCase> {};

TEST_P(AllOnesRecords, DecodeAsTheLayoutSays) {
  if (userfile::kRecordMask != 0x5A) GTEST_SKIP() << "values worked out for the mask 0x5A";
  const AllOnesCase& c = GetParam();
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  dir.write("ID.DAT", std::string(3 * kRecord, '\xFF'));
  harness::Run run;
  run.args = c.args;
  run.fake_time = kPinnedTime;
  const std::string handle(19, '\xA5');
  std::vector<std::string> rows;
  if (!c.value.empty()) {
    rows = {rawRow(1, c.value, "SYSOP", handle), rawRow(2, c.value, "KT000001", handle),
            rawRow(3, c.value, "KT000002", handle)};
  }
  expectResult(dir.run(run), rawReport(rows, c.total), harness::progress(3), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, AllOnesRecords,
    ::testing::Values(AllOnesCase{"Total", {"w", "-t"}, "-1515870811", "-4547612433"},
                      AllOnesCase{"UpToLastMonth", {"w", "-a"}, "-1515870811", "-4547612433"},
                      AllOnesCase{"ThisMonth", {"w", "-m"}, "", "0"},
                      AllOnesCase{"LastMonth", {"w", "-l"}, "", "0"},
                      AllOnesCase{"MailReceivedTotal", {"r", "-t"}, "-1515870811", "-4547612433"},
                      AllOnesCase{"AccessTimeTotal", {"t", "-t"}, "-421075:13:31", "-1263225:40:33"},
                      AllOnesCase{"ChatTimeUpToLastMonth", {"c", "-a"}, "-421075:13:31",
                                  "-1263225:40:33"}),
    [](const ::testing::TestParamInfo<AllOnesCase>& info) { return info.param.name; });

// Random records (a fixed generator start), some stamped this month, last month and in
// the future, some stored without the mask, and a partial record at the end.
std::string randomUserFile(std::uint32_t start, std::size_t records, std::size_t trailing) {
  std::mt19937 gen(start);
  std::string bytes = randomBytes(gen, records * kRecord + trailing);
  for (std::size_t i = 0; i < records; ++i) {
    char* rec = &bytes[i * kRecord];
    if (i % 5 == 0) rec[1078] = 0;
    if (i % 4 == 1) putStoredInt32(rec, 279, static_cast<std::int32_t>(kPinnedNow));
    if (i % 4 == 2) putStoredInt32(rec, 279, static_cast<std::int32_t>(kPinnedNow - 30 * 86400));
    if (i % 4 == 3) putStoredInt32(rec, 279, static_cast<std::int32_t>(kPinnedNow + 90 * 86400));
  }
  return bytes;
}

TEST(RobustnessRandom, UserFileRanksEveryCategoryAndPeriod) {
  BoardDir dir;
  const std::string kt = board::encodeSystemFile({});
  const std::string id_dat = randomUserFile(20260315, 40, 777);
  dir.write("KT.BIN", kt);
  dir.write("ID.DAT", id_dat);
  for (char category : std::string_view("wludrsatc")) {
    for (char period : std::string_view("mlat")) {
      const std::string choice{category, ' ', '-', period};
      SCOPED_TRACE(choice);
      harness::Run run;
      run.args = {std::string(1, category), std::string{'-', period}};
      run.fake_time = kPinnedTime;
      expectResult(dir.run(run), modelReport(kt, id_dat, 40, kPinnedNow, category, period),
                   harness::progress(40), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// ID.DAT that cannot be opened for update: korven reads it read-only.

enum class NoUpdate { kRunningProgram, kImmutable, kReadOnlyMode };

const char* noUpdateName(NoUpdate how) {
  switch (how) {
    case NoUpdate::kRunningProgram: return "RunningProgram";
    case NoUpdate::kImmutable: return "Immutable";
    case NoUpdate::kReadOnlyMode: return "ReadOnlyMode";
  }
  return "Unknown";
}

void PrintTo(NoUpdate how, std::ostream* os) { *os << noUpdateName(how); }

class UserFileNotWritable : public ::testing::TestWithParam<NoUpdate> {
 protected:
  // Undone before the board directory goes, which an immutable file would
  // keep from being removed.
  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (!immutable_path_.empty()) setImmutable(immutable_path_, false);
  }

  // Runs path (an executable) until the case ends; while it runs, the
  // kernel refuses to open it for writing, to root as well (ETXTBSY).
  std::string startProgram(const std::string& path) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::strerror(errno);
    program_ = fork();
    if (program_ == 0) {
      close(fds[0]);
      char name[] = "ID.DAT";
      char seconds[] = "600";
      char* argv[] = {name, seconds, nullptr};
      execv(path.c_str(), argv);
      int error = errno;
      (void)!write(fds[1], &error, sizeof error);
      _exit(127);
    }
    close(fds[1]);
    int error = 0;
    ssize_t got = read(fds[0], &error, sizeof error);  // nothing arrives once exec succeeded
    close(fds[0]);
    if (got > 0) return std::string("cannot run a program from the temporary folder: ") + std::strerror(error);
    return "";
  }

  // Sets or clears the inode's immutable flag. Returns "" or why not.
  static std::string setImmutable(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    int flags = 0;
    std::string why;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
      why = std::string("no inode flags here: ") + std::strerror(errno);
    } else {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) why = std::string("cannot set the immutable flag: ") + std::strerror(errno);
    }
    close(fd);
    return why;
  }

  BoardDir dir;
  pid_t program_ = 0;
  std::string immutable_path_;
};

TEST_P(UserFileNotWritable, IsReadNotReplaced) {
  const std::string kt = board::encodeSystemFile({});
  dir.write("KT.BIN", kt);
  const std::string path = dir.file("ID.DAT");
  std::string why;
  switch (GetParam()) {
    case NoUpdate::kRunningProgram:
      dir.write("ID.DAT", readFile("/bin/sleep"));
      ASSERT_EQ(chmod(path.c_str(), 0755), 0);
      why = startProgram(path);
      break;
    case NoUpdate::kImmutable:
      dir.write("ID.DAT", smallUserFile());
      why = setImmutable(path, true);
      if (why.empty()) immutable_path_ = path;
      break;
    case NoUpdate::kReadOnlyMode:
      dir.write("ID.DAT", smallUserFile());
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      break;
  }
  if (!why.empty()) GTEST_SKIP() << why;
  int probe = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (probe >= 0) {
    close(probe);
    GTEST_SKIP() << "ID.DAT can still be opened for update here (root ignores permission bits)";
  }

  const std::string id_dat = dir.read("ID.DAT");
  harness::Run run;
  run.args = {"w", "-t"};
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  std::size_t records = id_dat.size() / kRecord;
  std::string expected = GetParam() == NoUpdate::kRunningProgram
                             ? modelReport(kt, id_dat, records, kPinnedNow, 'w', 't')
                             : smallReport("wt");
  expectResult(r, expected, harness::progress(static_cast<int>(records)), 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
}

INSTANTIATE_TEST_SUITE_P(Robustness, UserFileNotWritable,
                         ::testing::Values(NoUpdate::kRunningProgram, NoUpdate::kImmutable,
                                           NoUpdate::kReadOnlyMode),
                         [](const ::testing::TestParamInfo<NoUpdate>& info) {
                           return std::string(noUpdateName(info.param));
                         });

// ---------------------------------------------------------------------------
// ID.DAT that the host appends to while korven reads it.

constexpr std::size_t kInitialRecords = 3000;
constexpr std::size_t kAppendedBeforeStart = 50;
constexpr std::size_t kMostAppended = 4000;

board::User growingUser(std::size_t i) {
  board::User user;
  user.handle = "u" + std::to_string(i);
  user.masked = i % 3 != 0;
  user.counters_stamp = 0;  // long past: only the total counts
  user.total.counters[userfile::kMessagesWritten] = static_cast<std::int32_t>(1 + (i * 7919) % 5000);
  return user;
}

struct GrowingCase {
  const char* name;
  bool split;  // each record in two writes, with a pause between them
};

void PrintTo(const GrowingCase& c, std::ostream* os) { *os << c.name; }

class GrowingUserFile : public ::testing::TestWithParam<GrowingCase> {};

TEST_P(GrowingUserFile, RanksTheWholeRecordsItRead) {
  BoardDir dir;
  board::Board b;
  for (std::size_t i = 0; i < kInitialRecords; ++i) b.users.push_back(growingUser(i));
  dir.writeBoard(b);
  const std::string kt = dir.read("KT.BIN");
  const std::string before = dir.read("ID.DAT");
  std::vector<std::string> appended;
  for (std::size_t k = 0; k < kMostAppended; ++k) {
    std::size_t i = kInitialRecords + k;
    appended.push_back(board::encodeUserRecord(growingUser(i), static_cast<std::int32_t>(i)));
  }

  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(ready[0]);
    int fd = open(dir.file("ID.DAT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) _exit(1);
    const std::size_t first = GetParam().split ? 1000 : kRecord;
    for (std::size_t k = 0; k < appended.size(); ++k) {
      const char* rec = appended[k].data();
      if (write(fd, rec, first) != static_cast<ssize_t>(first)) _exit(1);
      if (first < kRecord) {
        usleep(200);
        if (write(fd, rec + first, kRecord - first) != static_cast<ssize_t>(kRecord - first)) _exit(1);
      }
      if (k + 1 == kAppendedBeforeStart && write(ready[1], "x", 1) != 1) _exit(1);
      usleep(250);
    }
    _exit(0);
  }
  close(ready[1]);
  char signal_byte;
  bool started = read(ready[0], &signal_byte, 1) == 1;
  close(ready[0]);
  if (!started) {
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    FAIL() << "the writer could not append to ID.DAT";
  }

  harness::Run run;
  run.args = {"w", "-t"};
  run.env = {"ID_DAT_MAY_CHANGE"};
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  const std::string after = dir.read("ID.DAT");

  // The last progress number is the count of records read.
  std::size_t mark = r.err.rfind("\r#");
  ASSERT_NE(mark, std::string::npos) << r.err;
  std::size_t read_count = std::stoul(r.err.substr(mark + 2));
  EXPECT_GE(read_count, kInitialRecords + kAppendedBeforeStart);
  EXPECT_LE(read_count * kRecord, after.size());
  expectResult(r, modelReport(kt, after, read_count, kPinnedNow, 'w', 't'),
               harness::progress(static_cast<int>(read_count)), 0);
  EXPECT_TRUE(after.compare(0, before.size(), before) == 0) << "the records korven found were changed";
  if (!GetParam().split) {
    EXPECT_EQ(after.size() % kRecord, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, GrowingUserFile,
                         ::testing::Values(GrowingCase{"WholeRecords", false},
                                           GrowingCase{"RecordsInTwoWrites", true}),
                         [](const ::testing::TestParamInfo<GrowingCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// A sparse ID.DAT that claims more records than memory can rank.

struct HugeCase {
  const char* name;
  std::int64_t records;
};

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

class HugeUserFile : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeUserFile, EndsAbnormallyUnderAMemoryLimit) {
  KORVEN_SKIP_ON_WINDOWS("the memory limit is set with the POSIX shell's ulimit -v, which wine does not survive");
#ifdef KORVEN_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  BoardDir dir;
  const std::string kt = board::encodeSystemFile({});
  dir.write("KT.BIN", kt);
  const std::string path = dir.file("ID.DAT");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  int grown = ftruncate(fd, static_cast<off_t>(GetParam().records * static_cast<std::int64_t>(kRecord)));
  int error = errno;
  close(fd);
  if (grown != 0) GTEST_SKIP() << "this file system holds no such sparse file: " << std::strerror(error);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  // The harness's own run reads ID.DAT whole to compare it, so this case
  // runs korven directly and compares the file's size and blocks instead.
  Result r = harness::runProgram("/bin/sh", {"/bin/sh", "-c", "ulimit -v 200000; exec ./korven"},
                                 {"PATH=/usr/bin:/bin"}, dir.path());
  expectResult(r, "", "Abnormal program termination\r\n", 3);

  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_blocks, before.st_blocks);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(dir.read("KT.BIN") == kt);
}

INSTANTIATE_TEST_SUITE_P(Robustness, HugeUserFile,
                         ::testing::Values(HugeCase{"BillionRecords", 1000000000},
                                           HugeCase{"MoreRecordsThanInt32", 3000000000},
                                           HugeCase{"MoreRecordsThanUint32", 4294967301}),
                         [](const ::testing::TestParamInfo<HugeCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// The program's path.

// Removes name in the directory parent and everything below it, through
// directory handles, so that depth beyond the path limit is no obstacle.
void removeAt(int parent, const std::string& name) {
  struct stat info;
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    unlinkat(parent, name.c_str(), 0);
    return;
  }
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    std::vector<std::string> names;
    if (DIR* d = fdopendir(fd)) {
      while (dirent* entry = readdir(d)) {
        std::string n = entry->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      for (const std::string& n : names) removeAt(dirfd(d), n);
      closedir(d);
    } else {
      close(fd);
    }
  }
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// A board directory made of the given components below root, created and
// used through directory handles, with a link to korven and its files.
class Place {
 public:
  Place(const std::string& root, const std::vector<std::string>& components)
      : root_fd_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), first_(components.front()) {
    path_ = root;
    int current = dup(root_fd_);
    for (const std::string& c : components) {
      path_ += "/" + c;
      relative_ += c + "/";
      EXPECT_EQ(mkdirat(current, c.c_str(), 0755), 0) << std::strerror(errno);
      int next = openat(current, c.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(current);
      current = next;
    }
    fd_ = current;
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(symlinkat(harness::target().program.c_str(), fd_, "korven"), 0);
  }
  ~Place() {
    close(fd_);
    removeAt(root_fd_, first_);
    close(root_fd_);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  int fd() const { return fd_; }
  int rootFd() const { return root_fd_; }
  const std::string& path() const { return path_; }          // may exceed the path limit
  const std::string& relative() const { return relative_; }  // from root, ending in "/"

  void write(const char* name, std::string_view bytes) const {
    int f = openat(fd_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(f, 0);
    ASSERT_EQ(::write(f, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(f);
  }
  std::string read(const char* name) const {
    int f = openat(fd_, name, O_RDONLY | O_CLOEXEC);
    if (f < 0) return "(missing)";
    std::string bytes = readAll(f);
    close(f);
    return bytes;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    if (DIR* d = fdopendir(dup(fd_))) {
      rewinddir(d);
      while (dirent* entry = readdir(d)) {
        std::string n = entry->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  int root_fd_;
  std::string first_;
  int fd_ = -1;
  std::string path_;
  std::string relative_;
};

// Runs argv (argv[0] the program, as a path from the directory cwd_fd or
// absolute) with env from the directory cwd_fd.
Result spawnIn(int cwd_fd, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Result result;
  const char* base = std::getenv("TMPDIR");
  std::string out_path = std::string(base && *base ? base : "/tmp") + "/korven-robust-XXXXXX";
  std::string err_path = out_path;
  int out = mkstemp(out_path.data());
  int err = mkstemp(err_path.data());
  EXPECT_TRUE(out >= 0 && err >= 0);
  std::vector<char*> args = harness::execList(argv);
  std::vector<char*> envp = harness::execList(env);
  pid_t child = fork();
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || fchdir(cwd_fd) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = readAll(out);
  result.err = readAll(err);
  close(out);
  close(err);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

std::vector<std::string> pinnedEnvironment() {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  for (std::string& e : harness::fakeTimeEnvironment(kPinnedTime)) env.push_back(std::move(e));
  return env;
}

enum class StartedBy { kAbsolutePath, kPathFromRoot, kDotSlash };

struct PathCase {
  const char* name;
  std::vector<std::string> components;
  StartedBy start;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ProgramPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ProgramPath, FindsTheBoardBesideTheProgram) {
  KORVEN_SKIP_ON_WINDOWS("these are POSIX paths of raw bytes started by argv[0]; Windows takes the path from "
                         "the system (its cases: WindowsDirectoryNames)");
  const PathCase& c = GetParam();
  BoardDir dir;
  Place place(dir.root(), c.components);
  board::Board b = smallBoard();
  const std::string kt = board::encodeSystemFile(b.system);
  const std::string id_dat = board::encodeUserFile(b);
  place.write("KT.BIN", kt);
  place.write("ID.DAT", id_dat);

  Result r;
  switch (c.start) {
    case StartedBy::kAbsolutePath:
      r = spawnIn(place.rootFd(), {place.path() + "/korven"}, pinnedEnvironment());
      break;
    case StartedBy::kPathFromRoot:
      r = spawnIn(place.rootFd(), {place.relative() + "korven"}, pinnedEnvironment());
      break;
    case StartedBy::kDotSlash:
      r = spawnIn(place.fd(), {"./korven"}, pinnedEnvironment());
      break;
  }
  expectResult(r, smallReport("wl"), harness::progress(3), 0);
  EXPECT_TRUE(place.read("KT.BIN") == kt);
  EXPECT_TRUE(place.read("ID.DAT") == id_dat);
  EXPECT_EQ(place.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
}

std::vector<std::string> deepComponents() {
  std::vector<std::string> components;
  for (int i = 0; i < 20; ++i) components.push_back(std::to_string(i) + std::string(240, 'd'));
  return components;  // 20 * 244 bytes and more: beyond the 4096-byte path limit
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, ProgramPath,
    ::testing::Values(
        PathCase{"LongerThan255", {std::string(200, 'a'), std::string(200, 'b')}, StartedBy::kAbsolutePath},
        PathCase{"LongerThan255FromRoot", {std::string(200, 'a'), std::string(200, 'b')},
                 StartedBy::kPathFromRoot},
        PathCase{"DeeperThan4096", deepComponents(), StartedBy::kDotSlash},
        PathCase{"ShiftJisName", {"\x8C\x66\x8E\xA6\x94\xC2"}, StartedBy::kAbsolutePath},  // 掲示板
        PathCase{"TrailByte5C", {"\x95\x5C"}, StartedBy::kAbsolutePath},                   // 表
        PathCase{"TrailByte5CFromRoot", {"\x83\x5C", "\x95\x5C\x8E\xA6"}, StartedBy::kPathFromRoot},  // ソ/表示
        PathCase{"EndsInLeadByte", {"\x81"}, StartedBy::kAbsolutePath},
        PathCase{"Spaces", {"my board"}, StartedBy::kAbsolutePath},
        PathCase{"LeadingAndTrailingSpaces", {" board "}, StartedBy::kPathFromRoot},
        PathCase{"BackslashesAndColon", {"C:\\BBS\\"}, StartedBy::kPathFromRoot}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(RobustnessLink, ChainOfLinksServesTheFirstLinksDirectory) {
  BoardDir dir;
  dir.writeBoard(smallBoard());
  // bin/korven is a second link to the tool, beside a decoy board.
  const std::string bin = dir.root() + "/bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  ASSERT_EQ(symlink(harness::target().program.c_str(), (bin + "/korven").c_str()), 0);
  board::Board decoy;
  decoy.system.record0_id = "DECOY";
  decoy.system.id_prefix = "ZZ";
  decoy.users.push_back(makeUser("decoy", counts(99, 99), counts(99, 99), counts(99, 99)));
  std::string error;
  ASSERT_EQ(board::writeBoard(decoy, bin, &error), 0) << error;
  const std::string decoy_kt = readFile(bin + "/KT.BIN");
  const std::string decoy_id = readFile(bin + "/ID.DAT");
  ASSERT_EQ(unlink(dir.file("korven").c_str()), 0);
  ASSERT_EQ(symlink("../bin/korven", dir.file("korven").c_str()), 0);

  harness::Run run;
  run.fake_time = kPinnedTime;
  expectResult(dir.run(run), smallReport("wl"), harness::progress(3), 0);
  EXPECT_TRUE(readFile(bin + "/KT.BIN") == decoy_kt);
  EXPECT_TRUE(readFile(bin + "/ID.DAT") == decoy_id);
}

TEST(RobustnessLink, LinkedDirectory) {
  BoardDir dir;
  dir.writeBoard(smallBoard());
  ASSERT_EQ(symlink("board", (dir.root() + "/alias").c_str()), 0);
  harness::Run run;
  run.program = dir.root() + "/alias/korven";
  run.fake_time = kPinnedTime;
  expectResult(dir.run(run), smallReport("wl"), harness::progress(3), 0);
}

// A name that says nothing of the program's place: korven falls back to the
// running executable, here a copy in the board directory.
TEST(RobustnessProgramName, WithoutADirectoryFallsBackToTheRunningProgram) {
  const std::vector<std::vector<std::string>> names = {{""}, {}, {"korven-copy"}};
  for (const std::vector<std::string>& argv : names) {
    SCOPED_TRACE(argv.empty() ? "no arguments at all" : "started as \"" + argv[0] + "\"");
    BoardDir dir;
    dir.writeBoard(smallBoard());
    dir.write("korven-copy", readFile(harness::target().program));
    ASSERT_EQ(chmod(dir.file("korven-copy").c_str(), 0755), 0);
    const std::string kt = dir.read("KT.BIN");
    const std::string id_dat = dir.read("ID.DAT");
    Result r = harness::runProgram(dir.file("korven-copy"), argv, pinnedEnvironment(), dir.root());
    expectResult(r, smallReport("wl"), harness::progress(3), 0);
    EXPECT_TRUE(dir.read("KT.BIN") == kt);
    EXPECT_TRUE(dir.read("ID.DAT") == id_dat);
  }
}

// Where the program cannot learn its own path at all (no argv[0], or a
// bare name not on PATH, and the running executable's path beyond what the
// system gives), its home directory is unknown: no file is looked for
// anywhere, least of all in the current directory, which here holds a
// board and no ID.DAT.
TEST(RobustnessProgramName, UnknownPathReadsNothing) {
  KORVEN_SKIP_ON_WINDOWS("the system always gives a Windows program its own path");
#ifdef KORVEN_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer reports the unreadable executable path itself";
#endif
  const std::vector<std::vector<std::string>> names = {{}, {""}, {"korven-copy"}};
  for (const std::vector<std::string>& argv : names) {
    SCOPED_TRACE(argv.empty() ? "no arguments at all" : "started as \"" + argv[0] + "\"");
    BoardDir dir;
    Place place(dir.root(), deepComponents());
    place.write("KT.BIN", board::encodeSystemFile({}));
    place.write("korven-copy", readFile(KORVEN_BINARY));
    ASSERT_EQ(fchmodat(place.fd(), "korven-copy", 0755, 0), 0);
    Result r = harness::runProgram("./korven-copy", argv, pinnedEnvironment(), place.path());
    expectResult(r, harness::systemFileError(), "", 255);
    EXPECT_EQ(place.names(), (std::vector<std::string>{"KT.BIN", "korven", "korven-copy"}));
  }
}

// ---------------------------------------------------------------------------
// TZ. The clock stands at 2026-07-15 12:00 UTC, in July in every zone TZ can
// name. Record i (1 to 53) is stamped k = i - 27 hours after 2026-07-01
// 00:00 UTC and holds 1000 - i messages this month. Its local month is July,
// so it keeps its count for -m, exactly when k >= W - D, W being the zone's
// hours west of UTC and D 1 with daylight saving (in force in July);
// otherwise it is June, the count moves to last month and the row goes.

constexpr char kJulyTime[] = "@2026-07-15 12:00:00";
constexpr std::int32_t kJulyFirst = 1782864000;  // 2026-07-01 00:00:00 UTC
constexpr int kHourRecords = 53;

board::Board hourBoard() {
  board::Board b;
  b.users.push_back(makeUser("SYSOP", {}, {}, {}));
  b.users.back().counters_stamp = kJulyFirst + 14 * 86400;
  for (int i = 1; i <= kHourRecords; ++i) {
    char handle[8];
    std::snprintf(handle, sizeof handle, "h%+03d", i - 27);
    board::User user = makeUser(handle, counts(2000, 0), counts(1000 - i, 0), {});
    user.counters_stamp = kJulyFirst + (i - 27) * 3600;
    b.users.push_back(user);
  }
  return b;
}

// The report when the hours from cut on stay in July.
std::string hourReport(int cut) {
  std::vector<std::string> rows;
  std::int64_t total = 0;
  for (int i = 1; i <= kHourRecords; ++i) {
    if (i - 27 < cut) continue;
    char id[16], handle[8];
    std::snprintf(id, sizeof id, "KT%06d", i);
    std::snprintf(handle, sizeof handle, "h%+03d", i - 27);
    rows.push_back(rawRow(static_cast<std::int64_t>(rows.size() + 1), std::to_string(1000 - i), id, handle));
    total += 1000 - i;
  }
  return rawReport(rows, std::to_string(total));
}

struct ZoneCase {
  const char* name;
  bool set;
  std::string tz;
  int cut;  // hours west of UTC, less one with daylight saving; -9 for JST
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class TimeZoneValue : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(TimeZoneValue, PlacesTheMonthBoundary) {
  const ZoneCase& c = GetParam();
  BoardDir dir;
  dir.writeBoard(hourBoard());
  harness::Run run;
  run.args = {"w", "-m"};
  run.fake_time = kJulyTime;
  if (c.set) run.env = {"TZ=" + c.tz};
  expectResult(dir.run(run), hourReport(c.cut), harness::progress(kHourRecords + 1), 0);
}

constexpr std::size_t kLong = 100000;

INSTANTIATE_TEST_SUITE_P(
    Robustness, TimeZoneValue,
    ::testing::Values(
        ZoneCase{"Unset", false, "", -9}, ZoneCase{"Empty", true, "", -9},
        ZoneCase{"Eastern", true, "EST5", 5}, ZoneCase{"EasternDaylight", true, "EST5EDT", 4},
        ZoneCase{"LongTextAfterDaylight", true, "EST5EDT" + std::string(kLong, 'x'), 4},
        ZoneCase{"LongLeadingZeros", true, "EST" + std::string(kLong, '0') + "5", 5},
        ZoneCase{"LongDigits", true, "EST" + std::string(kLong, '9'), -9},
        ZoneCase{"LongLetters", true, std::string(kLong, 'A'), -9},
        ZoneCase{"Hours24", true, "EST24", 24}, ZoneCase{"Hours24East", true, "XYZ-24", -24},
        ZoneCase{"Hours24Daylight", true, "EST+24EDT", 23}, ZoneCase{"Hours25", true, "EST25", -9},
        ZoneCase{"Hours25East", true, "EST-25", -9},
        ZoneCase{"HoursWrapIn16Bits", true, "EST65541", -9},
        ZoneCase{"HoursWrapIn32Bits", true, "EST4294967301", -9},
        ZoneCase{"HugeHoursDaylight", true, "EST99999999999999999999EDT", -9},
        ZoneCase{"PlusHours", true, "EST+5", 5}, ZoneCase{"MinusHours", true, "CET-1", -1},
        ZoneCase{"MinusOnly", true, "EST-", -9}, ZoneCase{"PlusOnly", true, "EST+", -9},
        ZoneCase{"MinusThenLetters", true, "EST-EDT", -9}, ZoneCase{"TwoSigns", true, "EST--5", -9},
        ZoneCase{"SignThenBlank", true, "EST+ 5", -9},
        ZoneCase{"TwoLettersAfter", true, "EST5ED", 5},
        ZoneCase{"LowerCase", true, "est5edt", 4}, ZoneCase{"LowerCaseEast", true, "cet-1", -1},
        ZoneCase{"MixedCase", true, "eSt5eDt", 4}, ZoneCase{"LowerCaseZero", true, "utc0", 0}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Command lines.

struct LineCase {
  const char* name;
  std::vector<std::string> args;
  const char* choice;  // the report the small board gives; nullptr for the usage text
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> withMany(std::vector<std::string> head, const std::string& item, std::size_t count) {
  head.insert(head.end(), count, item);
  return head;
}

class OddCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(OddCommandLine, GivesUsageOrReport) {
  const LineCase& c = GetParam();
  std::size_t length = 0;
  for (const std::string& a : c.args) length += a.size() + 3;  // quoted, and a blank
  if (length > 32000) KORVEN_SKIP_ON_WINDOWS("a Windows command line holds at most 32767 characters");
  BoardDir dir;
  dir.writeBoard(smallBoard());
  harness::Run run;
  run.args = c.args;
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  if (c.choice == nullptr) {
    expectResult(r, "", harness::usageText(), 255);
  } else {
    expectResult(r, smallReport(c.choice), harness::progress(3), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, OddCommandLine,
    ::testing::Values(
        LineCase{"EmptyBoth", {"", ""}, nullptr}, LineCase{"EmptyThenPeriod", {"", "-m"}, nullptr},
        LineCase{"ByteFF", {"\xFF"}, nullptr},
        LineCase{"LatinCapitalA", {"\xC1", "-m"}, nullptr},  // Á in Latin-1: folded by no rule here
        LineCase{"FullWidthW", {"\x82\x97"}, nullptr},       // ｗ
        LineCase{"HighPeriodLetter", {"w", "-\xED"}, nullptr},
        LineCase{"SoftHyphen", {"w", "\xAD" "m"}, nullptr},
        LineCase{"ThousandsAfterBadPeriod", withMany({"w", "m"}, "-m", 20000), nullptr},
        LineCase{"EmptyThird", {"w", "-l", ""}, "wl"},
        LineCase{"HighBytesThird", {"t", "-a", "\xFF\x80\x81"}, "ta"},
        LineCase{"HighBytesAfterLetters", {"w\xFF\x80", "-m\xE9"}, "wm"},
        LineCase{"LongFirst", {"w" + std::string(100000, '\xFF')}, "wl"},
        LineCase{"ThousandsOfArguments", withMany({"w", "-t"}, "-m", 20000), "wt"},
        LineCase{"ThousandsOfEmpty", withMany({"w", "-m"}, "", 20000), "wm"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Standard output that takes no bytes.

struct FullCase {
  const char* name;
  std::size_t users;
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class FullOutput : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullOutput, IsAFailureWithAMessage) {
  BoardDir dir;
  board::Board b = smallBoard();
  // Enough users for a report beyond one output buffer.
  for (std::size_t i = b.users.size(); i < GetParam().users; ++i) {
    b.users.push_back(makeUser("user", counts(static_cast<std::int32_t>(i), 0), {}, counts(1, 0)));
  }
  dir.writeBoard(b);
  harness::Run run;
  run.streams.stdout_path = "/dev/full";
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(harness::isOutputError(r.err, harness::progress(static_cast<int>(GetParam().users)), ENOSPC))
      << r.err;
}

INSTANTIATE_TEST_SUITE_P(Robustness, FullOutput,
                         ::testing::Values(FullCase{"SmallReport", 3}, FullCase{"LargeReport", 5000}),
                         [](const ::testing::TestParamInfo<FullCase>& info) {
                           return info.param.name;
                         });

TEST(RobustnessFullOutput, UsageTextStillFails) {
  BoardDir dir;
  dir.writeBoard(smallBoard());
  harness::Run run;
  run.args = {"b"};
  run.streams.stdout_path = "/dev/full";
  Result r = dir.run(run);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, harness::usageText());
}

// ---------------------------------------------------------------------------
// Standard streams that are closed, or a pipe nobody reads: no data file
// takes a stream's place, and a report that cannot go out is a failure.

enum class Stream { kFile, kClosed, kBrokenPipe };

struct StreamCase {
  const char* name;
  Stream in, out, err;
  std::size_t zero_users;  // beyond the small board, to make the texts long
  std::size_t extra_rows;  // nonzero users beyond the small board
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Runs korven in dir with the streams set up as c says; a stream that is a
// file comes back in the result.
Result runWithStreams(const BoardDir& dir, const StreamCase& c) {
  std::string out_path = dir.root() + "/stdout";
  std::string err_path = dir.root() + "/stderr";
  std::string program = dir.file("korven");
  // The totals are ranked, which the month does not change, so the clock
  // needs no pinning (a preloaded clock would take a closed stream itself).
  std::vector<std::string> args = {program, "w", "-t"};
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  std::string start = harness::targetCommand(program, &args, &env);
  std::vector<char*> argv = harness::execList(args);
  std::vector<char*> envp = harness::execList(env);

  pid_t child = fork();
  if (child == 0) {
    auto place = [](Stream how, int fd, const std::string& path, int flags) {
      if (how == Stream::kClosed) {
        close(fd);
      } else if (how == Stream::kBrokenPipe) {
        int ends[2];
        if (pipe(ends) != 0) _exit(126);
        close(ends[0]);
        dup2(ends[1], fd);
        close(ends[1]);
      } else {
        int opened = open(path.c_str(), flags, 0644);
        if (opened < 0) _exit(126);
        dup2(opened, fd);
        close(opened);
      }
    };
    signal(SIGPIPE, SIG_DFL);
    place(c.in, 0, "/dev/null", O_RDONLY);
    place(c.out, 1, out_path, O_WRONLY | O_CREAT | O_TRUNC);
    place(c.err, 2, err_path, O_WRONLY | O_CREAT | O_TRUNC);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execve(start.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Result r;
  int wait_status = 0;
  if (child < 0 || waitpid(child, &wait_status, 0) != child) {
    ADD_FAILURE() << "cannot run korven";
    return r;
  }
  r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  r.out = readFile(out_path);
  r.err = readFile(err_path);
  return r;
}

class StandardStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, NeverReachTheDataFiles) {
  const StreamCase& c = GetParam();
  if (c.in == Stream::kClosed && c.out == Stream::kClosed && c.err == Stream::kClosed) {
    KORVEN_SKIP_ON_WINDOWS("wine itself hangs when started with all three standard descriptors closed");
  }
  BoardDir dir;
  board::Board b = smallBoard();
  for (std::size_t i = 0; i < c.zero_users; ++i) b.users.push_back(makeUser("zero", {}, {}, {}));
  std::vector<std::string> rows = {rawRow(1, "40", "KT000002", shiftJis("ボブ")),
                                   rawRow(2, "30", "SYSOP", shiftJis("シスオペ")),
                                   rawRow(3, "12", "KT000001", "alice")};
  for (std::size_t i = 0; i < c.extra_rows; ++i) {
    b.users.push_back(makeUser("many", counts(1, 0), {}, {}));
    std::size_t index = b.users.size() - 1;
    char id[16];
    std::snprintf(id, sizeof id, "KT%06zu", index);
    rows.push_back(rawRow(static_cast<int>(rows.size() + 1), "1", id, "many"));
  }
  dir.writeBoard(b);
  std::string kt_before = dir.read("KT.BIN");
  std::string id_before = dir.read("ID.DAT");
  std::vector<std::string> names_before = dir.names();

  Result r = runWithStreams(dir, c);

  EXPECT_TRUE(dir.read("KT.BIN") == kt_before) << "KT.BIN changed";
  EXPECT_TRUE(dir.read("ID.DAT") == id_before) << "ID.DAT changed";
  EXPECT_EQ(dir.names(), names_before);
  std::string report = rawReport(rows, std::to_string(82 + c.extra_rows));
  std::string progress = harness::progress(static_cast<int>(b.users.size()));
  if (c.out != Stream::kFile) {
    EXPECT_EQ(r.status, 1);
    if (c.err == Stream::kFile) {
      EXPECT_TRUE(harness::isOutputError(r.err, progress, c.out == Stream::kClosed ? EBADF : EPIPE))
          << r.err;
    }
    return;
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == report) << difference(r.out, report);
  if (c.err == Stream::kFile) {
    EXPECT_TRUE(r.err == progress) << difference(r.err, progress);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, StandardStreams,
    ::testing::Values(
        // Progress beyond one output buffer, with the error stream closed.
        StreamCase{"ErrorStreamClosed", Stream::kFile, Stream::kFile, Stream::kClosed, 20000, 0},
        StreamCase{"ErrorStreamBrokenPipe", Stream::kFile, Stream::kFile, Stream::kBrokenPipe, 20000, 0},
        StreamCase{"InputClosed", Stream::kClosed, Stream::kFile, Stream::kFile, 0, 0},
        // A report beyond one output buffer, with standard output closed.
        StreamCase{"OutputClosed", Stream::kFile, Stream::kClosed, Stream::kFile, 0, 3000},
        StreamCase{"OutputClosedSmall", Stream::kFile, Stream::kClosed, Stream::kFile, 0, 0},
        StreamCase{"OutputBrokenPipe", Stream::kFile, Stream::kBrokenPipe, Stream::kFile, 0, 3000},
        StreamCase{"AllClosed", Stream::kClosed, Stream::kClosed, Stream::kClosed, 20000, 3000}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

}  // namespace

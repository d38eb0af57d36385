// The board writer: record and system file images at their byte offsets,
// the board description it reads, and stamps placed by month.
#include "tools/board.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/path.h"
#include "tests/unit_support.h"

namespace board {
namespace {

// Four little-endian bytes of value at offset, by hand.
void put32(std::string& image, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Nine consecutive values, so that a counter stored in the wrong place or order changes the image.
board::CounterBlock blockFrom(std::int32_t first) {
  board::CounterBlock block;
  for (int i = 0; i < userfile::kCounterCount; ++i) block.counters[i] = first + i;
  return block;
}

// The user whose plain image sampleImage spells out; a change to one needs the same change in the
// other. The stamp has four different bytes, which shows up a wrong byte order, and last_month
// runs from -5 to 3, so negative values and zero are covered.
User sampleUser() {
  User u;
  u.handle = "Hanako";
  u.masked = false;
  u.counters_stamp = 0x01020304;
  u.total = blockFrom(0x1000);
  u.this_month = blockFrom(0x200);
  u.last_month = blockFrom(-5);
  return u;
}

// The plain image of sampleUser() as record index.
std::string sampleImage(std::uint32_t record_number) {
  // The offsets are literal numbers rather than the userfile constants, so a constant changed by
  // mistake makes the tests fail instead of moving both sides together.
  std::string image(2048, '\0');
  put32(image, 0, record_number);
  image.replace(4, 6, "Hanako");
  // The one counters_stamp is expected in three places, four bytes apart.
  put32(image, 275, 0x01020304);
  put32(image, 279, 0x01020304);
  put32(image, 283, 0x01020304);
  image[287] = 1;
  // The blocks take 36 bytes each: total fills 933 to 968 and this_month 969 to 1004. last_month
  // starts at 1017, after a gap of zeros.
  for (std::uint32_t i = 0; i < 9; ++i) {
    put32(image, 933 + 4 * i, 0x1000 + i);
    put32(image, 969 + 4 * i, 0x200 + i);
    put32(image, 1017 + 4 * i, static_cast<std::uint32_t>(-5 + static_cast<int>(i)));
  }
  return image;
}

TEST(EncodeUserRecord, PlainRecordAtTheOffsets) {
  EXPECT_EQ(encodeUserRecord(sampleUser(), 7), sampleImage(7));
}

TEST(EncodeUserRecord, RecordNumberGivenOverridesTheIndex) {
  User u = sampleUser();
  u.record_number = 42;
  EXPECT_EQ(encodeUserRecord(u, 7), sampleImage(42));
  // Only -1 stands for the index; -2 is stored as it is, in two's complement.
  u.record_number = -2;
  EXPECT_EQ(encodeUserRecord(u, 7), sampleImage(0xFFFFFFFE));
}

TEST(EncodeUserRecord, MaskedFirstHalfAndFlag) {
  User u = sampleUser();
  u.masked = true;
  for (unsigned char mask : {static_cast<unsigned char>(0x33), userfile::kRecordMask}) {
    std::string want = sampleImage(3);
    // The mask ends inside last_month: its second counter lies at bytes 1021 to 1024, so three of
    // its bytes are masked and the fourth is plain.
    for (std::size_t i = 0; i < 1024; ++i) want[i] = static_cast<char>(want[i] ^ mask);
    // Byte 1078 is past the masked half, so the flag is expected as a plain 1 under either mask.
    want[1078] = 1;
    EXPECT_EQ(encodeUserRecord(u, 3, mask), want) << "mask " << static_cast<int>(mask);
  }
}

TEST(EncodeUserRecord, HandleCutTo19Bytes) {
  User u;
  u.masked = false;
  u.handle = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string image = encodeUserRecord(u, 1);
  EXPECT_EQ(image.substr(4, 19), "ABCDEFGHIJKLMNOPQRS");
  // The handle field covers bytes 4 to 22; byte 23 shows that the twentieth letter did not spill
  // over.
  EXPECT_EQ(image[23], '\0');
}

TEST(EncodeUserFile, RecordsInOrderThenTrailingBytes) {
  Board b;
  b.users = {sampleUser(), sampleUser()};
  b.users[1].handle = "Second";
  b.trailing = "xyz";
  std::string bytes = encodeUserFile(b);
  ASSERT_EQ(bytes.size(), 2 * 2048u + 3);
  EXPECT_EQ(bytes.substr(0, 2048), sampleImage(0));
  // This record's handle differs from the sample's, so it is compared with a separate encoding.
  // Index 1 also checks that a record's number follows its position.
  EXPECT_EQ(bytes.substr(2048, 2048), encodeUserRecord(b.users[1], 1));
  // The explicit length 7 keeps the NUL in the expected string, which shows that the handle ends
  // after six letters.
  EXPECT_EQ(bytes.substr(2048 + 4, 7), std::string("Second\0", 7));
  EXPECT_EQ(bytes.substr(4096), "xyz");
}

TEST(EncodeSystemFile, FieldsAtTheirOffsets) {
  SystemSettings settings;
  std::string image = encodeSystemFile(settings);
  std::string want(2048, '\0');
  // 0x25 and 0x01 are the word 293 with its low byte first, and 0x03 begins the next word.
  want[0] = 0x25;
  want[1] = 0x01;
  want[2] = 0x03;
  want.replace(414, 5, "SYSOP");
  want.replace(423, 5, "GUEST");
  want.replace(432, 2, "KT");
  EXPECT_EQ(image, want);
}

TEST(EncodeSystemFile, NineBytesLeaveNoNulAndLongerAreCut) {
  SystemSettings settings;
  // Exactly nine bytes, so the next field follows at 423 without a NUL between them. The fourteen
  // bytes of the second ID are cut to nine and must not reach the third field at 432.
  settings.record0_id = "RECORD0ID";
  settings.reserved_id = "RESERVEDIDLONG";
  settings.id_prefix = "";
  std::string image = encodeSystemFile(settings);
  EXPECT_EQ(image.substr(414, 9), "RECORD0ID");
  EXPECT_EQ(image.substr(423, 9), "RESERVEDI");
  EXPECT_EQ(image.substr(432, 9), std::string(9, '\0'));
  // The first byte after the three fields: 432 + 9.
  EXPECT_EQ(image[441], '\0');
}

TEST(EncodeSystemFile, FileSizeCutsOrPads) {
  SystemSettings settings;
  settings.file_size = 2047;
  std::string cut = encodeSystemFile(settings);
  ASSERT_EQ(cut.size(), 2047u);
  EXPECT_EQ(cut.substr(414, 5), "SYSOP");
  settings.file_size = 3000;
  std::string padded = encodeSystemFile(settings);
  ASSERT_EQ(padded.size(), 3000u);
  EXPECT_EQ(padded.substr(0, 2047), cut);
  // 3000 - 2047 = 953: the record's own last byte is zero as well, so it is counted with the
  // padding.
  EXPECT_EQ(padded.substr(2047), std::string(953, '\0'));
  settings.file_size = 0;
  EXPECT_EQ(encodeSystemFile(settings), "");
}

TEST(ToShiftJis, ConvertsOrSaysItCannot) {
  bool ok = false;
  EXPECT_EQ(toShiftJis("ＩＤ", &ok), "\x82\x68\x82\x63");
  EXPECT_TRUE(ok);
  // The half-width dot becomes the single byte A5, while each kana takes two bytes.
  EXPECT_EQ(toShiftJis("･たろう", &ok), "\xA5\x82\xBD\x82\xEB\x82\xA4");
  EXPECT_TRUE(ok);
  EXPECT_EQ(toShiftJis("", &ok), "");
  EXPECT_TRUE(ok);
  // FF never occurs in UTF-8. Only ok is checked, not what is returned for such text.
  toShiftJis("bad \xFF byte", &ok);
  EXPECT_FALSE(ok);
}

// Runs each test of the suite under a TZ of its choice.
class WithTimeZone : public ::testing::Test {
 protected:
  // Copies the old value before setting the new one, since the pointer from getenv may not outlive
  // a change to the environment. had_tz_ keeps an unset TZ apart from an empty one, so that
  // TearDown can restore either.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
    unit::setEnv("TZ", "JST-9");
  }
  void TearDown() override {
    if (had_tz_) {
      unit::setEnv("TZ", saved_tz_.c_str());
    } else {
      unit::unsetEnv("TZ");
    }
  }

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

constexpr std::int64_t kJan10Japan = 1768014000;  // 2026-01-10 12:00 in Japan

using MonthStamp = WithTimeZone;

TEST_F(MonthStamp, LandsInTheLocalMonth) {
  struct Case {
    const char* tz;  // nullptr: unset, which is Japan
    std::int64_t now;
    int months_back;
    int day;
    std::int32_t want;
  };
  // The first row's result is later than its now: monthStamp does not hold a stamp back, that is
  // left to the parser. Going 13 months back from January 2026 passes two year ends. The EST5
  // rows' now is January 10, 12:00 there, and their noons are 14 hours after the Japanese ones.
  const Case cases[] = {
      {"JST-9", kJan10Japan, 0, 15, 1768446000},   // 2026-01-15 12:00
      {"JST-9", kJan10Japan, 0, 1, 1767236400},    // 2026-01-01 12:00
      {"JST-9", kJan10Japan, 1, 15, 1765767600},   // 2025-12-15 12:00
      {"JST-9", kJan10Japan, 1, 20, 1766199600},   // 2025-12-20 12:00
      {"JST-9", kJan10Japan, 2, 15, 1763175600},   // 2025-11-15 12:00
      {"JST-9", kJan10Japan, 13, 15, 1734231600},  // 2024-12-15 12:00
      {nullptr, kJan10Japan, 1, 15, 1765767600},
      // 2026-01-01 00:30 in Japan is still December 31 in UTC.
      {"JST-9", 1767195000, 0, 15, 1768446000},
      {"EST5", 1768064400, 0, 1, 1767286800},   // 2026-01-01 12:00 EST
      {"EST5", 1768064400, 1, 15, 1765818000},  // 2025-12-15 12:00 EST
  };
  // TZ is set anew for each row, which works because monthStamp reads it on every call.
  for (const Case& c : cases) {
    if (c.tz == nullptr) {
      unit::unsetEnv("TZ");
    } else {
      unit::setEnv("TZ", c.tz);
    }
    EXPECT_EQ(monthStamp(c.now, c.months_back, c.day), c.want)
        << (c.tz ? c.tz : "unset") << " " << c.now << " back " << c.months_back << " day " << c.day;
  }
}

using ParseBoard = WithTimeZone;

TEST_F(ParseBoard, ReadsSectionsAndValues) {
  // Backslashes are doubled for C++, so the parser sees \x55, which is U and completes GUEST. The
  // users cover different forms: all keys set, CRLF line ends, indented lines, "month 0" and no
  // keys at all.
  const std::string text =
      "# a comment\n"
      "[system]\n"
      "record0_id  = ROOT\n"
      "reserved_id = \"G\\x55EST\"\n"
      "id_prefix   = \"%d\\\\\"\n"
      "file_size   = 3000\n"
      "\n"
      "[user]\n"
      "handle     = \"たろう\\x5C\\x81\"\n"
      "masked     = no\n"
      "stamp      = month 1 day 20\n"
      "total      = 1 2 3 4 5 6 7 8 9\n"
      "this_month = -1 0 0 0 0 0 0 0 2147483647\n"
      "last_month = 0   0\t0 0 0 0 0 0 -2147483648\n"
      "record_number = 42\n"
      "[user]\r\n"
      "handle = Hanako\r\n"
      "stamp = @12345\r\n"
      "[user]\n"
      "  stamp = now\n"
      "handle = \"quote\\\" tab\\t end\"\n"
      "[user]\n"
      "stamp = month 0\n"
      "[user]\n"
      "[file]\n"
      "trailing_bytes = 5";  // no line end at the end
  Board b;
  std::string error;
  ASSERT_EQ(parseBoard(text, kJan10Japan, &b, &error), 0) << error;
  EXPECT_EQ(b.system.record0_id, "ROOT");
  EXPECT_EQ(b.system.reserved_id, "GUEST");
  EXPECT_EQ(b.system.id_prefix, "%d\\");
  EXPECT_EQ(b.system.file_size, 3000u);
  // Stops the test on a wrong count, since the checks below index all five users.
  ASSERT_EQ(b.users.size(), 5u);

  const User& first = b.users[0];
  // たろう takes six bytes, then come the two raw ones. 81 is a lone Shift-JIS lead byte, which no
  // UTF-8 text would give, so only an escape can put it there.
  EXPECT_EQ(first.handle, "\x82\xBD\x82\xEB\x82\xA4\x5C\x81");
  EXPECT_FALSE(first.masked);
  EXPECT_EQ(first.counters_stamp, 1766199600);  // 2025-12-20 12:00 in Japan
  EXPECT_EQ(first.total, blockFrom(1));
  // The two ends of the 32-bit range are accepted; ErrorsNameTheLine has 2147483648, one too many.
  board::CounterBlock this_month;
  this_month.counters[0] = -1;
  this_month.counters[8] = INT32_MAX;
  EXPECT_EQ(first.this_month, this_month);
  board::CounterBlock last_month;
  last_month.counters[8] = INT32_MIN;
  EXPECT_EQ(first.last_month, last_month);
  EXPECT_EQ(first.record_number, 42);

  // No carriage return may remain in the handle. The keys this user leaves out keep their
  // defaults: masked, and -1 for the record number.
  EXPECT_EQ(b.users[1].handle, "Hanako");
  EXPECT_TRUE(b.users[1].masked);
  EXPECT_EQ(b.users[1].counters_stamp, 12345);
  EXPECT_EQ(b.users[1].record_number, -1);
  EXPECT_EQ(b.users[1].total, board::CounterBlock{});

  EXPECT_EQ(b.users[2].counters_stamp, kJan10Japan);
  EXPECT_EQ(b.users[2].handle, "quote\" tab\t end");
  // "month 0" is day 15, still to come on January 10: the moment of writing.
  EXPECT_EQ(b.users[3].counters_stamp, kJan10Japan);
  EXPECT_EQ(b.users[4].counters_stamp, kJan10Japan);  // no stamp: now
  EXPECT_EQ(b.users[4].handle, "");
  EXPECT_EQ(b.trailing, std::string(5, '\0'));
}

// A month's day is the moment of writing while that day's noon is still to
// come, as a host never stamps a record later than it writes it; a month
// back is always in the past, and "@SECONDS" is taken as given.
TEST_F(ParseBoard, StampsNeverFollowTheMomentOfWriting) {
  struct Case {
    const char* stamp;
    std::int64_t now;
    std::int32_t want;
  };
  constexpr std::int64_t kFirstJustAfterMidnight = 1767193230;  // 2026-01-01 00:00:30 in Japan
  constexpr std::int64_t kFifthBeforeNoon = 1767581940;         // 2026-01-05 11:59
  constexpr std::int64_t kFifthAtNoon = 1767582000;             // 2026-01-05 12:00
  constexpr std::int64_t kFifthAfterNoon = 1767583800;          // 2026-01-05 12:30
  constexpr std::int64_t kLastSecond = 1769871599;              // 2026-01-31 23:59:59
  // The three "day 5" rows step over the limit, noon at 1767582000. A minute before it, now is
  // stored; at noon both are the same; half an hour later, noon itself is stored.
  const Case cases[] = {
      {"month 0 day 1", kFirstJustAfterMidnight, 1767193230},
      {"month 0 day 1", kFifthBeforeNoon, 1767236400},  // 2026-01-01 12:00
      {"month 0 day 5", kFifthBeforeNoon, 1767581940},
      {"month 0 day 5", kFifthAtNoon, 1767582000},
      {"month 0 day 5", kFifthAfterNoon, 1767582000},
      {"month 0 day 6", kFifthAfterNoon, 1767583800},
      {"month 0 day 31", kLastSecond, 1769828400},  // 2026-01-31 12:00
      {"month 1 day 20", kFirstJustAfterMidnight, 1766199600},
      {"month 1 day 31", kFirstJustAfterMidnight, 1767150000},  // 2025-12-31 12:00
      {"@1900000000", kFirstJustAfterMidnight, 1900000000},
  };
  for (const Case& c : cases) {
    Board b;
    std::string error;
    ASSERT_EQ(parseBoard(std::string("[user]\nstamp = ") + c.stamp + "\n", c.now, &b, &error), 0) << error;
    ASSERT_EQ(b.users.size(), 1u);
    EXPECT_EQ(b.users[0].counters_stamp, c.want) << c.stamp << " at " << c.now;
  }
}

TEST_F(ParseBoard, EmptyTextIsAnEmptyBoard) {
  Board b;
  // Users put in beforehand must be gone, since parseBoard replaces the board instead of adding to
  // it.
  b.users.resize(3);
  std::string error;
  ASSERT_EQ(parseBoard("", kJan10Japan, &b, &error), 0);
  EXPECT_TRUE(b.users.empty());
  EXPECT_EQ(b.system.id_prefix, "KT");
}

TEST_F(ParseBoard, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    int line;
  };
  // Each row fails for its own reason. A key before any section is refused, and so is a user's key
  // under [system]. "[unknown]" is read as a key line and has no equals sign. The handle ending in
  // \" loses its last quote first, which leaves a backslash with nothing after it. The last row
  // shows that blank and comment lines are counted.
  const Case cases[] = {
      {"[user]\ncolour = red\n", 2},
      {"[system]\nrecord0_id SYSOP\n", 2},
      {"\n# note\nhandle = x\n", 3},
      {"[user]\ntotal = 1 2 3 4 5 6 7 8\n", 2},
      {"[user]\ntotal = 1 2 3 4 5 6 7 8 9 10\n", 2},
      {"[user]\ntotal = 1 2 3 4 5 6 7 8 2147483648\n", 2},
      {"[user]\ntotal = 1 2 3 4 5 6 7 8 x\n", 2},
      {"[user]\nstamp = month x\n", 2},
      {"[user]\nstamp = month 1 day\n", 2},
      {"[user]\nstamp = yesterday\n", 2},
      {"[user]\nstamp = @\n", 2},
      {"[user]\nmasked = maybe\n", 2},
      {"[user]\nrecord_number = 1.5\n", 2},
      {"[user]\nhandle = \"a\\qb\"\n", 2},
      {"[user]\nhandle = \"a\\x4\"\n", 2},
      {"[user]\nhandle = \"a\\xG1\"\n", 2},
      {"[user]\nhandle = \"open\n", 2},
      {"[user]\nhandle = \"ends in \\\"\n", 2},
      {"[user]\nhandle = bad \xFF\n", 2},
      {"[file]\ntrailing_bytes = -1\n", 2},
      {"[file]\nsomething = 1\n", 2},
      {"[system]\nfile_size = big\n", 2},
      {"[system]\nhandle = x\n", 2},
      {"[unknown]\n", 1},
      {"# one\n\n[user]\n\nhandle = ok\nbogus\n", 6},
  };
  for (const Case& c : cases) {
    Board b;
    std::string error;
    EXPECT_EQ(parseBoard(c.text, kJan10Japan, &b, &error), -1) << c.text;
    // Only the line number is compared here; ErrorQuotesTheLine checks the full wording.
    std::string prefix = "line " + std::to_string(c.line) + ": ";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << c.text << " gave " << error;
  }
}

TEST_F(ParseBoard, ErrorQuotesTheLine) {
  Board b;
  std::string error;
  // The message quotes the line without the blanks around it.
  ASSERT_EQ(parseBoard("[user]\n  colour = red  \n", kJan10Japan, &b, &error), -1);
  EXPECT_EQ(error, "line 2: cannot read \"colour = red\"");
}

TEST(WriteBoard, WritesBothFiles) {
  std::string dir = unit::makeTempDir("board");
  ASSERT_NE(dir, "");
  Board b;
  b.users = {sampleUser()};
  b.trailing = "!";
  std::string error;
  ASSERT_EQ(writeBoard(b, dir, &error), 0) << error;
  // Binary mode, so that the bytes are compared exactly as they were written.
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(dir + "/KT.BIN"), encodeSystemFile(b.system));
  EXPECT_EQ(read(dir + "/ID.DAT"), sampleImage(0) + "!");

  // The directory does not exist and is not created, so the first file, KT.BIN, fails and the
  // error carries its path.
  EXPECT_EQ(writeBoard(b, dir + "/missing", &error), -1);
  EXPECT_NE(error.find(support::joinPath(dir + "/missing", "KT.BIN")), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace board

// The board check's findings about records: each finding on a record that
// has it and on one that has none, the masks that fit the masked records,
// and the records whose user IDs repeat an earlier one's.
#include "check/board_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/board.h"
#include "userfile/user_record.h"

namespace check {
namespace {

constexpr std::int64_t kNow = 1773576000;    // 2026-03-15 12:00:00 UTC
constexpr std::int32_t kStamp = 1773144000;  // 2026-03-10 12:00:00 UTC

// A user that breaks none of the host's rules.
board::User soundUser() {
  board::User user;
  user.handle = "Hanako";
  user.counters_stamp = kStamp;
  user.total.counters[userfile::kMessagesWritten] = 10;
  user.this_month.counters[userfile::kMessagesWritten] = 4;
  user.last_month.counters[userfile::kMessagesWritten] = 3;
  return user;
}

// The findings of records looked at with mask in use, each stored as
// encodeUserRecord writes it with its own mask.
struct Stored {
  board::User user;
  unsigned char written_with = userfile::kRecordMask;
};

RecordFindings findingsOf(const std::vector<Stored>& records, unsigned char mask = userfile::kRecordMask) {
  RecordFindings findings(mask, kNow);
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto index = static_cast<std::int32_t>(i);
    std::string bytes = board::encodeUserRecord(records[i].user, index, records[i].written_with);
    findings.add(index, reinterpret_cast<const unsigned char*>(bytes.data()));
  }
  return findings;
}

std::vector<std::int32_t> listed(const FoundRecords& records) {
  return std::vector<std::int32_t>(records.first.begin(),
                                   records.first.begin() + static_cast<std::ptrdiff_t>(records.listed));
}

// A user that breaks one rule, and the finding that says so.
struct OneFault {
  const char* name;
  Finding finding;
  void (*spoil)(board::User*);
};

const OneFault kFaults[] = {
    {"RecordNumber", Finding::kRecordNumber, [](board::User* u) { u->record_number = 7; }},
    {"RecordNumberNegative", Finding::kRecordNumber, [](board::User* u) { u->record_number = -3; }},
    {"FutureStamp", Finding::kFutureStamp, [](board::User* u) { u->counters_stamp = kNow + 1; }},
    // A total below 0 would be below this month's 0 too.
    {"NegativeTotal", Finding::kNegativeCounter,
     [](board::User* u) {
       u->total.counters[userfile::kChatSeconds] = u->this_month.counters[userfile::kChatSeconds] = -1;
     }},
    {"NegativeThisMonth", Finding::kNegativeCounter,
     [](board::User* u) { u->this_month.counters[userfile::kMailReceived] = -5; }},
    // last_month's last counter lies past the masked half.
    {"NegativeLastMonthPlainHalf", Finding::kNegativeCounter,
     [](board::User* u) { u->last_month.counters[userfile::kMailReceived] = INT32_MIN; }},
    // last_month's second counter straddles the end of the masked half.
    {"NegativeLastMonthStraddling", Finding::kNegativeCounter,
     [](board::User* u) { u->last_month.counters[userfile::kLineBoardPosts] = -2; }},
    {"TotalBelowThisMonth", Finding::kTotalBelowThisMonth,
     [](board::User* u) { u->this_month.counters[userfile::kMessagesWritten] = 11; }},
    {"TotalBelowThisMonthInSeconds", Finding::kTotalBelowThisMonth,
     [](board::User* u) { u->this_month.counters[userfile::kAccessSeconds] = 1; }},
    {"HandleEscape", Finding::kHandleBytes, [](board::User* u) { u->handle = "\x1B[2Jx"; }},
    {"HandleDelete", Finding::kHandleBytes, [](board::User* u) { u->handle = "ab\x7F"; }},
    {"HandleLineFeed", Finding::kHandleBytes, [](board::User* u) { u->handle = "a\nb"; }},
    {"HandleLeadByteAtEnd", Finding::kHandleBytes, [](board::User* u) { u->handle = "abc\x82"; }},
    {"HandleLeadByteBeforeNoTrail", Finding::kHandleBytes, [](board::User* u) { u->handle = "\x82\x20x"; }},
    {"HandleUnusedByte", Finding::kHandleBytes, [](board::User* u) { u->handle = "\xA0x"; }},
    {"HandleUnassignedPair", Finding::kHandleBytes, [](board::User* u) { u->handle = "\x85\x40"; }},
    // 19 bytes and no NUL, the last a lead byte: the 19th byte has no second.
    {"HandleCutInACharacter", Finding::kHandleBytes,
     [](board::User* u) { u->handle = "\x83n\x83\x93\x83h\x83\x8B\x83n\x83\x93\x83h\x83\x8B\x83n\x83"; }},
};

TEST(RecordFindings, EachFindingOnARecordThatHasItAndOnesThatHaveNone) {
  for (const OneFault& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    for (bool masked : {true, false}) {
      SCOPED_TRACE(masked ? "masked" : "plain");
      std::vector<Stored> records(4, Stored{soundUser()});
      for (Stored& r : records) r.user.masked = masked;
      fault.spoil(&records[2].user);
      RecordFindings findings = findingsOf(records);
      for (std::size_t f = 0; f < kFindingCount; ++f) {
        auto finding = static_cast<Finding>(f);
        if (finding == fault.finding) {
          EXPECT_EQ(findings[finding].count, 1);
          EXPECT_EQ(listed(findings[finding]), std::vector<std::int32_t>{2});
        } else if (finding == Finding::kMaskMisfit && fault.finding == Finding::kRecordNumber && masked) {
          // A masked record whose number is not its index fits no mask.
          EXPECT_EQ(listed(findings[finding]), std::vector<std::int32_t>{2});
        } else {
          EXPECT_EQ(findings[finding].count, 0) << "finding " << f;
        }
      }
    }
  }
}

TEST(RecordFindings, SoundRecordsHaveNone) {
  std::vector<Stored> records(3, Stored{soundUser()});
  records[1].user.masked = false;
  records[0].user.handle = "\x83V\x83X\x83I\x83y";  // シスオペ
  records[1].user.handle = "\xB1\xB2\x5C\x7E";      // half-width katakana, the yen sign and the overline
  records[2].user.handle = "";
  records[2].user.counters_stamp = static_cast<std::int32_t>(kNow);  // now is not in the future
  records[2].user.total = records[2].user.this_month;                // total may equal this_month
  RecordFindings findings = findingsOf(records);
  for (std::size_t f = 0; f < kFindingCount; ++f) EXPECT_EQ(findings[static_cast<Finding>(f)].count, 0) << f;
  EXPECT_EQ(findings.masked(), 2);
  EXPECT_EQ(findings.plain(), 1);
}

TEST(RecordFindings, EmptyRecordsNeedNoIndex) {
  std::vector<Stored> records(3, Stored{soundUser()});
  records[1].user.record_number = userfile::kEmptyRecordNumber;
  records[2].user.record_number = userfile::kEmptyRecordNumber;
  records[2].user.masked = false;
  RecordFindings findings = findingsOf(records);
  EXPECT_EQ(findings[Finding::kRecordNumber].count, 0);
  EXPECT_EQ(findings[Finding::kMaskMisfit].count, 0);
  EXPECT_EQ(findings.fits(userfile::kRecordMask), 2);
}

// Which masks fit: each masked record's record_number shows the mask it was
// written with.
struct MaskCase {
  const char* name;
  std::vector<unsigned char> written_with;  // the mask of each record
  std::vector<bool> masked;
  unsigned char in_use;
  std::int64_t masked_records;
  std::int64_t misfits;
  std::vector<std::pair<unsigned char, std::int64_t>> fits;  // mask, masked records it fits
};

TEST(RecordFindings, MasksThatFit) {
  const MaskCase cases[] = {
      {"All5AReadWith5A", {0x5A, 0x5A, 0x5A}, {true, true, true}, 0x5A, 3, 0, {{0x5A, 3}, {0x3C, 0}}},
      {"All3CReadWith5A", {0x3C, 0x3C, 0x3C}, {true, true, true}, 0x5A, 3, 3, {{0x3C, 3}, {0x5A, 0}}},
      {"All3CReadWith3C", {0x3C, 0x3C, 0x3C}, {true, true, true}, 0x3C, 3, 0, {{0x3C, 3}}},
      {"Flagged00ReadWith5A", {0x00, 0x00, 0x00}, {true, true, true}, 0x5A, 3, 3, {{0x00, 3}, {0x5A, 0}}},
      {"Flagged00ReadWith00", {0x00, 0x00, 0x00}, {true, true, true}, 0x00, 3, 0, {{0x00, 3}}},
      {"Plain", {0x5A, 0x5A, 0x5A}, {false, false, false}, 0x5A, 0, 0, {{0x5A, 0}}},
      {"MixedPlainAndMasked", {0x5A, 0x5A, 0x5A, 0x5A}, {true, false, true, false}, 0x5A, 2, 0, {{0x5A, 2}}},
      {"MixedMasks",
       {0x5A, 0x3C, 0x5A, 0x3C, 0x3C},
       {true, true, true, true, true},
       0x5A,
       5,
       3,
       {{0x5A, 2}, {0x3C, 3}}},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Stored> records;
    for (std::size_t i = 0; i < c.written_with.size(); ++i) {
      Stored r{soundUser(), c.written_with[i]};
      r.user.masked = c.masked[i];
      records.push_back(r);
    }
    // Indexes from 2 on: record 1 alone is read the same by a mask and by
    // its complement as an empty record (see below).
    RecordFindings findings(c.in_use, kNow);
    for (std::size_t i = 0; i < records.size(); ++i) {
      auto index = static_cast<std::int32_t>(i + 2);
      std::string bytes = board::encodeUserRecord(records[i].user, index, records[i].written_with);
      findings.add(index, reinterpret_cast<const unsigned char*>(bytes.data()));
    }
    EXPECT_EQ(findings.masked(), c.masked_records);
    EXPECT_EQ(findings.plain(), static_cast<std::int64_t>(records.size()) - c.masked_records);
    EXPECT_EQ(findings[Finding::kMaskMisfit].count, c.misfits);
    for (const auto& [mask, fitted] : c.fits) EXPECT_EQ(findings.fits(mask), fitted) << int{mask};
    std::int64_t all_fits = 0;
    for (int m = 0; m < 256; ++m) all_fits += findings.fits(static_cast<unsigned char>(m));
    EXPECT_EQ(all_fits, c.masked_records);  // each fits one mask only
  }
}

// Record 1 masked with m reads as record 1 with m and as an empty record's
// -2 (FE FF FF FF) with m ^ 0xFF: both masks fit it.
TEST(RecordFindings, RecordOneFitsAMaskAndItsComplement) {
  RecordFindings findings(0x5A, kNow);
  std::string bytes = board::encodeUserRecord(soundUser(), 1, 0x5A);
  findings.add(1, reinterpret_cast<const unsigned char*>(bytes.data()));
  EXPECT_EQ(findings.fits(0x5A), 1);
  EXPECT_EQ(findings.fits(0xA5), 1);
}

// A board written with another mask than the one in use: what its records
// show with the mask that fits them, the plain records before the first
// masked one included; no other mask is followed where the mask in use
// fits the first masked record.
TEST(RecordFindings, WithTheOtherMaskThatFits) {
  // Records 0 and 1 plain (record 1 masked would fit a mask's complement
  // too), the rest written with 0x3C.
  std::vector<Stored> records(5, Stored{soundUser(), 0x3C});
  records[0].user.masked = records[1].user.masked = false;
  records[0].user.counters_stamp = static_cast<std::int32_t>(kNow + 60);  // plain, in the future
  records[3].user.this_month.counters[userfile::kMailSent] = -1;
  RecordFindings findings = findingsOf(records, 0x5A);
  EXPECT_EQ(findings[Finding::kMaskMisfit].count, 3);
  const RecordFindings* right = findings.withMask(0x3C);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->mask(), 0x3C);
  EXPECT_EQ(right->fits(0x3C), 3);
  for (std::size_t f = 0; f < kFindingCount; ++f) {
    auto finding = static_cast<Finding>(f);
    std::vector<std::int32_t> expected;
    if (finding == Finding::kFutureStamp) expected = {0};
    if (finding == Finding::kNegativeCounter) expected = {3};
    EXPECT_EQ(listed((*right)[finding]), expected) << "finding " << f;
  }
  EXPECT_EQ(findings.withMask(0x5A), nullptr);  // the mask in use
  EXPECT_EQ(findings.withMask(0x00), nullptr);

  // The first masked record fits the mask in use: no other mask can fit
  // every masked record, and none is followed.
  records[2].written_with = 0x5A;
  RecordFindings in_use_fits_first = findingsOf(records, 0x5A);
  for (int m = 0; m < 256; ++m)
    EXPECT_EQ(in_use_fits_first.withMask(static_cast<unsigned char>(m)), nullptr) << m;

  // No masked record: no other mask.
  for (Stored& r : records) r.user.masked = false;
  EXPECT_EQ(findingsOf(records, 0x5A).withMask(0x3C), nullptr);
}

TEST(RecordFindings, ListsTheFirstRecordsAndCountsThemAll) {
  std::vector<Stored> records(25, Stored{soundUser()});
  for (std::size_t i = 3; i < records.size(); i += 2) records[i].user.counters_stamp = kNow + 3600;
  RecordFindings findings = findingsOf(records);
  EXPECT_EQ(findings[Finding::kFutureStamp].count, 11);
  EXPECT_EQ(listed(findings[Finding::kFutureStamp]),
            (std::vector<std::int32_t>{3, 5, 7, 9, 11, 13, 15, 17, 19, 21}));
}

// Repeated user IDs, from the record count and the ID settings alone.
struct IdCase {
  const char* name;
  std::string prefix;
  std::string record0_id;
  std::int64_t records;
  std::int64_t repeats;
  std::vector<std::int32_t> first;
};

TEST(RecordFindings, RepeatedUserIds) {
  const IdCase cases[] = {
      {"SmallBoard", "KT", "SYSOP", 100, 0, {}},
      {"NoRecords", "KT", "SYSOP", 0, 0, {}},
      // Record 65,536 is KT000000, which no other record has; from 65,537
      // on, each has the ID of the record 65,536 before it.
      {"JustBelowRepeats", "KT", "SYSOP", 65537, 0, {}},
      {"FirstRepeat", "KT", "SYSOP", 65538, 1, {65537}},
      {"LargeBoard",
       "KT",
       "SYSOP",
       100000,
       100000 - 65537,
       {65537, 65538, 65539, 65540, 65541, 65542, 65543, 65544, 65545, 65546}},
      // Record 131,072 has the ID of record 65,536.
      {"SecondRound",
       "KT",
       "SYSOP",
       131073,
       131073 - 65537,
       {65537, 65538, 65539, 65540, 65541, 65542, 65543, 65544, 65545, 65546}},
      // Record 0's ID is what record 65,536 would get.
      {"Record0LikeAnother", "KT", "KT000000", 65537, 1, {65536}},
      {"Record0LikeRecord5", "KT", "KT000005", 10, 1, {5}},
      // An ID prefix of 8 characters is every ID but record 0's.
      {"LongPrefix", "ABCDEFGH", "SYSOP", 5, 3, {2, 3, 4}},
      // A prefix of 6 leaves 2 digits: record 12 and records 120 to 129 are ABCDEF12.
      {"SixCharacterPrefix", "ABCDEF", "SYSOP", 130, 30, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
      {"TwoCharacterPrefixHasRoomForEveryNumber", "AB", "SYSOP", 65537, 0, {}},
      {"EmptyPrefix", "", "00000007", 65537, 1, {7}},
      // A prefix of 3 leaves 5 characters: -32768 to -32760 (records 32,768
      // to 32,776) are all cut to ABC-3276; -32759 is ABC-3275.
      {"ThreeCharacterPrefix",
       "ABC",
       "SYSOP",
       32778,
       8,
       {32769, 32770, 32771, 32772, 32773, 32774, 32775, 32776}},
      // A prefix of 7 leaves 1 character: records 1 to 9 have IDs of their
      // own, and so has record 32,768 (-32768, ABCDEFG-), whose ID sorts
      // before the digits' but comes after them in the file; the list is
      // in record order all the same.
      {"SevenCharacterPrefixPastTheNegativeNumbers",
       "ABCDEFG",
       "SYSOP",
       32770,
       32770 - 11,
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFindings findings(userfile::kRecordMask, kNow);
    findings.addRepeatedIds(c.records, c.prefix, c.record0_id);
    EXPECT_EQ(findings[Finding::kRepeatedUserId].count, c.repeats);
    EXPECT_EQ(listed(findings[Finding::kRepeatedUserId]), c.first);
  }
}

}  // namespace
}  // namespace check

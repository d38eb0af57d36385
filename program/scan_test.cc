// The one scan of the user file over real files: every record handed to
// the mode once, in order, with the progress before each read; the size
// as what was read (whole records and the part of one after them); a mode
// that stops it; and one scan that feeds a ranking and the board check
// alike with the mask of the run.
#include "program/scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check/board_check.h"
#include "os/os_testing.h"
#include "ranking/collection.h"
#include "ranking/rank_table.h"
#include "support/text_stream.h"
#include "tests/unit_support.h"
#include "tools/board.h"
#include "userfile/clock_testing.h"
#include "userfile/month_roll.h"
#include "userfile/user_file.h"

namespace program {
namespace {

constexpr std::int64_t kNow = 1773576000;    // 2026-03-15 12:00:00 UTC
constexpr std::int32_t kStamp = 1773144000;  // 2026-03-10 12:00:00 UTC

std::int64_t pinnedClock() { return kNow; }

// The progress texts of reads 0 to reads - 1.
std::string progressOf(int reads) {
  std::string texts;
  for (int n = 0; n < reads; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "\r#%04d", n);
    texts += text;
  }
  return texts;
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    userfile::setClockForTesting(pinnedClock);
    dir_ = unit::makeTempDir("scan");
    ASSERT_NE(dir_, "");
    path_ = dir_ + "/ID.DAT";
  }
  void TearDown() override {
    userfile::setClockForTesting(nullptr);
    unit::removeTree(dir_);
  }

  void write(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }

  // The records of users, each written with mask (every third one plain).
  static std::string records(int users, unsigned char mask) {
    std::string bytes;
    for (int i = 0; i < users; ++i) {
      board::User user;
      user.handle = "user" + std::to_string(i);
      user.masked = i % 3 != 2;
      user.counters_stamp = kStamp;
      user.total.counters[userfile::kUploads] = 1000 + i;
      user.this_month.counters[userfile::kUploads] = i % 5;
      bytes += board::encodeUserRecord(user, i, mask);
    }
    return bytes;
  }

  std::string dir_;
  std::string path_;
};

// Each record once, in order, where it lies in the file; the size is what
// was read, the records and the partial bytes together; one progress text
// per record and one for the read that found no record.
TEST_F(ScanTest, HandsEveryRecordInOrderAndReadsTheSize) {
  struct Case {
    int records;
    std::size_t partial;
  };
  // Past one read window (64 records), with and without part of a record.
  for (const Case& c : {Case{0, 0}, Case{0, 7}, Case{1, 0}, Case{3, 2047}, Case{200, 0}, Case{200, 100}}) {
    SCOPED_TRACE(testing::Message() << c.records << " records and " << c.partial << " bytes");
    std::string file = records(c.records, userfile::kRecordMask) + std::string(c.partial, 'x');
    write(file);
    userfile::UserFile user(path_, userfile::kRecordMask);
    ASSERT_EQ(user.open(false), os::OpenStatus::kOpened);
    std::string err;
    std::vector<std::int32_t> indices;
    bool same_bytes = true;
    Scanned scanned;
    {
      support::TextStream err_stream(os::captureForTesting(&err), false);
      auto take = [&](std::int32_t index, const unsigned char* bytes) {
        indices.push_back(index);
        same_bytes = same_bytes && std::string(reinterpret_cast<const char*>(bytes), userfile::kRecordSize) ==
                                       file.substr(static_cast<std::size_t>(index) * userfile::kRecordSize,
                                                   userfile::kRecordSize);
        return true;
      };
      ASSERT_EQ(scanUserFile(user, err_stream, take, &scanned), ScanEnd::kEndOfFile);
    }
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(c.records));
    for (std::size_t k = 0; k < indices.size(); ++k) ASSERT_EQ(indices[k], static_cast<std::int32_t>(k));
    EXPECT_TRUE(same_bytes);
    EXPECT_EQ(scanned.records, c.records);
    EXPECT_EQ(scanned.partial_bytes, static_cast<std::int64_t>(c.partial));
    EXPECT_EQ(scanned.bytes(), static_cast<std::int64_t>(file.size()));
    EXPECT_EQ(err, progressOf(c.records + 1));
  }
}

// A mode that stops the scan ends it at once: no record after that one,
// the progress of the reads so far.
TEST_F(ScanTest, ModeThatStopsEndsTheScan) {
  write(records(100, userfile::kRecordMask));
  userfile::UserFile user(path_, userfile::kRecordMask);
  ASSERT_EQ(user.open(false), os::OpenStatus::kOpened);
  std::string err;
  std::int32_t last = -1;
  Scanned scanned;
  {
    support::TextStream err_stream(os::captureForTesting(&err), false);
    auto take = [&last](std::int32_t index, const unsigned char*) {
      last = index;
      return index < 70;
    };
    EXPECT_EQ(scanUserFile(user, err_stream, take, &scanned), ScanEnd::kStopped);
  }
  EXPECT_EQ(last, 70);
  EXPECT_EQ(err, progressOf(71));
}

// One scan of a board written with another mask feeds a ranking and the
// board check at once, each given the run's mask as a value: the ranking
// reads every handle and value as written, and the check finds the mask
// fitting every masked record and nothing wrong.
TEST_F(ScanTest, RankingAndCheckWithTheRunsMaskThroughOneScan) {
  constexpr unsigned char kMask = 0x3C;
  constexpr int kUsers = 150;
  write(records(kUsers, kMask));
  userfile::UserFile user(path_, kMask);
  ASSERT_EQ(user.open(false), os::OpenStatus::kOpened);
  EXPECT_EQ(user.mask(), kMask);
  userfile::MonthRoll months;
  ASSERT_EQ(months.clockError(), 0);
  ranking::HandleStore store;
  ranking::RankTable table(store);
  const userfile::Counter counter = userfile::kUploads;
  ranking::Collection collection({&counter, 1}, ranking::Period::kAllButThisMonth, user.mask(), months, store,
                                 {&table, 1});
  ASSERT_TRUE(collection.prepare(user.statedRecords()));
  check::RecordFindings findings(user.mask(), months.time());
  std::string err;
  Scanned scanned;
  {
    support::TextStream err_stream(os::captureForTesting(&err), false);
    auto both = [&](std::int32_t index, const unsigned char* bytes) {
      findings.add(index, bytes);
      return collection.add(index, bytes);
    };
    ASSERT_EQ(scanUserFile(user, err_stream, both, &scanned), ScanEnd::kEndOfFile);
  }
  EXPECT_EQ(err, progressOf(kUsers + 1));
  EXPECT_EQ(scanned.records, kUsers);

  table.sort();
  ASSERT_EQ(table.rowCount(), static_cast<std::size_t>(kUsers));
  for (std::size_t k = 0; k < table.rowCount(); ++k) {
    ranking::RankTable::Row row = table.row(k);
    std::int32_t i = row.record_index;
    EXPECT_EQ(row.value, 1000 + i - i % 5) << "record " << i;
    EXPECT_EQ(std::string(row.handle.substr(0, ("user" + std::to_string(i)).size())),
              "user" + std::to_string(i));
  }
  EXPECT_EQ(findings.mask(), kMask);
  EXPECT_EQ(findings.masked() + findings.plain(), kUsers);
  EXPECT_EQ(findings.fits(kMask), findings.masked());
  for (check::Finding f : {check::Finding::kMaskMisfit, check::Finding::kRecordNumber,
                           check::Finding::kHandleBytes, check::Finding::kTotalBelowThisMonth}) {
    EXPECT_EQ(findings[f].count, 0) << static_cast<int>(f);
  }
}

}  // namespace
}  // namespace program

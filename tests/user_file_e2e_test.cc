// ID.DAT of every broken shape, end to end: files that hold no whole
// record or a partial one at the end, records of all-one bits and of random
// bytes, and a sparse file that claims more records than memory can rank.
// Every run gives exactly the bytes the tool promises and leaves KT.BIN and
// ID.DAT as they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tests/report_model.h"
#include "tools/board.h"
#include "userfile/user_record.h"

namespace {

using harness::BoardDir;
using harness::Result;
using harness::expectResult;
using fixtures::kPinnedNow;
using fixtures::kPinnedTime;
using fixtures::kRecord;
using fixtures::putStoredInt32;
using fixtures::randomBytes;
using fixtures::smallReport;
using fixtures::smallUserFile;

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
  expectResult(r, c.records == 3 ? smallReport("wl") : expected::emptyReport(), harness::progress(c.records),
               0);

  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ID.DAT", "KT.BIN", "korven"}));
  struct stat info;
  ASSERT_EQ(stat(dir.file("ID.DAT").c_str(), &info), 0);
  if (c.shape == UserFileCase::kMissing) {
    // Created empty, as a plain file.
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, UserFileShape,
                         ::testing::Values(UserFileCase{"Missing", UserFileCase::kMissing, "", 0},
                                           UserFileCase{"Empty", UserFileCase::kBytes, "", 0},
                                           UserFileCase{"OneByte", UserFileCase::kBytes, "\x01", 0},
                                           UserFileCase{"ShorterThanARecord", UserFileCase::kBytes,
                                                        smallUserFile().substr(0, 2047), 0},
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
    rows = {expected::row(1, c.value, "SYSOP", handle), expected::row(2, c.value, "KT000001", handle),
            expected::row(3, c.value, "KT000002", handle)};
  }
  expectResult(dir.run(run), expected::report(rows, c.total), harness::progress(3), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, AllOnesRecords,
    ::testing::Values(AllOnesCase{"Total", {"w", "-t"}, "-1515870811", "-4547612433"},
                      AllOnesCase{"UpToLastMonth", {"w", "-a"}, "-1515870811", "-4547612433"},
                      AllOnesCase{"ThisMonth", {"w", "-m"}, "", "0"},
                      AllOnesCase{"LastMonth", {"w", "-l"}, "", "0"},
                      AllOnesCase{"MailReceivedTotal", {"r", "-t"}, "-1515870811", "-4547612433"},
                      AllOnesCase{"AccessTimeTotal", {"t", "-t"}, "-421075:13:31", "-1263225:40:33"},
                      AllOnesCase{"ChatTimeUpToLastMonth", {"c", "-a"}, "-421075:13:31", "-1263225:40:33"}),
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
      expectResult(dir.run(run), model::report(kt, id_dat, 40, kPinnedNow, category, period),
                   harness::progress(40), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// A sparse ID.DAT that claims more records than memory can rank.

struct HugeCase {
  const char* name;
  std::int64_t records;
};

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

class HugeUserFile : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeUserFile, EndsAbnormallyUnderAMemoryLimit) {
  KORVEN_SKIP_ON_WINDOWS(
      "the memory limit is set with the POSIX shell's ulimit -v, which wine does not survive");
#ifdef KORVEN_TEST_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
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
  // One ranking and nine of one read have the same early check: one
  // ranking of every record could never fit.
  for (const char* command : {"exec ./korven", "exec ./korven --all", "exec ./korven --json --all -t"}) {
    SCOPED_TRACE(command);
    Result r = harness::runProgram("/bin/sh", {"/bin/sh", "-c", std::string("ulimit -v 200000; ") + command},
                                   {harness::ownPath()}, dir.path());
    expectResult(r, "", "Abnormal program termination\r\n", 3);
  }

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
                         [](const ::testing::TestParamInfo<HugeCase>& info) { return info.param.name; });

}  // namespace

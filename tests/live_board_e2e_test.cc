// korven on a board that the host changes while korven runs: every printed
// row shows the value, user ID and handle of one read of its record, and
// no record is read a second time. korven is held at known points by pipes
// that nobody reads (it waits in a write to a full one), and the file is
// changed only then, so that no read of korven overlaps a write. And a
// user file that the host appends to while korven reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <csignal>
#include <sys/wait.h>

#include "tests/harness.h"
#include "tools/board.h"
#include "userfile/user_record.h"
#include "tests/board_fixtures.h"
#include "tests/report_model.h"

namespace {

using harness::Result;
using harness::expectResult;
using fixtures::kPinnedNow;
using fixtures::kPinnedTime;

using harness::BoardDir;

constexpr std::size_t kRecord = 2048;

// More records than the progress of the first 64 KiB of the buffered error
// stream covers (about 10,800): korven waits in its first write to the
// error stream with records still to read.
constexpr std::int32_t kRecords = 14000;

// Each version of the board gives record i its own value; the handle names
// the value and the index, so a row shows which read it came from.
std::int32_t valueOf(int version, std::int32_t index) {
  return 1 +
         static_cast<std::int32_t>((static_cast<std::uint32_t>(index) * 7919u + 104729u * version) %
                                   900000u) +
         1000000 * version;
}

std::string handleOf(std::int32_t value, std::int32_t index) {
  char handle[32];
  std::snprintf(handle, sizeof handle, "v%di%d", static_cast<int>(value), static_cast<int>(index));
  return handle;
}

std::string record(int version, std::int32_t index) {
  board::User user;
  std::int32_t value = valueOf(version, index);
  user.handle = handleOf(value, index);
  user.masked = index % 3 != 0;
  user.total.counters[userfile::kMessagesWritten] = value;
  return board::encodeUserRecord(user, index);
}

// Records first to last - 1 of a version.
std::string records(int version, std::int32_t first, std::int32_t last) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(last - first) * kRecord);
  for (std::int32_t i = first; i < last; ++i) bytes += record(version, i);
  return bytes;
}

void writeAt(const std::string& path, std::int64_t offset, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  close(fd);
}

void cutTo(const std::string& path, std::int64_t size) { ASSERT_EQ(truncate(path.c_str(), size), 0); }

// What the host does to ID.DAT, once while korven is still reading it (the
// error stream full) and once when korven has read it (the report begun).
enum class Change {
  kRewriteAll,    // every record a new version, in place
  kCutShort,      // cut to fewer records and part of one
  kExtend,        // more records at the end
  kCutAndRegrow,  // cut below where korven has read, then grown back
  kReplace,       // a new file renamed over it
  kRemove,        // removed
  kEmpty,         // cut to nothing
};

// Applies change to the board at path, writing records of version.
void apply(Change change, const std::string& path, int version) {
  switch (change) {
    case Change::kRewriteAll: writeAt(path, 0, records(version, 0, kRecords)); break;
    case Change::kCutShort: cutTo(path, 11500 * static_cast<std::int64_t>(kRecord) + 1000); break;
    case Change::kExtend:
      writeAt(path, kRecords * static_cast<std::int64_t>(kRecord),
              records(version, kRecords, kRecords + 2000));
      break;
    case Change::kCutAndRegrow:
      cutTo(path, 3000 * static_cast<std::int64_t>(kRecord));
      writeAt(path, 3000 * static_cast<std::int64_t>(kRecord), records(version, 3000, kRecords));
      break;
    case Change::kReplace: {
      std::string fresh = path + ".new";
      ASSERT_EQ(board::writeFile(fresh, records(version, 0, kRecords)), 0);
      ASSERT_EQ(rename(fresh.c_str(), path.c_str()), 0);
      break;
    }
    case Change::kRemove: ASSERT_EQ(unlink(path.c_str()), 0); break;
    case Change::kEmpty: cutTo(path, 0); break;
  }
}

struct LiveCase {
  const char* name;
  Change while_reading;  // version 1
  Change after_reading;  // version 2, never to be seen
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

// A printed row, as parsed back.
struct Row {
  std::int64_t rank;
  std::int64_t value;
  std::string id;
  std::string handle;
};

// The rows of a report with its total, or a failure.
bool parseReport(const std::string& out, std::vector<Row>* rows, std::int64_t* total) {
  const std::string rule = "  ---- ---------- -------- ------------------\r\n";
  std::size_t first = out.find(rule);
  std::size_t last = out.rfind(rule);
  if (first == std::string::npos || last == first) return false;
  std::size_t at = first + rule.size();
  while (at < last) {
    std::size_t end = out.find("\r\n", at);
    std::string line = out.substr(at, end - at);
    // "  %4d %10ld %-8s %s"; the handle may be empty.
    Row row;
    char id[16], handle[32] = "";
    long long rank, value;
    if (std::sscanf(line.c_str(), "%lld %lld %15s %31s", &rank, &value, id, handle) < 3) return false;
    row.rank = rank;
    row.value = value;
    row.id = id;
    row.handle = handle;
    rows->push_back(row);
    at = end + 2;
  }
  std::string tail = out.substr(last + rule.size());
  std::size_t digits = tail.find_first_of("-0123456789");
  if (digits == std::string::npos) return false;
  *total = std::stoll(tail.substr(digits));
  return true;
}

class LiveBoard : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveBoard, EveryRowComesFromOneReadOfItsRecord) {
  const LiveCase& c = GetParam();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    BoardDir dir;
    dir.write("KT.BIN", board::encodeSystemFile({}));
    dir.write("ID.DAT", records(0, 0, kRecords));
    const std::string path = dir.file("ID.DAT");

    harness::Run run;
    run.args = {"w", "-t"};
    harness::HeldRun korven(dir, run, 4096);
    ASSERT_TRUE(korven.waitUntilErrorStreamFull(60000)) << "korven never waited on its error stream";
    apply(c.while_reading, path, 1);
    ASSERT_TRUE(korven.readErrorStreamUntilOutput(60000)) << "no report began";
    apply(c.after_reading, path, 2);
    harness::Result r = korven.finish();

    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 200 ? r.err.size() - 200 : 0);
    // The progress names every read in turn; the last one failed.
    std::size_t mark = r.err.rfind("\r#");
    ASSERT_NE(mark, std::string::npos);
    int read_count = std::stoi(r.err.substr(mark + 2));
    EXPECT_TRUE(r.err == harness::progress(read_count)) << "progress";

    std::vector<Row> rows;
    std::int64_t total = 0;
    ASSERT_TRUE(parseReport(r.out, &rows, &total)) << r.out.substr(0, 400);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(read_count)) << "a row for every record read";
    // Every fault found, counted by kind, with the first row that shows it.
    std::map<std::string, std::pair<int, std::string>> faults;
    auto fault = [&](const std::string& kind, std::size_t k) {
      auto& [count, first] = faults[kind];
      if (count++ == 0) first = "row " + std::to_string(k + 1) + ": " + rows[k].id + " " + rows[k].handle;
    };
    std::int64_t sum = 0;
    std::map<long long, int> seen;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const Row& row = rows[k];
      sum += row.value;
      if (row.rank != static_cast<std::int64_t>(k + 1)) fault("rank out of turn", k);
      if (k > 0 && rows[k - 1].value < row.value) fault("value out of order", k);
      // The handle names the value and the record: "v<value>i<index>".
      long long named_value = -1, index = -1;
      if (std::sscanf(row.handle.c_str(), "v%lldi%lld", &named_value, &index) != 2) {
        fault("handle of no version", k);
        continue;
      }
      if (named_value != row.value) fault("value and handle from different reads", k);
      char id[16];
      std::snprintf(id, sizeof id, "KT%06lld", index);
      if (row.id != (index == 0 ? std::string("SYSOP") : std::string(id))) fault("ID of another record", k);
      // Only versions korven could read: never the one written after.
      auto i = static_cast<std::int32_t>(index);
      if (row.value != valueOf(0, i) && row.value != valueOf(1, i)) fault("value of no version read", k);
      if (++seen[index] == 2) fault("record printed twice", k);
    }
    for (const auto& [kind, found] : faults) {
      ADD_FAILURE() << found.first << " rows: " << kind << "; the first is " << found.second;
    }
    EXPECT_EQ(total, sum) << "the total is the sum of the printed values";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Live, LiveBoard,
    ::testing::Values(LiveCase{"RewrittenThenRewritten", Change::kRewriteAll, Change::kRewriteAll},
                      LiveCase{"CutShortThenEmptied", Change::kCutShort, Change::kEmpty},
                      LiveCase{"ExtendedThenReplaced", Change::kExtend, Change::kReplace},
                      LiveCase{"CutAndRegrownThenRemoved", Change::kCutAndRegrow, Change::kRemove},
                      LiveCase{"ReplacedThenCutShort", Change::kReplace, Change::kCutShort}),
    [](const ::testing::TestParamInfo<LiveCase>& info) { return info.param.name; });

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
  run.user_file_may_change = true;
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
  expectResult(r, model::report(kt, after, read_count, kPinnedNow, 'w', 't'),
               harness::progress(static_cast<int>(read_count)), 0);
  EXPECT_TRUE(after.compare(0, before.size(), before) == 0) << "the records korven found were changed";
  if (!GetParam().split) {
    EXPECT_EQ(after.size() % kRecord, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, GrowingUserFile,
                         ::testing::Values(GrowingCase{"WholeRecords", false},
                                           GrowingCase{"RecordsInTwoWrites", true}),
                         [](const ::testing::TestParamInfo<GrowingCase>& info) { return info.param.name; });

}  // namespace

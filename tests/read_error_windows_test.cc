// Reads that the system fails, on Windows: the cases of
// read_error_e2e_test.cc, whose faults come from a library preloaded into
// the POSIX program, made here through the seam's stand-in for ReadFile
// (os::setReadForTesting) in whole runs of korven in this process. A read
// of ID.DAT that fails, before or after earlier bytes of it arrived, ends
// the run without a report: the progress, then a line with the system's
// reason, and status 1. A read of KT.BIN that fails is the system-file
// error. The end of the file is no error.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "os/os.h"
#include "os/os_testing.h"
#include "program/korven.h"
#include "support/text_stream.h"
#include "tests/expected_text.h"
#include "tests/unit_support.h"
#include "tools/board.h"

namespace {

constexpr std::uint64_t kRecord = 2048;
// A board of 200 records, about three read-ahead windows of korven's.
constexpr int kUsers = 199;
constexpr std::uint64_t kRecords = kUsers + 1;

// The file whose reads fail, and how: a read that starts before `at` gets
// the bytes up to it, one that starts at or after it fails with error.
struct Fault {
  BY_HANDLE_FILE_INFORMATION file{};
  std::uint64_t at = 0;
  int error = ERROR_CRC;
  int times = -1;  // the reads that fail, after which reads succeed; -1: all of them
  int reads = 0;   // reads of the file that the stand-in was asked for
};
Fault fault;

bool isFaultyFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) &&
         info.dwVolumeSerialNumber == fault.file.dwVolumeSerialNumber &&
         info.nFileIndexHigh == fault.file.nFileIndexHigh && info.nFileIndexLow == fault.file.nFileIndexLow;
}

int systemRead(HANDLE handle, void* buffer, std::uint32_t size, std::uint64_t offset, std::uint32_t* got) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  BOOL ok = ReadFile(handle, buffer, size, &read, &position);
  *got = ok ? read : 0;
  return ok ? 0 : static_cast<int>(GetLastError());
}

int faultyRead(os::FileHandle file, void* buffer, std::uint32_t size, std::uint64_t offset,
               std::uint32_t* got) {
  auto handle = reinterpret_cast<HANDLE>(file);
  if (!isFaultyFile(handle)) return systemRead(handle, buffer, size, offset, got);
  ++fault.reads;
  if (fault.times == 0) return systemRead(handle, buffer, size, offset, got);
  if (offset < fault.at) {
    std::uint64_t room = fault.at - offset;
    return systemRead(handle, buffer, size < room ? size : static_cast<std::uint32_t>(room), offset, got);
  }
  if (fault.times > 0) --fault.times;
  *got = 0;
  return fault.error;
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Record 0 is the sysop, record i (1 to users) "useri" with i message
// writes in all.
board::Board countingBoard() {
  board::Board b;
  b.users.emplace_back();
  b.users.back().handle = "sysop";
  for (int i = 1; i <= kUsers; ++i) {
    board::User u;
    u.handle = "user" + std::to_string(i);
    u.total.counters[0] = i;
    b.users.push_back(u);
  }
  return b;
}

// Its report for "w -t": the last user first.
std::string countingReport() {
  std::vector<std::string> rows;
  for (int i = kUsers; i >= 1; --i) {
    char id[16];
    std::snprintf(id, sizeof id, "KT%06d", i);
    rows.push_back(expected::row(kUsers + 1 - i, std::to_string(i), id, "user" + std::to_string(i)));
  }
  return expected::report(rows, std::to_string(kUsers * (kUsers + 1) / 2));
}

// A board directory with a stand-in for ReadFile in place while it lives.
class ReadFaultTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("read-fault");
    ASSERT_NE(dir_, "");
    std::string error;
    ASSERT_EQ(board::writeBoard(countingBoard(), dir_, &error), 0) << error;
    fault = Fault{};
    os::setReadForTesting(&faultyRead);
  }
  void TearDown() override {
    os::setReadForTesting(nullptr);
    unit::removeTree(dir_);
  }

  // Makes the reads of name fail from byte at on with error, times times.
  void failReads(const char* name, std::uint64_t at, int error, int times) {
    HANDLE handle = CreateFileA(path(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GetFileInformationByHandle(handle, &fault.file));
    CloseHandle(handle);
    fault.at = at;
    fault.error = error;
    fault.times = times;
  }

  std::string path(const char* name) const { return dir_ + "\\" + name; }

  // korven w -t, run in this process as started from the board directory.
  RunResult run() const {
    RunResult r;
    {
      support::TextStream out(os::captureForTesting(&r.out), false);
      support::TextStream err(os::captureForTesting(&r.err), false);
      const char* argv[] = {"korven", "w", "-t", nullptr};
      r.status = static_cast<int>(program::runKorven(3, argv, path("korven.exe"), out, err));
    }
    return r;
  }

  std::string dir_;
};

// readAt itself: the bytes that arrived before the failure, with its
// error; a read at the failing byte, none; the end of the file, no error.
TEST_F(ReadFaultTest, ReadAtKeepsTheBytesBeforeAFailure) {
  ASSERT_NO_FATAL_FAILURE(failReads("ID.DAT", 3000, ERROR_CRC, -1));
  os::FileHandle file;
  ASSERT_EQ(os::openForReading(path("ID.DAT"), &file), os::OpenStatus::kOpened);
  std::vector<char> buffer(3 * kRecord);
  int error = -1;
  EXPECT_EQ(os::readAt(file, buffer.data(), buffer.size(), 0, &error), 3000u);
  EXPECT_EQ(error, ERROR_CRC);
  EXPECT_EQ(os::readAt(file, buffer.data(), buffer.size(), 3000, &error), 0u);
  EXPECT_EQ(error, ERROR_CRC);
  EXPECT_EQ(os::readAt(file, buffer.data(), 1000, 0, &error), 1000u);
  EXPECT_EQ(error, 0);
  fault.error = ERROR_HANDLE_EOF;
  EXPECT_EQ(os::readAt(file, buffer.data(), buffer.size(), 0, &error), 3000u);
  EXPECT_EQ(error, 0);
  os::closeFile(file);
}

struct FaultCase {
  const char* name;
  const char* file;  // whose reads fail
  std::uint64_t at;  // the first byte that cannot be read
  int error;
  int times;          // reads that fail, -1 for all
  int last_progress;  // the progress text before the failing read; -1: a report
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReadFault : public ReadFaultTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(ReadFault, EndsTheRunWithTheReason) {
  const FaultCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(failReads(c.file, c.at, c.error, c.times));
  RunResult r = run();
  EXPECT_GT(fault.reads, 0) << "the stand-in for ReadFile was never asked";
  if (std::string(c.file) == "KT.BIN") {
    EXPECT_EQ(r.out, expected::systemFileError());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
  } else if (c.last_progress < 0) {
    EXPECT_TRUE(r.out == countingReport()) << r.out.size() << " bytes of the report";
    EXPECT_EQ(r.err, expected::progress(kRecords));
    EXPECT_EQ(r.status, 0);
  } else {
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, expected::progress(c.last_progress) +
                         "\r\nkorven: cannot read ID.DAT: " + os::errorText(c.error) + "\r\n");
    EXPECT_EQ(r.status, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReadErrors, ReadFault,
    testing::Values(
        FaultCase{"FirstRecord", "ID.DAT", 0, ERROR_CRC, -1, 0},
        FaultCase{"FirstRecordOnce", "ID.DAT", 0, ERROR_CRC, 1, 0},
        FaultCase{"MiddleOfARecord", "ID.DAT", 100 * kRecord + 1000, ERROR_CRC, -1, 100},
        FaultCase{"StartOfARecord", "ID.DAT", 64 * kRecord, ERROR_CRC, -1, 64},
        FaultCase{"LastByteOfTheLastRecord", "ID.DAT", kRecords* kRecord - 1, ERROR_CRC, -1, kRecords - 1},
        FaultCase{"AtTheEndOfTheFile", "ID.DAT", kRecords* kRecord, ERROR_CRC, -1, kRecords},
        FaultCase{"NetworkNameGone", "ID.DAT", 150 * kRecord, ERROR_NETNAME_DELETED, -1, 150},
        FaultCase{"EndOfTheFileIsNoError", "ID.DAT", 100 * kRecord + 1000, ERROR_HANDLE_EOF, 1, -1},
        FaultCase{"SystemFile", "KT.BIN", 100, ERROR_CRC, -1, 0}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace

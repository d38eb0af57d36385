// A read of ID.DAT that the system fails is not the end of the file: the
// run ends without a report, the progress indicator is followed by a line
// with the system's reason, and the status is 1; an interrupted read is
// repeated. A read of KT.BIN that fails is the system-file error, as any
// KT.BIN that cannot be read is. The faults come from a preloaded library
// that fails reads from a chosen byte on, and from a real disk: a file
// system on a loop device whose backing file is cut short.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using harness::BoardDir;
using harness::countingBoard;
using harness::countingReport;

constexpr std::int64_t kRecord = 2048;
const std::vector<std::string> kTotals = {"w", "-t"};

// What korven writes on the error stream when the read after the progress
// text #last fails with error.
std::string readFailure(int last, int error) {
  return harness::progress(last) + "\r\nkorven: cannot read ID.DAT: " + std::strerror(error) + "\r\n";
}

// ---------------------------------------------------------------------------
// Reads that fail from a chosen byte on, through the preloaded library.

// A board of 200 records, about three read-ahead windows of korven's.
constexpr int kUsers = 199;
constexpr std::int64_t kRecords = kUsers + 1;

struct FaultCase {
  const char* name;
  const char* file;  // whose reads fail
  std::int64_t at;   // the first byte that cannot be read
  int error;
  int times;          // reads that fail, -1 for all
  int last_progress;  // the progress text before the failing read; -1: a report
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReadFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReadFault, EndsTheRunWithTheReason) {
  KORVEN_SKIP_ON_WINDOWS("the faults come from a library preloaded into a POSIX program");
  const FaultCase& c = GetParam();
  BoardDir dir;
  dir.writeBoard(countingBoard(kUsers));
  harness::Run run;
  run.args = kTotals;
  run.env = {std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM, "KORVEN_FAULT_FILE=" + dir.file(c.file),
             "KORVEN_FAULT_AT=" + std::to_string(c.at), "KORVEN_FAULT_ERRNO=" + std::to_string(c.error),
             "KORVEN_FAULT_TIMES=" + std::to_string(c.times),
             // The preloaded library comes before the sanitizers' runtime.
             "ASAN_OPTIONS=verify_asan_link_order=0"};
  harness::Result r = dir.run(run);
  if (std::string(c.file) == "KT.BIN") {
    EXPECT_EQ(r.out, harness::systemFileError());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
  } else if (c.last_progress < 0) {
    EXPECT_TRUE(r.out == countingReport(kUsers)) << r.out.size() << " bytes of the report";
    EXPECT_EQ(r.err, harness::progress(kRecords));
    EXPECT_EQ(r.status, 0);
  } else {
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, readFailure(c.last_progress, c.error));
    EXPECT_EQ(r.status, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReadErrors, ReadFault,
    ::testing::Values(FaultCase{"FirstRecord", "ID.DAT", 0, EIO, -1, 0},
                      FaultCase{"FirstRecordOnce", "ID.DAT", 0, EIO, 1, 0},
                      FaultCase{"MiddleOfARecord", "ID.DAT", 100 * kRecord + 1000, EIO, -1, 100},
                      FaultCase{"StartOfARecord", "ID.DAT", 64 * kRecord, EIO, -1, 64},
                      FaultCase{"LastByteOfTheLastRecord", "ID.DAT", kRecords* kRecord - 1, EIO, -1,
                                kRecords - 1},
                      FaultCase{"AtTheEndOfTheFile", "ID.DAT", kRecords* kRecord, EIO, -1, kRecords},
                      FaultCase{"StaleFileHandle", "ID.DAT", 150 * kRecord, ESTALE, -1, 150},
                      FaultCase{"InterruptedReadsAreRepeated", "ID.DAT", 0, EINTR, 5, -1},
                      FaultCase{"InterruptedInTheMiddle", "ID.DAT", 100 * kRecord + 1000, EINTR, 5, -1},
                      FaultCase{"SystemFile", "KT.BIN", 100, EIO, -1, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A real I/O error: ID.DAT on an ext4 file system on a loop device whose
// backing file is then cut short at the middle of ID.DAT's data, with the
// file's pages dropped from the cache, so that korven's reads reach the
// missing end of the device. Needs root and losetup; skips without them.

// Runs a command, returning its exit status (or -1), its output in *output.
int runCommand(const std::vector<std::string>& argv, std::string* output = nullptr) {
  harness::Result r = harness::runProgram(argv[0], argv, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, "/");
  if (output != nullptr) *output = r.out;
  return r.status;
}

// The byte of the device that holds byte offset of the open file, or -1.
std::int64_t physicalOffset(int fd, std::int64_t offset) {
  constexpr unsigned kExtents = 1;
  std::vector<unsigned char> space(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(space.data());
  map->fm_start = static_cast<std::uint64_t>(offset);
  map->fm_length = 1;
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = kExtents;
  if (ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return -1;
  const fiemap_extent& e = map->fm_extents[0];
  if (static_cast<std::uint64_t>(offset) < e.fe_logical) return -1;
  return static_cast<std::int64_t>(e.fe_physical + (static_cast<std::uint64_t>(offset) - e.fe_logical));
}

// A loop device on an image file with a mounted ext4 file system; undone
// (unmounted and detached) when it goes.
class LoopMount {
 public:
  LoopMount(const std::string& image, const std::string& mount_point) : mount_point_(mount_point) {
    if (runCommand({"/usr/sbin/losetup", "--find", "--show", image}, &device_) != 0) return;
    while (!device_.empty() && device_.back() == '\n') device_.pop_back();
    mounted_ = mount(device_.c_str(), mount_point.c_str(), "ext4", 0, nullptr) == 0;
  }
  ~LoopMount() {
    if (mounted_) umount2(mount_point_.c_str(), MNT_DETACH);
    if (!device_.empty()) runCommand({"/usr/sbin/losetup", "--detach", device_});
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& device() const { return device_; }

 private:
  std::string mount_point_;
  std::string device_;
  bool mounted_ = false;
};

TEST(DiskReadError, EndsTheRunWithTheReason) {
  KORVEN_SKIP_ON_WINDOWS("a Linux loop device");
  if (geteuid() != 0) GTEST_SKIP() << "a loop device needs root";
  if (access("/usr/sbin/losetup", X_OK) != 0) GTEST_SKIP() << "losetup is not installed (util-linux)";
  if (access("/usr/sbin/mkfs.ext4", X_OK) != 0) GTEST_SKIP() << "mkfs.ext4 is not installed (e2fsprogs)";
  constexpr int kDiskUsers = 1999;  // ID.DAT of 4,000 KiB
  BoardDir dir;
  const std::string image = dir.root() + "/disk.img";
  const std::string mount_point = dir.root() + "/disk";
  ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
  {
    int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 16 << 20), 0);
    close(fd);
  }
  ASSERT_EQ(runCommand({"/usr/sbin/mkfs.ext4", "-q", "-F", "-O", "^has_journal", image}), 0);
  LoopMount loop(image, mount_point);
  if (!loop.mounted()) GTEST_SKIP() << "no loop device can be set up and mounted here";

  const std::string board = mount_point + "/board";
  ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
  std::string error;
  ASSERT_EQ(board::writeBoard(countingBoard(kDiskUsers), board, &error), 0) << error;
  ASSERT_EQ(symlink(harness::target().program.c_str(), (board + "/korven").c_str()), 0);
  const std::string id_dat = board + "/ID.DAT";

  // The whole report while the disk is whole.
  harness::Result whole =
      harness::runProgram(board + "/korven", {board + "/korven", "w", "-t"}, {harness::ownPath()}, board);
  ASSERT_EQ(whole.status, 0);
  ASSERT_TRUE(whole.out == countingReport(kDiskUsers));

  // The device ends at the middle of ID.DAT's data (on a block boundary),
  // and none of ID.DAT's pages stay in the cache.
  int fd = open(id_dat.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::int64_t middle = (kDiskUsers + 1) / 2 * kRecord;
  std::int64_t cut = physicalOffset(fd, middle);
  ASSERT_GT(cut, 0) << "no block of ID.DAT found at " << middle;
  cut &= ~std::int64_t{4095};
  ASSERT_EQ(truncate(image.c_str(), cut), 0);
  ASSERT_EQ(runCommand({"/usr/sbin/losetup", "--set-capacity", loop.device()}), 0);
  ASSERT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
  close(fd);

  harness::Result r =
      harness::runProgram(board + "/korven", {board + "/korven", "w", "-t"}, {harness::ownPath()}, board);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  // The reads before the missing part of the device may come from anywhere
  // in the file that still lies on it; the progress counts up to the read
  // that failed, which the reason follows.
  const std::string reason = "\r\nkorven: cannot read ID.DAT: " + std::string(std::strerror(EIO)) + "\r\n";
  ASSERT_GT(r.err.size(), reason.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - reason.size()), reason);
  std::string progress = r.err.substr(0, r.err.size() - reason.size());
  EXPECT_EQ(progress, harness::progress(kDiskUsers + 1).substr(0, progress.size()));
  std::size_t mark = progress.rfind('#');
  ASSERT_NE(mark, std::string::npos);
  EXPECT_LE(std::stoll(progress.substr(mark + 1)) * kRecord, middle) << "the failing read lies past the cut";
}

}  // namespace

#include "support/read_window.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#endif

#include "os/os.h"
#include "os/tooling.h"
#include "tests/unit_support.h"

namespace support {
namespace {

constexpr std::size_t kRecord = 2048;

// The byte the test files hold at offset: no short period, so a block
// served from the wrong place shows.
unsigned char patternByte(std::int64_t offset) {
  auto u = static_cast<std::uint64_t>(offset);
  return static_cast<unsigned char>((u ^ (u >> 8) ^ (u >> 16)) * 31 + 7);
}

// A file in a fresh temporary folder holding the pattern, open for reading
// through the system seam, with room to grow.
class ReadWindowTest : public testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("window");
    ASSERT_NE(dir_, "");
    path_ = dir_ + "/file";
    append_.open(path_, std::ios::binary | std::ios::app);
    ASSERT_TRUE(append_.is_open());
    ASSERT_EQ(os::openForReading(path_, &file_), os::OpenStatus::kOpened);
  }
  void TearDown() override {
    os::closeFile(file_);
    append_.close();
    unit::removeTree(dir_);
  }

  // Makes the file size bytes long by adding the pattern at its end.
  void growTo(std::int64_t size) {
    std::vector<unsigned char> tail;
    for (std::int64_t at = size_; at < size; ++at) tail.push_back(patternByte(at));
    append_.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    append_.flush();
    ASSERT_TRUE(append_.good());
    size_ = size;
  }

  // Views least bytes at offset and checks what it gives against the file
  // as it is now: every byte the file holds from offset on, in the window
  // that began at or before offset, at least least of them where the file
  // has them and no more than the window.
  void expectView(ReadWindow& window, std::size_t least, std::int64_t offset) {
    SCOPED_TRACE(testing::Message() << "view of " << least << " at " << offset << ", file of " << size_);
    const unsigned char* bytes = nullptr;
    std::size_t got = window.view(offset, least, &bytes);
    ASSERT_EQ(window.error(), 0) << "the end of the file is no error";
    std::int64_t in_file = offset >= size_ ? 0 : size_ - offset;
    if (in_file >= static_cast<std::int64_t>(least)) {
      ASSERT_GE(got, least);
    } else {
      ASSERT_EQ(static_cast<std::int64_t>(got), in_file);  // a window read from offset: all there is
    }
    ASSERT_LE(static_cast<std::int64_t>(got), in_file);
    ASSERT_LE(got, GetParam());
    for (std::size_t i = 0; i < got; ++i) {
      ASSERT_EQ(bytes[i], patternByte(offset + static_cast<std::int64_t>(i))) << "byte " << i;
    }
  }

  std::string dir_;
  std::string path_;
  std::ofstream append_;
  os::FileHandle file_ = os::kNoFile;
  std::int64_t size_ = 0;
};

TEST_P(ReadWindowTest, ViewsRecordsInTurnToAPartialTail) {
  growTo(10 * kRecord + 1024);
  ReadWindow window(file_, GetParam());
  for (int record = 0; record < 12; ++record) {
    SCOPED_TRACE(record);
    expectView(window, kRecord, record * static_cast<std::int64_t>(kRecord));
  }
  const unsigned char* bytes = nullptr;
  EXPECT_EQ(window.view(10 * kRecord, kRecord, &bytes), 1024u);  // the tail
}

TEST_P(ReadWindowTest, ServesViewsInAnyOrder) {
  growTo(40000);
  ReadWindow window(file_, GetParam());
  struct View {
    std::int64_t offset;
    std::size_t least;
  };
  const View views[] = {
      {0, 2048}, {2048, 2048}, {30000, 100},  {100, 10},     {30100, 2000}, {34100, 1000}, {4096, 1},
      {4097, 0}, {39990, 20},  {40000, 5},    {39999, 1},    {50000, 2048}, {0, 2048},     {1, 2047},
      {6143, 2}, {6144, 2048}, {20000, 2048}, {8191, 1},     {12345, 678},  {12345, 678},  {12300, 50},
      {0, 1},    {131071, 2},  {4096, 2048},  {39000, 2048}, {38000, 2048},
  };
  for (const View& v : views) expectView(window, v.least, v.offset);

  // Runs of records in turn, broken by jumps back and forth.
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  std::int64_t offset = 0;
  for (int i = 0; i < 3000; ++i) {
    std::size_t least = next(4) == 0 ? next(kRecord) : kRecord;
    if (next(5) == 0) offset = next(42000);
    expectView(window, least, offset);
    offset += static_cast<std::int64_t>(least);
  }
}

TEST_P(ReadWindowTest, ViewsAtAndPastTheEndAreShort) {
  growTo(3000);
  ReadWindow window(file_, GetParam());
  expectView(window, 2048, 0);
  expectView(window, 2048, 2048);  // 952 bytes
  expectView(window, 2048, 3000);  // none
  expectView(window, 200, 2900);   // 100 bytes
  expectView(window, 10, 5000);
  expectView(window, 10, 2999);
  const unsigned char* bytes = nullptr;
  EXPECT_EQ(window.view(-1, 8, &bytes), 0u);
  EXPECT_EQ(window.error(), 0);
  EXPECT_EQ(window.view(0, GetParam() + 1, &bytes), 0u);
  EXPECT_EQ(window.error(), 0);
}

TEST_P(ReadWindowTest, SeesBytesAddedAfterAShortView) {
  growTo(2 * kRecord + 1024);
  ReadWindow window(file_, GetParam());
  expectView(window, kRecord, 0);
  expectView(window, kRecord, kRecord);
  expectView(window, kRecord, 2 * kRecord);  // the first half of record 2
  growTo(4 * kRecord);
  expectView(window, kRecord, 2 * kRecord);  // now whole
  expectView(window, kRecord, 3 * kRecord);
  expectView(window, kRecord, 4 * kRecord);  // none yet
  growTo(5 * kRecord);
  expectView(window, kRecord, 4 * kRecord);
  expectView(window, kRecord, 5 * kRecord);
}

TEST_P(ReadWindowTest, SeesBytesAddedToAnEmptyFile) {
  ReadWindow window(file_, GetParam());
  expectView(window, kRecord, 0);
  growTo(100);
  expectView(window, kRecord, 0);
  growTo(kRecord + 10);
  expectView(window, kRecord, 0);
  expectView(window, kRecord, kRecord);
}

TEST_P(ReadWindowTest, SeesBytesAddedAfterAShortViewElsewhere) {
  growTo(5000);
  ReadWindow window(file_, GetParam());
  expectView(window, 100, 0);
  expectView(window, 1000, 4500);  // 500 bytes
  growTo(9000);
  expectView(window, 1000, 4500);
  expectView(window, 100, 4950);
  expectView(window, 2000, 5000);
  expectView(window, 1000, 8500);
}

// Windows of a record, straddling records, and large.
INSTANTIATE_TEST_SUITE_P(Windows, ReadWindowTest,
                         testing::Values(kRecord, 5000, 3 * kRecord, ReadWindow::kDefaultSize),
                         testing::PrintToStringParamName());

#if !defined(_WIN32)
// A directory handle that fails reads is a POSIX descriptor; on Windows the
// seam opens no directory at all.
TEST(ReadWindowErrorTest, AFailedReadGivesNothing) {
  // A directory opens for reading but yields no bytes.
  const char* tmp = std::getenv("TMPDIR");
  os::FileHandle directory = open(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", O_RDONLY | O_DIRECTORY);
  ASSERT_NE(directory, os::kNoFile);
  ReadWindow window(directory, 4096);
  const unsigned char* bytes = nullptr;
  EXPECT_EQ(window.view(0, kRecord, &bytes), 0u);
  EXPECT_EQ(window.error(), EISDIR);
  EXPECT_EQ(window.view(kRecord, 10, &bytes), 0u);
  EXPECT_EQ(window.error(), EISDIR);
  os::closeFile(directory);
}
#endif

// A file that the system will not read (open for writing only) fails every
// view with the system's error number; a later view that is no error
// clears it.
TEST(ReadWindowErrorTest, AFailedReadKeepsTheSystemsError) {
  std::string dir = unit::makeTempDir("window-error");
  ASSERT_NE(dir, "");
  os::FileHandle written;
  ASSERT_EQ(os::createForWriting(dir + "/file", &written), 0);
  ASSERT_EQ(os::writeAll(written, std::string(3 * kRecord, 'x').data(), 3 * kRecord), 0);
  int direct_error = 0;
  {
    unsigned char byte;
    int error = 0;
    EXPECT_EQ(os::readAt(written, &byte, 1, 0, &error), 0u);
    EXPECT_NE(error, 0);
    direct_error = error;
  }
  for (std::size_t size : {kRecord, ReadWindow::kDefaultSize}) {
    SCOPED_TRACE(testing::Message() << "window of " << size);
    ReadWindow window(written, size);
    const unsigned char* bytes = nullptr;
    EXPECT_EQ(window.view(0, kRecord, &bytes), 0u);
    EXPECT_EQ(window.error(), direct_error);
    EXPECT_EQ(window.view(kRecord, 10, &bytes), 0u);
    EXPECT_EQ(window.error(), direct_error);
    EXPECT_EQ(window.view(-1, 10, &bytes), 0u);
    EXPECT_EQ(window.error(), 0);
  }
  os::closeWritten(written);
  unit::removeTree(dir);
}

}  // namespace
}  // namespace support

#include "support/block_reader.h"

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
class BlockReaderTest : public testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("block");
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

  // Reads size bytes at offset and checks the count and every byte against
  // the file as it is now.
  void expectRead(BlockReader& reader, std::size_t size, std::int64_t offset) {
    std::int64_t end = offset + static_cast<std::int64_t>(size);
    std::int64_t expected = offset >= size_ ? 0 : (end < size_ ? end : size_) - offset;
    std::vector<unsigned char> out(size + 1);  // never empty: data() is a real buffer
    std::int64_t got = reader.read(out.data(), size, offset);
    ASSERT_EQ(got, expected) << "read of " << size << " at " << offset << ", file of " << size_;
    ASSERT_EQ(reader.error(), 0) << "a short read at the end is no error";
    for (std::int64_t i = 0; i < got; ++i) {
      ASSERT_EQ(out[static_cast<std::size_t>(i)], patternByte(offset + i))
          << "byte " << offset + i << " of a read of " << size << " at " << offset;
    }
  }

  std::string dir_;
  std::string path_;
  std::ofstream append_;
  os::FileHandle file_ = os::kNoFile;
  std::int64_t size_ = 0;
};

TEST_P(BlockReaderTest, ReadsRecordsInTurnToAPartialTail) {
  growTo(10 * kRecord + 1024);
  BlockReader reader(file_, GetParam());
  for (int record = 0; record < 12; ++record) {
    SCOPED_TRACE(record);
    expectRead(reader, kRecord, record * static_cast<std::int64_t>(kRecord));
  }
}

TEST_P(BlockReaderTest, ServesReadsInAnyOrder) {
  growTo(40000);
  BlockReader reader(file_, GetParam());
  struct Read {
    std::int64_t offset;
    std::size_t size;
  };
  const Read reads[] = {
      {0, 2048},     {2048, 2048},  {30000, 100}, {100, 10},    {30100, 4000},  {34100, 10000},
      {4096, 1},     {4097, 0},     {39990, 20},  {40000, 5},   {39999, 1},     {50000, 2048},
      {0, 40000},    {1, 39999},    {6143, 2},    {6144, 2048}, {20000, 20000}, {8191, 8193},
      {12345, 6789}, {12345, 6789}, {12300, 50},  {0, 1},       {131071, 2},    {4096, 2048},
  };
  for (const Read& r : reads) expectRead(reader, r.size, r.offset);

  // Runs of records read in turn, broken by jumps back and forth, as the
  // ranking reads the file and the report picks its rows again.
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  std::int64_t offset = 0;
  for (int i = 0; i < 3000; ++i) {
    std::size_t size = next(4) == 0 ? next(5000) : kRecord;
    if (next(5) == 0) offset = next(42000);
    expectRead(reader, size, offset);
    offset += static_cast<std::int64_t>(size);
  }
}

TEST_P(BlockReaderTest, ReadsAtAndPastTheEndAreShort) {
  growTo(3000);
  BlockReader reader(file_, GetParam());
  expectRead(reader, 2048, 0);
  expectRead(reader, 2048, 2048);  // 952 bytes
  expectRead(reader, 2048, 3000);  // none
  expectRead(reader, 200, 2900);   // 100 bytes
  expectRead(reader, 10, 5000);
  expectRead(reader, 10, 2999);
  unsigned char out[8];
  EXPECT_EQ(reader.read(out, sizeof out, -1), -1);
}

TEST_P(BlockReaderTest, SeesBytesAddedAfterAShortRead) {
  growTo(2 * kRecord + 1024);
  BlockReader reader(file_, GetParam());
  expectRead(reader, kRecord, 0);
  expectRead(reader, kRecord, kRecord);
  expectRead(reader, kRecord, 2 * kRecord);  // the first half of record 2
  growTo(4 * kRecord);
  expectRead(reader, kRecord, 2 * kRecord);  // now whole
  expectRead(reader, kRecord, 3 * kRecord);
  expectRead(reader, kRecord, 4 * kRecord);  // none yet
  growTo(5 * kRecord);
  expectRead(reader, kRecord, 4 * kRecord);
  expectRead(reader, kRecord, 5 * kRecord);
}

TEST_P(BlockReaderTest, SeesBytesAddedToAnEmptyFile) {
  BlockReader reader(file_, GetParam());
  expectRead(reader, kRecord, 0);
  growTo(100);
  expectRead(reader, kRecord, 0);
  growTo(kRecord + 10);
  expectRead(reader, kRecord, 0);
  expectRead(reader, kRecord, kRecord);
}

TEST_P(BlockReaderTest, SeesBytesAddedAfterAShortReadElsewhere) {
  growTo(5000);
  BlockReader reader(file_, GetParam());
  expectRead(reader, 100, 0);
  expectRead(reader, 1000, 4500);  // 500 bytes
  growTo(9000);
  expectRead(reader, 1000, 4500);
  expectRead(reader, 100, 4950);
  expectRead(reader, 4000, 5000);
  expectRead(reader, 1000, 8500);
}

// Views in place: each holds the file's bytes at its offset, with the
// window's bytes from there counted; a view outside the window starts a
// new one; the end of the file gives none until bytes arrive.
TEST_P(BlockReaderTest, ViewsInPlace) {
  const std::size_t window = GetParam();
  growTo(10 * kRecord + 100);
  BlockReader reader(file_, window);
  auto expectView = [&](std::size_t size, std::int64_t offset) {
    SCOPED_TRACE(testing::Message() << "view of " << size << " at " << offset);
    std::size_t available = 0;
    const unsigned char* bytes = reader.view(size, offset, &available);
    bool whole = size <= window && offset + static_cast<std::int64_t>(size) <= size_;
    ASSERT_EQ(bytes != nullptr, whole);
    ASSERT_EQ(reader.error(), 0) << "the end of the file is no error";
    if (!whole) return;
    ASSERT_GE(available, size);
    ASSERT_LE(offset + static_cast<std::int64_t>(available), size_);
    for (std::size_t i = 0; i < available; ++i) {
      ASSERT_EQ(bytes[i], patternByte(offset + static_cast<std::int64_t>(i))) << "byte " << i;
    }
  };
  for (int record = 0; record <= 10; ++record)
    expectView(kRecord, record * static_cast<std::int64_t>(kRecord));
  expectView(kRecord, 3 * kRecord + 7);  // back, and not on a record
  expectView(100, 10 * kRecord);         // the tail
  expectView(101, 10 * kRecord);         // past the end
  growTo(11 * kRecord);
  expectView(kRecord, 10 * kRecord);  // arrived since
  expectView(0, 0);
  EXPECT_EQ(reader.view(1, -1), nullptr);
  EXPECT_EQ(reader.windowSize(), window);
}

// Windows smaller than a record, of a record, straddling records, and large.
INSTANTIATE_TEST_SUITE_P(Windows, BlockReaderTest,
                         testing::Values(1, 100, kRecord, 5000, 3 * kRecord, BlockReader::kDefaultWindow),
                         testing::PrintToStringParamName());

#if !defined(_WIN32)
// A directory handle that fails reads is a POSIX descriptor; on Windows the
// seam opens no directory at all.
TEST(BlockReaderErrorTest, AFailedReadGivesMinusOne) {
  // A directory opens for reading but yields no bytes.
  const char* tmp = std::getenv("TMPDIR");
  os::FileHandle directory = open(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", O_RDONLY | O_DIRECTORY);
  ASSERT_NE(directory, os::kNoFile);
  BlockReader reader(directory, 4096);
  unsigned char out[kRecord];
  EXPECT_EQ(reader.read(out, sizeof out, 0), -1);
  EXPECT_EQ(reader.error(), EISDIR);
  EXPECT_EQ(reader.read(out, sizeof out, kRecord), -1);
  EXPECT_EQ(reader.error(), EISDIR);
  EXPECT_EQ(reader.read(out, 10, 0), -1);
  EXPECT_EQ(reader.error(), EISDIR);
  EXPECT_EQ(reader.view(10, 0), nullptr);
  EXPECT_EQ(reader.error(), EISDIR);
  os::closeFile(directory);
}
#endif

// A file that the system will not read (open for writing only) fails every
// read and view, through the window and around it, with the system's error
// number; a later read that is no error clears it.
TEST(BlockReaderErrorTest, AFailedReadKeepsTheSystemsError) {
  std::string dir = unit::makeTempDir("block-error");
  ASSERT_NE(dir, "");
  os::FileHandle written;
  ASSERT_EQ(os::createForWriting(dir + "/file", &written), 0);
  ASSERT_EQ(os::writeAll(written, std::string(3 * kRecord, 'x').data(), 3 * kRecord), 0);
  int direct_error = 0;
  {
    unsigned char byte;
    int error = 0;
    EXPECT_EQ(os::readAt(written, &byte, 1, 0, &error), -1);
    EXPECT_NE(error, 0);
    direct_error = error;
  }
  for (std::size_t window : {std::size_t{100}, BlockReader::kDefaultWindow}) {
    SCOPED_TRACE(testing::Message() << "window of " << window);
    BlockReader reader(written, window);
    unsigned char out[kRecord];
    EXPECT_EQ(reader.read(out, sizeof out, 0), -1);  // around the window when it is small
    EXPECT_EQ(reader.error(), direct_error);
    EXPECT_EQ(reader.read(out, 10, kRecord), -1);
    EXPECT_EQ(reader.error(), direct_error);
    EXPECT_EQ(reader.view(10, 0), nullptr);
    EXPECT_EQ(reader.error(), direct_error);
    EXPECT_EQ(reader.read(out, 10, -1), -1);
    EXPECT_EQ(reader.error(), 0);
  }
  os::closeWritten(written);
  unit::removeTree(dir);
}

}  // namespace
}  // namespace support

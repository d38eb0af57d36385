// The user file over real files in a temporary directory: how it is
// opened (and created, or not), the records read in place with the
// object's mask, the stated record count, and the file closed with the
// object.
#include "userfile/user_file.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/unit_support.h"

namespace userfile {
namespace {

// A counters stamp: 2026-03-15 12:00 in Japan.
constexpr std::int64_t kMar15_2026 = 1773543600;

// A 2048-byte record image laid out by hand.
struct Image {
  std::string bytes = std::string(2048, '\0');

  Image& put32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  Image& handle(const std::string& text) {
    bytes.replace(4, text.size(), text);
    return *this;
  }
  Image& stamp(std::int64_t when) { return put32(279, static_cast<std::uint32_t>(when)); }
  // Nine counters from first, first + 1, ...
  Image& block(std::size_t offset, std::uint32_t first) {
    for (std::uint32_t i = 0; i < 9; ++i) put32(offset + 4 * i, first + i);
    return *this;
  }
  // The bytes as the host stores them masked.
  std::string masked() const {
    std::string stored = bytes;
    for (std::size_t i = 0; i < 1024; ++i) stored[i] = static_cast<char>(stored[i] ^ kRecordMask);
    stored[1078] = 1;
    return stored;
  }
};

// The stored bytes of record n as storedRecords gives them; "" when it
// gives none.
std::string storedRecord(UserFile& user, std::int32_t n) {
  const unsigned char* bytes = nullptr;
  if (user.storedRecords(n, &bytes) == 0) return "";
  return std::string(reinterpret_cast<const char*>(bytes), kRecordSize);
}

// The handle of record n as korven reads it in place, unmasked with the
// object's mask; "(none)" when no record n could be read.
std::string handleOf(UserFile& user, std::int32_t n) {
  const unsigned char* bytes = nullptr;
  if (user.storedRecords(n, &bytes) == 0) return "(none)";
  unsigned char handle[StoredRecord::kHandleCopySize];
  StoredRecord::HandleFound found = StoredRecord(bytes, user.mask()).unmaskHandle(handle);
  return std::string(reinterpret_cast<const char*>(handle), found.length);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

#if defined(_WIN32)
// Whether any handle is open on path (1) or none (0): Windows lists no
// process's open files, but refuses a second open that shares nothing
// while one is open.
int descriptorsOn(const std::string& path) {
  HANDLE probe = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return 0;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : -1;
}
#else
// How many descriptors of this process are open on path.
int descriptorsOn(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == path) ++count;
  }
  return count;
}
#endif

class UserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("userfile");
    ASSERT_NE(dir_, "");
    dir_ = std::filesystem::canonical(dir_).string();
    path_ = dir_ + "/ID.DAT";
  }

  void TearDown() override {
    std::error_code error;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 error);
    std::filesystem::remove_all(dir_, error);
  }

  std::string dir_;
  std::string path_;
};

// An object that is not open touches nothing and reads nothing.
TEST_F(UserFileTest, NotOpenNothingIsTouched) {
  writeFile(path_, Image().handle("Hanako").bytes);
  UserFile user(path_, kRecordMask);
  EXPECT_EQ(user.statedRecords(), 0);
  EXPECT_EQ(storedRecord(user, 0), "");
  EXPECT_EQ(user.readError(), 0);
  EXPECT_EQ(descriptorsOn(path_), 0);
}

TEST_F(UserFileTest, MakingOneOpensNothing) {
  UserFile user(path_, kRecordMask);
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(user.open(true), os::OpenStatus::kOpened);  // the missing file is created
  EXPECT_TRUE(std::filesystem::exists(path_));
}

TEST_F(UserFileTest, FileThatCannotBeCreatedIsNotRead) {
  UserFile user(dir_ + "/no-such-directory/ID.DAT", kRecordMask);
  EXPECT_EQ(user.open(true), os::OpenStatus::kFailed);
  EXPECT_EQ(user.statedRecords(), 0);
  EXPECT_EQ(storedRecord(user, 0), "");
  EXPECT_EQ(user.readError(), 0);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{});
}

// Each object has a file of its own, closed when the object goes; one made
// after the file was replaced reads the new file.
TEST_F(UserFileTest, EachObjectOwnsItsFile) {
  writeFile(path_, Image().handle("first").bytes);
  {
    UserFile a(path_, kRecordMask);
    ASSERT_EQ(a.open(false), os::OpenStatus::kOpened);
    EXPECT_EQ(descriptorsOn(path_), 1);
    {
      UserFile b(path_, kRecordMask);
      ASSERT_EQ(b.open(false), os::OpenStatus::kOpened);
      EXPECT_EQ(handleOf(b, 0), "first");
#if !defined(_WIN32)
      EXPECT_EQ(descriptorsOn(path_), 2);
#endif
    }
    EXPECT_EQ(descriptorsOn(path_), 1);
    EXPECT_EQ(handleOf(a, 0), "first");
  }
  EXPECT_EQ(descriptorsOn(path_), 0);

  std::string replacement = dir_ + "/ID.NEW";
  writeFile(replacement, Image().handle("second").bytes + Image().handle("third").bytes);
  std::filesystem::rename(replacement, path_);
  UserFile c(path_, kRecordMask);
  ASSERT_EQ(c.open(false), os::OpenStatus::kOpened);
  EXPECT_EQ(c.statedRecords(), 2);
  EXPECT_EQ(handleOf(c, 1), "third");
}

TEST_F(UserFileTest, StatedRecordsAreWholeRecords) {
  struct Case {
    std::size_t size;
    std::int32_t records;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2047, 0}, {2048, 1}, {4096, 2}, {5000, 2}, {6144, 3}};
  for (const Case& c : cases) {
    writeFile(path_, std::string(c.size, '\x01'));
    UserFile user(path_, kRecordMask);
    ASSERT_EQ(user.open(false), os::OpenStatus::kOpened);
    EXPECT_EQ(user.statedRecords(), c.records) << c.size << " bytes";
  }
}

TEST_F(UserFileTest, TrailingPartialRecordIsNotRead) {
  writeFile(path_, Image().handle("zero").bytes + Image().handle("one").bytes + std::string(904, 'x'));
  UserFile user(path_, kRecordMask);
  ASSERT_EQ(user.open(false), os::OpenStatus::kOpened);
  EXPECT_EQ(user.statedRecords(), 2);
  EXPECT_EQ(handleOf(user, 1), "one");
  const unsigned char* bytes = nullptr;
  EXPECT_EQ(user.storedRecords(1, &bytes), 1);  // the part after it is none
  EXPECT_EQ(user.partialBytes(), 0u);
  EXPECT_EQ(user.storedRecords(2, &bytes), 0);
  EXPECT_EQ(user.readError(), 0);  // the end of the file, no failed read
  EXPECT_EQ(user.partialBytes(), 904u);
  EXPECT_EQ(user.storedRecords(3, &bytes), 0);  // past the end: nothing there
  EXPECT_EQ(user.partialBytes(), 0u);
}

TEST_F(UserFileTest, ReadPastTheEndLeavesTheFileToRead) {
  writeFile(path_, Image().handle("zero").bytes + Image().handle("one").bytes + Image().handle("two").bytes);
  UserFile user(path_, kRecordMask);
  ASSERT_EQ(user.open(false), os::OpenStatus::kOpened);
  EXPECT_EQ(handleOf(user, 2), "two");
  EXPECT_EQ(storedRecord(user, 3), "");
  EXPECT_EQ(user.readError(), 0);
  EXPECT_EQ(handleOf(user, 1), "one");
}

// Records read in place are unmasked as korven reads them: each field of a
// masked record XORed with the mask, a plain one as it is; the byte past
// the masked half is never unmasked. The roll-over is not applied here.
TEST_F(UserFileTest, MaskedAndPlainRecords) {
  Image plain;
  plain.put32(0, 0).handle("\x83\x6E\x83\x69\x83\x52").stamp(kMar15_2026);
  plain.block(933, 5000).block(969, 300).block(1017, 70);
  plain.bytes[1500] = 'p';  // in the half that is never masked
  Image masked;
  masked.put32(0, 1).handle("Masked user").stamp(kMar15_2026);
  masked.block(933, 0x7000).block(969, 0x600).block(1017, 0x50);
  masked.bytes[2047] = 'q';
  writeFile(path_, plain.bytes + masked.masked());
  UserFile user(path_, kRecordMask);
  ASSERT_EQ(user.open(false), os::OpenStatus::kOpened);
  EXPECT_EQ(storedRecord(user, 0), plain.bytes);
  EXPECT_EQ(storedRecord(user, 1), masked.masked());
  EXPECT_EQ(handleOf(user, 0), "\x83\x6E\x83\x69\x83\x52");
  EXPECT_EQ(handleOf(user, 1), "Masked user");

  const unsigned char* bytes = nullptr;
  ASSERT_EQ(user.storedRecords(0, &bytes), 2);
  StoredRecord first(bytes, user.mask());
  StoredRecord second(bytes + kRecordSize, user.mask());
  EXPECT_EQ(first.recordNumber(), 0);
  EXPECT_EQ(second.recordNumber(), 1);
  EXPECT_EQ(first.countersStamp(), kMar15_2026);
  EXPECT_EQ(second.countersStamp(), kMar15_2026);
  EXPECT_EQ(first.counter(kThisMonthOffset, kUploads), 302);
  EXPECT_EQ(second.counter(kLastMonthOffset, kLineBoardPosts), 0x51);
  EXPECT_EQ(second.counter(kTotalOffset, kMailReceived), 0x7008);
}

// The stored bytes of whole records, as many as one window holds, in
// place: the end of the file gives none.
TEST_F(UserFileTest, StoredRecordsComeAWindowAtATime) {
  const std::int32_t kCount = 100;
  std::string file;
  for (std::int32_t i = 0; i < kCount; ++i) {
    Image image;
    image.handle("user" + std::to_string(i)).stamp(kMar15_2026).block(933, static_cast<std::uint32_t>(i));
    file += i % 2 == 0 ? image.masked() : image.bytes;
  }
  file += std::string(1000, 'x');  // part of a record
  writeFile(path_, file);

  UserFile user(path_, kRecordMask);
  const unsigned char* bytes = nullptr;
  EXPECT_EQ(user.storedRecords(0, &bytes), 0);  // not open yet
  ASSERT_EQ(user.open(false), os::OpenStatus::kOpened);
  std::int32_t first = 0;
  while (true) {
    std::int32_t count = user.storedRecords(first, &bytes);
    if (count == 0) break;
    ASSERT_GT(count, 0);
    ASSERT_LE(first + count, kCount);
    EXPECT_TRUE(std::memcmp(bytes, file.data() + static_cast<std::size_t>(first) * kRecordSize,
                            static_cast<std::size_t>(count) * kRecordSize) == 0)
        << "records " << first << " on";
    first += count;
  }
  EXPECT_EQ(first, kCount);
  EXPECT_EQ(user.storedRecords(kCount + 5, &bytes), 0);
  EXPECT_EQ(user.storedRecords(-1, &bytes), 0);
  // Record 7 again, from its own window.
  ASSERT_GE(user.storedRecords(7, &bytes), 1);
  EXPECT_TRUE(std::memcmp(bytes, file.data() + 7 * kRecordSize, kRecordSize) == 0);
}

TEST_F(UserFileTest, MissingFileIsCreatedEmpty) {
  {
    UserFile user(path_, kRecordMask);
    ASSERT_EQ(user.open(true), os::OpenStatus::kOpened);
    EXPECT_EQ(user.statedRecords(), 0);
    EXPECT_EQ(storedRecord(user, 0), "");
    EXPECT_EQ(user.readError(), 0);
  }
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"ID.DAT"});
  EXPECT_TRUE(std::filesystem::is_regular_file(path_));
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

// Opened without leave to create, a missing file stays missing and says
// so; a file that exists is opened as it is.
TEST_F(UserFileTest, OpenWithoutCreateNeverCreates) {
  {
    UserFile user(path_, kRecordMask);
    EXPECT_EQ(user.open(false), os::OpenStatus::kMissing);
    EXPECT_EQ(storedRecord(user, 0), "");
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{});
  }
  writeFile(path_, Image().bytes + "partial");
  {
    UserFile user(path_, kRecordMask);
    EXPECT_EQ(user.open(false), os::OpenStatus::kOpened);
    EXPECT_EQ(user.statedRecords(), 1);
    EXPECT_EQ(storedRecord(user, 0), Image().bytes);
  }
  EXPECT_EQ(descriptorsOn(path_), 0);
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  UserFile user(path_, kRecordMask);
  EXPECT_EQ(user.open(false), os::OpenStatus::kFailed);
  EXPECT_EQ(user.statedRecords(), 0);
}

TEST_F(UserFileTest, ReadOnlyFileIsReadAndKept) {
  std::string bytes = Image().handle("zero").bytes + Image().handle("one").masked();
  writeFile(path_, bytes);
  const auto read_only = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                         std::filesystem::perms::others_read;
  std::filesystem::permissions(path_, read_only);
  {
    UserFile user(path_, kRecordMask);
    EXPECT_EQ(user.open(true), os::OpenStatus::kOpened);
    EXPECT_EQ(user.statedRecords(), 2);
    EXPECT_EQ(handleOf(user, 1), "one");
  }
  EXPECT_EQ(readFile(path_), bytes);
  EXPECT_EQ(std::filesystem::status(path_).permissions() & std::filesystem::perms::mask, read_only);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"ID.DAT"});
}

#if !defined(_WIN32)
// chmod does not stop root from writing; a running program's file refuses
// writers to everyone (ETXTBSY), so this test's own executable serves as a
// user file that no one could open for update: korven only reads it.
TEST_F(UserFileTest, FileRefusingUpdateIsOpenedReadOnly) {
  std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
  int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (probe >= 0) {
    close(probe);
    GTEST_SKIP() << "this system lets a running program's file be opened for update";
  }
  ASSERT_EQ(errno, ETXTBSY);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_GE(before.st_size, 4096);
  std::string head(4096, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), 4096);
  }
  {
    UserFile user(path, kRecordMask);
    EXPECT_EQ(user.open(true), os::OpenStatus::kOpened);
    EXPECT_EQ(user.statedRecords(), static_cast<std::int32_t>(before.st_size / 2048));
    EXPECT_EQ(storedRecord(user, 1), head.substr(2048));
  }
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}
#endif  // ETXTBSY and /proc/self/exe are POSIX's

// What is not a regular file is never used as the user file: it cannot be
// opened, as a file that cannot be read, and nothing is read or created.
TEST_F(UserFileTest, DirectoryNamedIdDatIsNotUsed) {
  ASSERT_TRUE(std::filesystem::create_directory(path_));
  UserFile user(path_, kRecordMask);
  EXPECT_EQ(user.open(true), os::OpenStatus::kFailed);
  EXPECT_EQ(user.statedRecords(), 0);
  EXPECT_EQ(storedRecord(user, 0), "");
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"ID.DAT"});
  EXPECT_TRUE(std::filesystem::is_empty(path_));
}

// The mask is the object's own: two objects on one file, made with two
// masks, each unmask its records with their own, and the one built in is
// no default that either changes.
TEST_F(UserFileTest, EachObjectHasItsMask) {
  Image image;
  image.handle("Hanako").stamp(kMar15_2026).block(kTotalOffset, 100);
  std::string stored = image.bytes;
  for (std::size_t i = 0; i < 1024; ++i) stored[i] = static_cast<char>(stored[i] ^ 0x3C);
  stored[1078] = 1;
  writeFile(path_, stored);
  UserFile given(path_, 0x3C);
  UserFile built_in(path_, kRecordMask);
  ASSERT_EQ(given.open(false), os::OpenStatus::kOpened);
  ASSERT_EQ(built_in.open(false), os::OpenStatus::kOpened);
  EXPECT_EQ(given.mask(), 0x3C);
  EXPECT_EQ(built_in.mask(), kRecordMask);
  EXPECT_EQ(handleOf(given, 0), "Hanako");
  EXPECT_NE(handleOf(built_in, 0), "Hanako");
  const unsigned char* bytes;
  ASSERT_EQ(given.storedRecords(0, &bytes), 1);
  EXPECT_EQ(StoredRecord(bytes, given.mask()).counter(kTotalOffset, kMessagesWritten), 100);
}

}  // namespace
}  // namespace userfile

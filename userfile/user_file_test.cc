// The user file module over real files in a temporary directory: the
// shared stream and its attach count, record counts, reads with unmasking,
// user IDs, the monthly roll-over, and how the file is opened.
#include "userfile/user_file.h"

#include "userfile/clock_testing.h"
#include "userfile/month_roll.h"
#include "userfile/user_ids.h"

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

// Times as the tests pin them, all in Japan (TZ=JST-9).
constexpr std::int64_t kMar15_2026 = 1773543600;       // 2026-03-15 12:00
constexpr std::int64_t kMar31_235959 = 1774969199;     // 2026-03-31 23:59:59
constexpr std::int64_t kApr01_000000 = 1774969200;     // 2026-04-01 00:00:00
constexpr std::int64_t kApr10_2026 = 1775790000;       // 2026-04-10 12:00
constexpr std::int64_t kMay20_2026 = 1779246000;       // 2026-05-20 12:00
constexpr std::int64_t kJun10_2026 = 1781060400;       // 2026-06-10 12:00
constexpr std::int64_t kMar10_2027 = 1804647600;       // 2027-03-10 12:00
constexpr std::int64_t kDec31_2025_2330 = 1767191400;  // 2025-12-31 23:30
constexpr std::int64_t kJan01_2026_0030 = 1767195000;  // 2026-01-01 00:30
constexpr std::int64_t kFeb10_2026 = 1770692400;       // 2026-02-10 12:00

std::int64_t pinned_now = kApr10_2026;
std::int64_t pinnedClock() { return pinned_now; }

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

std::string bytesOf(const UserRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

// The empty record for the time now, by hand.
std::string emptyImage(std::int64_t now) {
  Image image;
  image.put32(0, 0xFFFFFFFE);
  image.put32(275, static_cast<std::uint32_t>(now));
  image.put32(279, static_cast<std::uint32_t>(now));
  image.put32(283, static_cast<std::uint32_t>(now));
  image.bytes[287] = 1;
  return image.bytes;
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
    resetModule();
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
    unit::setEnv("TZ", "JST-9");
    pinned_now = kApr10_2026;
    setClockForTesting(pinnedClock);
    dir_ = unit::makeTempDir("userfile");
    ASSERT_NE(dir_, "");
    dir_ = std::filesystem::canonical(dir_).string();
    path_ = dir_ + "/ID.DAT";
  }

  void TearDown() override {
    resetModule();
    setClockForTesting(nullptr);
    if (had_tz_) {
      unit::setEnv("TZ", saved_tz_.c_str());
    } else {
      unit::unsetEnv("TZ");
    }
    std::error_code error;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(dir_, error);
  }

  void configureDefault() { configure(path_.c_str(), "AB", "GUEST", "SYSOP"); }

  std::string dir_;
  std::string path_;

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

TEST_F(UserFileTest, ConstructedUnconfiguredHoldsTheEmptyRecord) {
  UserFile user;
  EXPECT_FALSE(user.attached());
  EXPECT_EQ(bytesOf(user.record()), emptyImage(kApr10_2026));
  EXPECT_STREQ(user.userId(), "--------");
}

TEST_F(UserFileTest, NotConfiguredNothingIsTouched) {
  writeFile(path_, Image().handle("Hanako").bytes);
  UserFile user;
  pinned_now = kJun10_2026;  // a reset would now stamp June
  EXPECT_EQ(user.recordCount(), 0);
  EXPECT_EQ(user.readRecord(0, ReadMode::kRollOver), -1);
  EXPECT_FALSE(user.attached());
  EXPECT_EQ(bytesOf(user.record()), emptyImage(kApr10_2026));
  EXPECT_STREQ(user.userId(), "--------");
  EXPECT_EQ(descriptorsOn(path_), 0);
}

// A buffer that holds a record and its ID stays so when the module is back
// in its initial state.
TEST_F(UserFileTest, NotConfiguredKeepsTheLastRecordAndId) {
  Image image;
  image.handle("one").stamp(kApr10_2026).block(933, 40);
  writeFile(path_, Image().bytes + image.bytes);
  configureDefault();
  UserFile user;
  ASSERT_EQ(user.readRecord(1, ReadMode::kRollOver), 0);
  user.detach();
  resetModule();
  EXPECT_EQ(user.recordCount(), 0);
  EXPECT_EQ(user.readRecord(0, ReadMode::kRollOver), -1);
  EXPECT_FALSE(user.attached());
  EXPECT_EQ(bytesOf(user.record()), image.bytes);
  EXPECT_STREQ(user.userId(), "AB000001");
}

TEST_F(UserFileTest, ConfigureOpensNothing) {
  configureDefault();
  EXPECT_FALSE(std::filesystem::exists(path_));
  UserFile user;  // attaches: the missing file is created
  EXPECT_TRUE(user.attached());
  EXPECT_TRUE(std::filesystem::exists(path_));
}

TEST_F(UserFileTest, FileThatCannotBeCreatedLeavesTheBufferAlone) {
  std::string path = dir_ + "/no-such-directory/ID.DAT";
  UserFile user;
  configure(path.c_str(), "AB", "GUEST", "SYSOP");
  pinned_now = kJun10_2026;
  EXPECT_EQ(user.recordCount(), 0);
  EXPECT_EQ(user.readRecord(0, ReadMode::kRollOver), -1);
  EXPECT_FALSE(user.attached());
  EXPECT_EQ(bytesOf(user.record()), emptyImage(kApr10_2026));
  EXPECT_STREQ(user.userId(), "--------");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{});
}

TEST_F(UserFileTest, ObjectsShareOneStreamClosedByTheLastDetach) {
  writeFile(path_, Image().handle("first").bytes);
  configureDefault();
  UserFile a;
  UserFile b;
  EXPECT_TRUE(a.attached());
  EXPECT_TRUE(b.attached());
  EXPECT_EQ(descriptorsOn(path_), 1);

  a.detach();
  EXPECT_FALSE(a.attached());
  a.detach();  // not attached: no effect on the count
  EXPECT_EQ(descriptorsOn(path_), 1);
  ASSERT_EQ(b.readRecord(0, ReadMode::kAsStored), 0);
  EXPECT_EQ(b.record().handle(), "first");

  b.detach();
  EXPECT_EQ(descriptorsOn(path_), 0);

  // A new file under the same name: the next attachment opens it afresh.
  std::string replacement = dir_ + "/ID.NEW";
  writeFile(replacement, Image().handle("second").bytes + Image().handle("third").bytes);
  std::filesystem::rename(replacement, path_);
  EXPECT_EQ(a.recordCount(), 2);
  EXPECT_TRUE(a.attached());
  ASSERT_EQ(a.readRecord(1, ReadMode::kAsStored), 0);
  EXPECT_EQ(a.record().handle(), "third");
  EXPECT_EQ(descriptorsOn(path_), 1);
}

TEST_F(UserFileTest, AttachingTwiceCountsOnce) {
  writeFile(path_, Image().bytes);
  UserFile a;
  UserFile b;
  configureDefault();
  a.attach();
  a.attach();
  b.attach();
  EXPECT_EQ(descriptorsOn(path_), 1);
  a.detach();
  EXPECT_EQ(descriptorsOn(path_), 1);
  b.detach();
  EXPECT_EQ(descriptorsOn(path_), 0);
}

TEST_F(UserFileTest, DestructionDetaches) {
  writeFile(path_, Image().bytes);
  configureDefault();
  UserFile keeper;
  {
    UserFile passing;
    EXPECT_TRUE(passing.attached());
  }
  EXPECT_EQ(descriptorsOn(path_), 1);  // keeper still holds it
  keeper.detach();
  EXPECT_EQ(descriptorsOn(path_), 0);
  {
    UserFile last;
    EXPECT_EQ(descriptorsOn(path_), 1);
  }
  EXPECT_EQ(descriptorsOn(path_), 0);
}

TEST_F(UserFileTest, RecordCountIsWholeRecords) {
  struct Case {
    std::size_t size;
    std::int32_t records;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2047, 0}, {2048, 1}, {4096, 2}, {5000, 2}, {6144, 3}};
  for (const Case& c : cases) {
    resetModule();
    writeFile(path_, std::string(c.size, '\x01'));
    configureDefault();
    UserFile user;
    EXPECT_EQ(user.recordCount(), c.records) << c.size << " bytes";
  }
}

TEST_F(UserFileTest, TrailingPartialRecordIsNotRead) {
  writeFile(path_, Image().handle("zero").bytes + Image().handle("one").bytes +
                       std::string(904, 'x'));
  configureDefault();
  UserFile user;
  EXPECT_EQ(user.recordCount(), 2);
  ASSERT_EQ(user.readRecord(1, ReadMode::kRollOver), 0);
  EXPECT_EQ(user.record().handle(), "one");
  EXPECT_EQ(user.readRecord(2, ReadMode::kRollOver), -1);
  EXPECT_EQ(bytesOf(user.record()), emptyImage(kApr10_2026));
  EXPECT_STREQ(user.userId(), "--------");
}

TEST_F(UserFileTest, ReadPastTheEndResetsTheBuffer) {
  writeFile(path_, Image().handle("zero").bytes + Image().handle("one").bytes +
                       Image().handle("two").bytes);
  configureDefault();
  UserFile user;
  ASSERT_EQ(user.readRecord(2, ReadMode::kRollOver), 0);
  EXPECT_STREQ(user.userId(), "AB000002");
  pinned_now = kMay20_2026;
  EXPECT_EQ(user.readRecord(3, ReadMode::kRollOver), -1);
  EXPECT_EQ(bytesOf(user.record()), emptyImage(kMay20_2026));
  EXPECT_STREQ(user.userId(), "--------");
  EXPECT_TRUE(user.attached());
  // The file is still there to read.
  ASSERT_EQ(user.readRecord(1, ReadMode::kRollOver), 0);
  EXPECT_EQ(user.record().handle(), "one");
  EXPECT_STREQ(user.userId(), "AB000001");
}

TEST_F(UserFileTest, ResetRecordGivesTheEmptyState) {
  writeFile(path_, Image().handle("zero").bytes);
  configureDefault();
  UserFile user;
  ASSERT_EQ(user.readRecord(0, ReadMode::kRollOver), 0);
  pinned_now = kMar15_2026;
  user.resetRecord();
  EXPECT_EQ(bytesOf(user.record()), emptyImage(kMar15_2026));
  EXPECT_STREQ(user.userId(), "--------");
}

// Both records stamped this month, so mode 1 changes nothing either.
TEST_F(UserFileTest, MaskedAndPlainRecords) {
  Image plain;
  plain.put32(0, 0).handle("\x83\x6E\x83\x69\x83\x52").stamp(kApr10_2026);
  plain.block(933, 5000).block(969, 300).block(1017, 70);
  plain.bytes[1500] = 'p';  // in the half that is never masked
  Image masked;
  masked.put32(0, 1).handle("Masked user").stamp(kApr01_000000);
  masked.block(933, 0x7000).block(969, 0x600).block(1017, 0x50);
  masked.bytes[2047] = 'q';
  writeFile(path_, plain.bytes + masked.masked());
  configureDefault();
  UserFile user;
  for (ReadMode mode : {ReadMode::kAsStored, ReadMode::kRollOver}) {
    ASSERT_EQ(user.readRecord(0, mode), 0);
    EXPECT_EQ(bytesOf(user.record()), plain.bytes) << "mode " << static_cast<int>(mode);
    EXPECT_FALSE(user.record().masked());

    ASSERT_EQ(user.readRecord(1, mode), 0);
    std::string want = masked.bytes;
    want[1078] = 1;  // the flag stays as stored
    EXPECT_EQ(bytesOf(user.record()), want) << "mode " << static_cast<int>(mode);
    EXPECT_EQ(user.record().handle(), "Masked user");
    EXPECT_EQ(user.record().counter(kLastMonthOffset, kLineBoardPosts), 0x51);
    EXPECT_EQ(user.record().counter(kTotalOffset, kMailReceived), 0x7008);
  }
}

// Record 0 is named by record0_id, whatever it holds; the others by index.
TEST_F(UserFileTest, UserIdComesFromTheIndex) {
  writeFile(path_, Image().put32(0, 77).bytes + Image().put32(0, 0xFFFFFFFF).bytes +
                       Image().put32(0, 0).bytes);
  configureDefault();
  UserFile user;
  const char* want[] = {"SYSOP", "AB000001", "AB000002"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(user.readRecord(i, ReadMode::kRollOver), 0);
    EXPECT_STREQ(user.userId(), want[i]) << "record " << i;
  }
}

// ID settings of nine bytes with no NUL, as KT.BIN may hold them.
TEST_F(UserFileTest, NineByteSettingsKeepTheirFirstEight) {
  writeFile(path_, Image().bytes + Image().bytes);
  const char record0[9] = {'R', 'E', 'C', 'O', 'R', 'D', 'Z', 'E', 'X'};
  const char reserved[9] = {'R', 'E', 'S', 'E', 'R', 'V', 'E', 'D', 'X'};
  const char prefix[9] = {'P', 'R', 'E', 'F', 'I', 'X', '8', '8', 'X'};
  configure(path_.c_str(), prefix, reserved, record0);
  UserFile user;
  ASSERT_EQ(user.readRecord(0, ReadMode::kRollOver), 0);
  EXPECT_STREQ(user.userId(), "RECORDZE");
  ASSERT_EQ(user.readRecord(1, ReadMode::kRollOver), 0);
  EXPECT_STREQ(user.userId(), "PREFIX88");

  UserId id;
  UserIds ids(prefix, reserved, record0);
  ids.of(id, -1);
  EXPECT_STREQ(id, "RESERVED");
  ids.of(id, 3);
  EXPECT_STREQ(id, "PREFIX88");
}

// A record with distinct counters in all three blocks.
Image rollRecord(std::int64_t stamp) {
  Image image;
  image.stamp(stamp).block(933, 9000).block(969, 600).block(1017, 70);
  return image;
}

CounterBlock counters(std::int32_t first) {
  CounterBlock block;
  for (int i = 0; i < kCounterCount; ++i) block.counters[i] = first + i;
  return block;
}

enum class Roll { kUnchanged, kMoved, kCleared };

struct RollCase {
  const char* name;
  const char* tz;  // nullptr: TZ unset
  std::int64_t stamp;
  std::int64_t now;
  Roll roll;
};

void PrintTo(const RollCase& c, std::ostream* os) { *os << c.name; }

class RollMonthsTest : public UserFileTest, public ::testing::WithParamInterface<RollCase> {};

TEST_P(RollMonthsTest, BringsTheBlocksToTheCurrentMonth) {
  const RollCase& c = GetParam();
  if (c.tz == nullptr) {
    unit::unsetEnv("TZ");
  } else {
    unit::setEnv("TZ", c.tz);
  }
  pinned_now = c.now;
  writeFile(path_, rollRecord(c.stamp).masked());
  configureDefault();
  UserFile user;
  ASSERT_EQ(user.readRecord(0, ReadMode::kRollOver), 0);
  const UserRecord& record = user.record();
  // The roll-over of a run says the same.
  const userfile::Roll expected = c.roll == Roll::kUnchanged ? userfile::Roll::kKeep
                                  : c.roll == Roll::kMoved   ? userfile::Roll::kMove
                                                             : userfile::Roll::kClear;
  EXPECT_EQ(MonthRoll().of(static_cast<std::int32_t>(c.stamp)), expected);
  EXPECT_EQ(record.block(kTotalOffset), counters(9000));
  EXPECT_EQ(record.countersStamp(), static_cast<std::int32_t>(c.stamp));
  switch (c.roll) {
    case Roll::kUnchanged:
      EXPECT_EQ(record.block(kThisMonthOffset), counters(600));
      EXPECT_EQ(record.block(kLastMonthOffset), counters(70));
      break;
    case Roll::kMoved:
      EXPECT_EQ(record.block(kThisMonthOffset), CounterBlock{});
      EXPECT_EQ(record.block(kLastMonthOffset), counters(600));
      break;
    case Roll::kCleared:
      EXPECT_EQ(record.block(kThisMonthOffset), CounterBlock{});
      EXPECT_EQ(record.block(kLastMonthOffset), CounterBlock{});
      break;
  }
  // Only the buffer changes: the file is as it was.
  EXPECT_EQ(readFile(path_), rollRecord(c.stamp).masked());

  // Mode 0 leaves the blocks as stored.
  ASSERT_EQ(user.readRecord(0, ReadMode::kAsStored), 0);
  EXPECT_EQ(user.record().block(kThisMonthOffset), counters(600));
  EXPECT_EQ(user.record().block(kLastMonthOffset), counters(70));
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, RollMonthsTest,
    ::testing::Values(
        RollCase{"MarchReadInApril", "JST-9", kMar15_2026, kApr10_2026, Roll::kMoved},
        RollCase{"MarchReadInMay", "JST-9", kMar15_2026, kMay20_2026, Roll::kCleared},
        RollCase{"MarchReadInJune", "JST-9", kMar15_2026, kJun10_2026, Roll::kCleared},
        RollCase{"MarchReadInMarch", "JST-9", kMar15_2026, kMar31_235959, Roll::kUnchanged},
        RollCase{"MarchReadNextMarch", "JST-9", kMar15_2026, kMar10_2027, Roll::kCleared},
        RollCase{"FutureStamp", "JST-9", kMay20_2026, kApr10_2026, Roll::kUnchanged},
        RollCase{"FarFutureStamp", "JST-9", kMar10_2027, kApr10_2026, Roll::kUnchanged},
        RollCase{"DecemberReadInJanuary", "JST-9", kDec31_2025_2330, kJan01_2026_0030, Roll::kMoved},
        RollCase{"DecemberReadInFebruary", "JST-9", kDec31_2025_2330, kFeb10_2026, Roll::kCleared},
        // One second apart across local midnight; in UTC both lie in March.
        RollCase{"LocalMonthBoundary", "JST-9", kMar31_235959, kApr01_000000, Roll::kMoved},
        RollCase{"UnsetTzIsJapan", nullptr, kMar31_235959, kApr01_000000, Roll::kMoved},
        // Nine hours west of UTC the same two moments are both March 31.
        RollCase{"SameMomentsInEst", "EST5", kMar31_235959, kApr01_000000, Roll::kUnchanged},
        RollCase{"ZeroStampIsLongAgo", "JST-9", 0, kApr10_2026, Roll::kCleared}),
    [](const ::testing::TestParamInfo<RollCase>& info) { return info.param.name; });

// A run's roll-over reads TZ and the clock once, when it is made: a change
// of either afterwards is for the next run.
TEST_F(UserFileTest, MonthRollLooksUpTheMonthOnce) {
  pinned_now = kApr01_000000;
  MonthRoll run;
  EXPECT_EQ(run.of(static_cast<std::int32_t>(kMar31_235959)), userfile::Roll::kMove);
  unit::setEnv("TZ", "EST5");
  pinned_now = kJun10_2026;
  EXPECT_EQ(run.of(static_cast<std::int32_t>(kMar31_235959)), userfile::Roll::kMove);
  EXPECT_EQ(run.of(static_cast<std::int32_t>(kApr10_2026)), userfile::Roll::kKeep);
  MonthRoll next_run;
  EXPECT_EQ(next_run.of(static_cast<std::int32_t>(kMar31_235959)), userfile::Roll::kClear);
  EXPECT_EQ(next_run.of(static_cast<std::int32_t>(kMay20_2026)), userfile::Roll::kMove);
  EXPECT_EQ(next_run.of(static_cast<std::int32_t>(kJun10_2026)), userfile::Roll::kKeep);
}

// The stored bytes of whole records, as many as one window holds, in
// place: nothing of the object changes, and the end of the file gives none.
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

  UserFile unconfigured;
  const unsigned char* bytes = nullptr;
  EXPECT_EQ(unconfigured.storedRecords(0, &bytes), 0);

  configureDefault();
  UserFile user;
  const std::string empty_record = bytesOf(user.record());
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
  EXPECT_TRUE(bytesOf(user.record()) == empty_record);
  EXPECT_STREQ(user.userId(), "--------");
}

TEST_F(UserFileTest, ReadAsStoredSkipsTheRollOver) {
  writeFile(path_, rollRecord(kMar15_2026).bytes);
  configureDefault();
  UserFile user;
  ASSERT_EQ(user.readRecord(0, ReadMode::kAsStored), 0);
  EXPECT_EQ(bytesOf(user.record()), rollRecord(kMar15_2026).bytes);
  ASSERT_EQ(user.readRecord(0, ReadMode::kRollOver), 0);
  EXPECT_EQ(user.record().block(kLastMonthOffset), counters(600));
}

TEST_F(UserFileTest, MissingFileIsCreatedEmpty) {
  configureDefault();
  UserFile user;
  EXPECT_EQ(user.recordCount(), 0);
  EXPECT_EQ(user.readRecord(0, ReadMode::kRollOver), -1);
  EXPECT_STREQ(user.userId(), "--------");
  user.detach();
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"ID.DAT"});
  EXPECT_TRUE(std::filesystem::is_regular_file(path_));
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

TEST_F(UserFileTest, ReadOnlyFileIsReadAndKept) {
  std::string bytes = Image().handle("zero").bytes + Image().handle("one").masked();
  writeFile(path_, bytes);
  const auto read_only = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                         std::filesystem::perms::others_read;
  std::filesystem::permissions(path_, read_only);
  configureDefault();
  {
    UserFile user;
    EXPECT_TRUE(user.attached());
    EXPECT_EQ(user.recordCount(), 2);
    ASSERT_EQ(user.readRecord(1, ReadMode::kRollOver), 0);
    EXPECT_EQ(user.record().handle(), "one");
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
  int probe = open(path.c_str(), O_RDWR | O_CLOEXEC);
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
  configure(path.c_str(), "AB", "GUEST", "SYSOP");
  {
    UserFile user;
    EXPECT_TRUE(user.attached());
    EXPECT_EQ(user.recordCount(), static_cast<std::int32_t>(before.st_size / 2048));
    ASSERT_EQ(user.readRecord(1, ReadMode::kAsStored), 0);
    std::string want = head.substr(2048);
    if (want[1078] != 0) {
      for (std::size_t i = 0; i < 1024; ++i) want[i] = static_cast<char>(want[i] ^ kRecordMask);
    }
    EXPECT_EQ(bytesOf(user.record()), want);
    EXPECT_STREQ(user.userId(), "AB000001");
  }
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}
#endif  // ETXTBSY and /proc/self/exe are POSIX's

// What is not a regular file is never used as the user file: the object
// stays detached, as when the file cannot be opened, and nothing is read
// into its buffer.
TEST_F(UserFileTest, DirectoryNamedIdDatIsNotUsed) {
  ASSERT_TRUE(std::filesystem::create_directory(path_));
  configureDefault();
  pinned_now = kMay20_2026;
  UserFile user;
  EXPECT_FALSE(user.attached());
  EXPECT_EQ(user.recordCount(), 0);
  EXPECT_EQ(user.readRecord(0, ReadMode::kRollOver), -1);
  EXPECT_EQ(bytesOf(user.record()), emptyImage(kMay20_2026));
  EXPECT_STREQ(user.userId(), "--------");
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"ID.DAT"});
  EXPECT_TRUE(std::filesystem::is_empty(path_));
}

}  // namespace
}  // namespace userfile

namespace userfile {
namespace {

// The record mask of a run: set, it unmasks every read; the module's reset
// brings back the one built in.
TEST_F(UserFileTest, RecordMaskSetForTheRun) {
  Image image;
  image.handle("Hanako").stamp(kApr10_2026).block(kTotalOffset, 100);
  std::string stored = image.bytes;
  for (std::size_t i = 0; i < 1024; ++i) stored[i] = static_cast<char>(stored[i] ^ 0x3C);
  stored[1078] = 1;
  writeFile(path_, stored);
  EXPECT_EQ(recordMask(), kRecordMask);
  configureDefault();
  setRecordMask(0x3C);
  EXPECT_EQ(recordMask(), 0x3C);
  {
    UserFile user;
    ASSERT_EQ(user.readRecord(0, ReadMode::kAsStored), 0);
    EXPECT_EQ(bytesOf(user.record()), std::string(image.bytes).replace(1078, 1, 1, '\x01'));
    const unsigned char* bytes;
    ASSERT_EQ(user.storedRecords(0, &bytes), 1);
    EXPECT_EQ(StoredRecord(bytes, recordMask()).counter(kTotalOffset, kMessagesWritten), 100);
  }
  resetModule();
  EXPECT_EQ(recordMask(), kRecordMask);
}

// attachExisting never creates the file, and says why it could not attach.
TEST_F(UserFileTest, AttachExistingNeverCreates) {
  {
    UserFile user;
    EXPECT_EQ(user.attachExisting(), os::OpenStatus::kFailed);  // not configured
    configureDefault();
    EXPECT_EQ(user.attachExisting(), os::OpenStatus::kMissing);
    EXPECT_FALSE(user.attached());
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{});
  }
  writeFile(path_, Image().bytes + "partial");
  {
    UserFile user;
    EXPECT_EQ(user.attachExisting(), os::OpenStatus::kOpened);
    EXPECT_TRUE(user.attached());
    EXPECT_EQ(user.attachExisting(), os::OpenStatus::kOpened);  // attached already
    EXPECT_EQ(user.fileSize(), 2048 + 7);
    EXPECT_EQ(user.recordCount(), 1);
  }
  EXPECT_EQ(descriptorsOn(path_), 0);
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  UserFile user;
  EXPECT_EQ(user.attachExisting(), os::OpenStatus::kFailed);
  EXPECT_EQ(user.fileSize(), -1);
}

}  // namespace
}  // namespace userfile

// The system record: the home directory taken from the program's path, the
// paths of the data files in it, and loading KT.BIN.
#include "sysfile/system_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/unit_support.h"

namespace sysfile {
namespace {

TEST(HomeDirectory, FromTheProgramPath) {
  struct Case {
    const char* program;
    const char* home;
    const char* kt_bin;
  };
  const Case cases[] = {
#if defined(_WIN32)
    {"C:\\BBS\\KORVEN.EXE", "C:\\BBS", "C:\\BBS\\KT.BIN"},
    {"C:\\KORVEN.EXE", "C:", "C:\\KT.BIN"},
    {"\\\\server\\share\\bbs\\korven.exe", "\\\\server\\share\\bbs", "\\\\server\\share\\bbs\\KT.BIN"},
    // Under code page 932 the 0x5C of 表 (95 5C) and of ソ (83 5C) is
    // part of the character, never a separator.
    {"C:\\\x95\x5C\\KORVEN.EXE", "C:\\\x95\x5C", "C:\\\x95\x5C\\KT.BIN"},
    {"C:\\\x83\x5C\x83\x74\x83\x67\\KORVEN.EXE", "C:\\\x83\x5C\x83\x74\x83\x67",
     "C:\\\x83\x5C\x83\x74\x83\x67\\KT.BIN"},
    {"C:\\BBS\\\x95\x5C\\KORVEN.EXE", "C:\\BBS\\\x95\x5C", "C:\\BBS\\\x95\x5C\\KT.BIN"},
    {"C:\\my board\\korven.exe", "C:\\my board", "C:\\my board\\KT.BIN"},
    // "/" separates too; only a trailing backslash is removed.
    {"C:/BBS/KORVEN.EXE", "C:/BBS/", "C:/BBS/\\KT.BIN"},
#else
    {"/srv/bbs/korven", "/srv/bbs", "/srv/bbs/KT.BIN"},
    {"/korven", "/", "/KT.BIN"},
    {"bbs/korven", "bbs", "bbs/KT.BIN"},
    {"./korven", ".", "./KT.BIN"},
    {"../boards/one/korven", "../boards/one", "../boards/one/KT.BIN"},
    // Links are not resolved and nothing is made absolute.
    {"/srv/bbs/link/korven", "/srv/bbs/link", "/srv/bbs/link/KT.BIN"},
    // Only "/" separates; a backslash and a Shift-JIS trail byte 0x5C are
    // ordinary bytes.
    {"/srv/a\\b/korven", "/srv/a\\b", "/srv/a\\b/KT.BIN"},
    {"/srv/\x95\x5C/korven", "/srv/\x95\x5C", "/srv/\x95\x5C/KT.BIN"},
    {"/srv/my board/korven", "/srv/my board", "/srv/my board/KT.BIN"},
    {"C:\\BBS\\KORVEN.EXE", "", "KT.BIN"},
#endif
  };
  for (const Case& c : cases) {
    SystemRecord system(c.program);
    EXPECT_EQ(system.homeDirectory(), c.home) << c.program;
    EXPECT_EQ(system.systemFilePath(kSystemFileName), c.kt_bin) << c.program;
    // The user file lies beside it.
    std::string id_dat = c.kt_bin;
    id_dat.replace(id_dat.size() - 6, 6, "ID.DAT");
    EXPECT_EQ(system.systemFilePath("ID.DAT"), id_dat) << c.program;
  }
}

TEST(HomeDirectory, LongPathIsKeptWhole) {
#if defined(_WIN32)
  // Far beyond DOS's 80 characters and Windows's MAX_PATH.
  std::string home = "C:\\" + std::string(300, 'd') + "\\" + std::string(4000, 'e');
  SystemRecord system(home + "\\korven.exe");
  EXPECT_EQ(system.homeDirectory(), home);
  EXPECT_EQ(system.systemFilePath("ID.DAT"), home + "\\ID.DAT");
#else
  std::string home = "/" + std::string(300, 'd') + "/" + std::string(4000, 'e');
  SystemRecord system(home + "/korven");
  EXPECT_EQ(system.homeDirectory(), home);
  EXPECT_EQ(system.systemFilePath("ID.DAT"), home + "/ID.DAT");
#endif
}

TEST(SystemRecordImage, ConstructedClear) {
  SystemRecord system("/srv/bbs/korven");
  EXPECT_EQ(system.record0Id(), "");
  EXPECT_EQ(system.reservedId(), "");
  EXPECT_EQ(system.idPrefix(), "");
}

class LoadSystemRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("sysfile");
    ASSERT_NE(dir_, "");
    kt_bin_ = dir_ + "/KT.BIN";
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }

  void write(const std::string& bytes) {
    std::ofstream out(kt_bin_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }

  // size bytes that differ from their neighbours, none of them zero.
  static std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + i % 251);
    return bytes;
  }

  std::string program() const { return dir_ + "/korven"; }

  // The three ID settings, one after the other.
  static std::string idSettings(const SystemRecord& system) {
    return std::string(system.record0Id()) + std::string(system.reservedId()) +
           std::string(system.idPrefix());
  }

  std::string dir_;
  std::string kt_bin_;
};

TEST_F(LoadSystemRecord, MissingFileFails) {
  SystemRecord system(program());
  EXPECT_EQ(system.loadSystemRecord().status, LoadStatus::kMissing);
}

TEST_F(LoadSystemRecord, UnknownHomeLooksForNothing) {
  write(pattern(2048));
  SystemRecord system("");
  EXPECT_EQ(system.loadSystemRecord().status, LoadStatus::kNoHomeDirectory);
}

TEST_F(LoadSystemRecord, BySize) {
  struct Case {
    std::size_t size;
    LoadStatus status;
  };
  const Case cases[] = {{0, LoadStatus::kShort},     {1, LoadStatus::kShort},
                        {2047, LoadStatus::kShort},  {2048, LoadStatus::kLoaded},
                        {2049, LoadStatus::kLoaded}, {5000, LoadStatus::kLoaded}};
  for (const Case& c : cases) {
    std::string bytes = pattern(c.size);
    write(bytes);
    SystemRecord system(program());
    Loaded loaded = system.loadSystemRecord();
    EXPECT_EQ(loaded.status, c.status) << c.size << " bytes";
    EXPECT_EQ(loaded.error, 0);
    // The settings come from the first record, 8 bytes of each field of 9
    // (the pattern has no NUL); what follows the record is not read.
    if (c.status == LoadStatus::kLoaded) {
      EXPECT_EQ(idSettings(system), bytes.substr(414, 8) + bytes.substr(423, 8) + bytes.substr(432, 8))
          << c.size << " bytes";
    }
  }
}

TEST_F(LoadSystemRecord, DirectoryNamedKtBinFails) {
  ASSERT_TRUE(std::filesystem::create_directory(kt_bin_));
  SystemRecord system(program());
  EXPECT_EQ(system.loadSystemRecord().status, LoadStatus::kCannotOpen);
}

TEST_F(LoadSystemRecord, UnreadableHomeFails) {
  SystemRecord system(dir_ + "/no-such-directory/korven");
  EXPECT_EQ(system.loadSystemRecord().status, LoadStatus::kMissing);
}

TEST_F(LoadSystemRecord, IdFieldsAtTheirOffsets) {
  std::string bytes(2048, '\0');
  bytes.replace(414, 5, "SYSOP");
  bytes.replace(423, 5, "GUEST");
  bytes.replace(432, 2, "AB");
  bytes[413] = 'x';  // the neighbours are not part of the fields
  bytes[441] = 'y';
  write(bytes);
  SystemRecord system(program());
  ASSERT_EQ(system.loadSystemRecord().status, LoadStatus::kLoaded);
  EXPECT_EQ(system.record0Id(), "SYSOP");
  EXPECT_EQ(system.reservedId(), "GUEST");
  EXPECT_EQ(system.idPrefix(), "AB");
}

// Nine bytes with no NUL: each field is read from its own offset, and a
// setting is its first 8 bytes; the next field follows straight on.
TEST_F(LoadSystemRecord, FullFieldsHaveNoNul) {
  std::string bytes(2048, '\0');
  bytes.replace(414, 27, "RECORD0IDRESERVEDXPREFIX789");
  write(bytes);
  SystemRecord system(program());
  ASSERT_EQ(system.loadSystemRecord().status, LoadStatus::kLoaded);
  EXPECT_EQ(system.record0Id(), "RECORD0I");
  EXPECT_EQ(system.reservedId(), "RESERVED");
  EXPECT_EQ(system.idPrefix(), "PREFIX78");
}

TEST_F(LoadSystemRecord, LeadingWordsAreNotChecked) {
  std::string bytes(2048, '\0');
  bytes[0] = 0x7F;
  bytes.replace(432, 2, "ZZ");
  write(bytes);
  SystemRecord system(program());
  ASSERT_EQ(system.loadSystemRecord().status, LoadStatus::kLoaded);
  EXPECT_EQ(system.idPrefix(), "ZZ");
}

}  // namespace
}  // namespace sysfile

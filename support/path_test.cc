#include "support/path.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/case_name.h"

namespace support {
namespace {

// 表 in Shift-JIS: a double-byte character whose second byte is the
// backslash byte 0x5C.
const std::string kHyou = "\x95\x5C";

// The lead bytes of code page 932, as Windows reports them for a Japanese
// system: 81 to 9F and E0 to FC.
LeadByteTable shiftJisLeadBytes() {
  LeadByteTable table{};
  for (unsigned byte = 0x81; byte <= 0x9F; ++byte) table[byte] = true;
  for (unsigned byte = 0xE0; byte <= 0xFC; ++byte) table[byte] = true;
  return table;
}

struct JoinCase {
  std::string directory;
  std::string name;
  std::string joined;
};

class WindowsJoinPathTest : public testing::TestWithParam<JoinCase> {};

TEST_P(WindowsJoinPathTest, AddsOneBackslashUnlessThereIsOne) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(joinPath(c.directory, c.name, PathStyle::kWindows, shiftJisLeadBytes()), c.joined);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsJoinPathTest,
    testing::Values(JoinCase{"C:", "KT.BIN", "C:\\KT.BIN"}, JoinCase{"C:\\", "KT.BIN", "C:\\KT.BIN"},
                    JoinCase{"C:\\BBS", "ID.DAT", "C:\\BBS\\ID.DAT"}, JoinCase{"", "ID.DAT", "ID.DAT"},
                    // The 0x5C of 表 is part of the character, not a separator.
                    JoinCase{"C:\\" + kHyou, "KT.BIN", "C:\\" + kHyou + "\\KT.BIN"},
                    JoinCase{kHyou + kHyou, "KT.BIN", kHyou + kHyou + "\\KT.BIN"},
                    // A real backslash after 表 is a separator.
                    JoinCase{"C:\\" + kHyou + "\\", "KT.BIN", "C:\\" + kHyou + "\\KT.BIN"},
                    // 0x95 0x95 is one character, so the 0x5C after it stands alone.
                    JoinCase{"C:\\\x95\x95\\", "KT.BIN", "C:\\\x95\x95\\KT.BIN"},
                    // Half-width katakana (0xB1) is a single byte: the backslash after it separates.
                    JoinCase{"C:\\\xB1\\", "KT.BIN", "C:\\\xB1\\KT.BIN"},
                    // A lead byte cut off from its second byte is no separator.
                    JoinCase{"C:\\\x95", "KT.BIN", "C:\\\x95\\KT.BIN"},
                    JoinCase{"C:\\BBS", "\\KT.BIN", "C:\\BBS\\\\KT.BIN"},
                    JoinCase{"C:\\BBS", "", "C:\\BBS\\"}, JoinCase{"", "", ""}),
    unit::IndexedBy<&JoinCase::directory>());

class PosixJoinPathTest : public testing::TestWithParam<JoinCase> {};

TEST_P(PosixJoinPathTest, AddsOneSlashUnlessThereIsOne) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(joinPath(c.directory, c.name, PathStyle::kPosix), c.joined);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PosixJoinPathTest,
    testing::Values(JoinCase{"/usr/local/bbs", "KT.BIN", "/usr/local/bbs/KT.BIN"},
                    JoinCase{"/", "KT.BIN", "/KT.BIN"}, JoinCase{"board/", "ID.DAT", "board/ID.DAT"},
                    JoinCase{".", "ID.DAT", "./ID.DAT"}, JoinCase{"", "ID.DAT", "ID.DAT"},
                    // Only "/" separates: a backslash or 表 at the end is part of the name.
                    JoinCase{"/srv/" + kHyou, "KT.BIN", "/srv/" + kHyou + "/KT.BIN"},
                    JoinCase{"/srv/a\\", "KT.BIN", "/srv/a\\/KT.BIN"},
                    JoinCase{"/srv/my board", "KT.BIN", "/srv/my board/KT.BIN"},
                    JoinCase{"/srv", "/KT.BIN", "/srv//KT.BIN"}, JoinCase{"/srv", "", "/srv/"},
                    JoinCase{"/" + std::string(5000, 'd'), "KT.BIN",
                             "/" + std::string(5000, 'd') + "/KT.BIN"}),
    unit::IndexedBy<&JoinCase::directory>());

#if defined(_WIN32)
// The tests run under code page 932 (a Japanese system, or wine with
// LC_ALL=ja_JP.UTF-8): the system's lead bytes are those of Shift-JIS.
TEST(PathTest, NativeStyleOnThisSystemIsWindowsWithTheAnsiLeadBytes) {
  EXPECT_EQ(systemLeadBytes(), shiftJisLeadBytes());
  EXPECT_EQ(joinPath("C:\\BBS", "KT.BIN"), "C:\\BBS\\KT.BIN");
  EXPECT_EQ(joinPath("C:\\" + kHyou, "KT.BIN"), "C:\\" + kHyou + "\\KT.BIN");
  EXPECT_EQ(programDirectory("C:\\BBS\\" + kHyou + "\\KORVEN.EXE"), "C:\\BBS\\" + kHyou);
  std::string deep = "C:\\" + std::string(200, 'D') + "\\" + kHyou;
  EXPECT_EQ(programDirectory(deep + "\\KORVEN.EXE"), deep);
}
#else
TEST(PathTest, NativeStyleOnThisSystemIsPosix) {
  EXPECT_EQ(systemLeadBytes(), LeadByteTable{});
  EXPECT_EQ(joinPath("/srv/bbs", "KT.BIN"), "/srv/bbs/KT.BIN");
  EXPECT_EQ(programDirectory("/srv/bbs/korven"), "/srv/bbs");
}
#endif

// A program path, the home directory it gives and the system file's path
// joined from that directory.
struct HomeCase {
  std::string program_path;
  std::string directory;
  std::string system_file;  // joinPath of the directory and KT.BIN
};

void expectHome(const HomeCase& c, PathStyle style, const LeadByteTable& lead_bytes) {
  std::string directory = programDirectory(c.program_path, style, lead_bytes);
  EXPECT_EQ(directory, c.directory);
  EXPECT_EQ(joinPath(directory, "KT.BIN", style, lead_bytes), c.system_file);
}

// The Windows style splits and joins as DOS does, with the lead bytes the
// system reports for its ANSI code page, and never cuts.
using WindowsCase = HomeCase;

class WindowsPathTest : public testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsPathTest, ShiftJisCodePage) {
  expectHome(GetParam(), PathStyle::kWindows, shiftJisLeadBytes());
}

const std::string kSo = "\x83\x5C";  // ソ, another 0x5C trail byte
const std::string kDeep = "C:\\" + std::string(100, 'D') + "\\" + std::string(300, 'E');

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsPathTest,
    testing::Values(WindowsCase{"C:\\BBS\\KORVEN.EXE", "C:\\BBS", "C:\\BBS\\KT.BIN"},
                    WindowsCase{"C:\\KORVEN.EXE", "C:", "C:\\KT.BIN"},
                    WindowsCase{"C:\\" + kHyou + "\\KORVEN.EXE", "C:\\" + kHyou, "C:\\" + kHyou + "\\KT.BIN"},
                    WindowsCase{"C:\\" + kSo + "\x83\x74\x83\x67\\KORVEN.EXE",
                                "C:\\" + kSo + "\x83\x74\x83\x67", "C:\\" + kSo + "\x83\x74\x83\x67\\KT.BIN"},
                    WindowsCase{"C:\\" + kSo + "\\KORVEN.EXE", "C:\\" + kSo, "C:\\" + kSo + "\\KT.BIN"},
                    WindowsCase{"C:\\my board\\korven.exe", "C:\\my board", "C:\\my board\\KT.BIN"},
                    WindowsCase{"\\\\server\\share\\korven.exe", "\\\\server\\share",
                                "\\\\server\\share\\KT.BIN"},
                    // A separator beyond 80 characters counts; the directory keeps more than 65.
                    WindowsCase{kDeep + "\\korven.exe", kDeep, kDeep + "\\KT.BIN"},
                    WindowsCase{"C:\\" + std::string(70, 'D') + "\\K.EXE", "C:\\" + std::string(70, 'D'),
                                "C:\\" + std::string(70, 'D') + "\\KT.BIN"},
                    // The drive is not cut to two characters either.
                    WindowsCase{"AB:\\BBS\\K.EXE", "AB:\\BBS", "AB:\\BBS\\KT.BIN"}),
    unit::IndexedBy<&WindowsCase::program_path>());

// On a code page without double-byte characters every backslash separates.
TEST(WindowsPathTest, SingleByteCodePage) {
  const LeadByteTable none{};
  EXPECT_EQ(programDirectory("C:\\" + kHyou + "\\KORVEN.EXE", PathStyle::kWindows, none), "C:\\\x95\\");
  EXPECT_EQ(programDirectory("C:\\" + kHyou + "KORVEN.EXE", PathStyle::kWindows, none), "C:\\\x95");
  EXPECT_EQ(joinPath("C:\\" + kHyou, "KT.BIN", PathStyle::kWindows, none), "C:\\" + kHyou + "KT.BIN");
}

// Another double-byte code page's lead bytes: those it reports, not Shift-JIS's.
TEST(WindowsPathTest, OtherDoubleByteCodePage) {
  LeadByteTable gbk{};  // code page 936: lead bytes 0x81 to 0xFE
  for (unsigned byte = 0x81; byte <= 0xFE; ++byte) gbk[byte] = true;
  // 0xFD leads in code page 936 but not in Shift-JIS.
  const std::string path = "C:\\BBS\\\xFD\x5CKORVEN.EXE";
  EXPECT_EQ(programDirectory(path, PathStyle::kWindows, gbk), "C:\\BBS");
  EXPECT_EQ(programDirectory(path, PathStyle::kWindows, shiftJisLeadBytes()), "C:\\BBS\\\xFD");
  EXPECT_EQ(joinPath("C:\\\xFD\x5C", "KT.BIN", PathStyle::kWindows, gbk), "C:\\\xFD\x5C\\KT.BIN");
  EXPECT_EQ(joinPath("C:\\\xFD\x5C", "KT.BIN", PathStyle::kWindows, shiftJisLeadBytes()),
            "C:\\\xFD\x5CKT.BIN");
}

struct DirectoryCase {
  std::string program_path;
  std::string directory;
};

class WindowsProgramDirectoryTest : public testing::TestWithParam<DirectoryCase> {};

TEST_P(WindowsProgramDirectoryTest, SplitsAsDosDoesNeverCut) {
  const DirectoryCase& c = GetParam();
  EXPECT_EQ(programDirectory(c.program_path, PathStyle::kWindows, shiftJisLeadBytes()), c.directory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsProgramDirectoryTest,
    testing::Values(DirectoryCase{"C:\\BBS\\KT\\KORVEN.EXE", "C:\\BBS\\KT"},
                    DirectoryCase{"C:KORVEN.EXE", "C:"}, DirectoryCase{"\\BBS\\KORVEN.EXE", "\\BBS"},
                    DirectoryCase{"\\KORVEN.EXE", ""}, DirectoryCase{"KORVEN.EXE", ""}, DirectoryCase{"", ""},
                    DirectoryCase{"   C:\\BBS\\KORVEN.EXE", "C:\\BBS"},
                    DirectoryCase{"\t C:\\BBS\\KORVEN.EXE", "C:\\BBS"}, DirectoryCase{"   ", ""},
                    // "/" separates too, but only a trailing backslash is removed.
                    DirectoryCase{"C:/BBS/KORVEN.EXE", "C:/BBS/"},
                    DirectoryCase{"C:\\BBS/KORVEN.EXE", "C:\\BBS/"},
                    DirectoryCase{"C:/BBS\\KORVEN.EXE", "C:/BBS"},
                    // 0x5C as the second byte of 表 never separates.
                    DirectoryCase{"C:\\" + kHyou + "KORVEN.EXE", "C:"},
                    DirectoryCase{"C:\\BBS" + kHyou + "KORVEN.EXE", "C:"},
                    DirectoryCase{"C:\\\x95\x95\\KORVEN.EXE", "C:\\\x95\x95"},
                    DirectoryCase{"C:\\\xB1\\KORVEN.EXE", "C:\\\xB1"},
                    // Nothing is cut: not at DOS's 80 characters looked at, nor
                    // its 65 of the directory.
                    DirectoryCase{"C:\\" + std::string(10, 'D') + "\\" + std::string(70, 'E') + "\\K.EXE",
                                  "C:\\" + std::string(10, 'D') + "\\" + std::string(70, 'E')},
                    DirectoryCase{"C:\\" + std::string(77, 'D') + "\\K.EXE", "C:\\" + std::string(77, 'D')},
                    DirectoryCase{"C:\\" + std::string(76, 'D') + "\\K.EXE", "C:\\" + std::string(76, 'D')},
                    DirectoryCase{"C:\\" + std::string(63, 'D') + "\\K.EXE", "C:\\" + std::string(63, 'D')},
                    DirectoryCase{"C:\\" + std::string(64, 'D') + "\\K.EXE", "C:\\" + std::string(64, 'D')},
                    // A colon after a separator is no drive.
                    DirectoryCase{"\\BBS\\A:B.EXE", "\\BBS"}),
    unit::IndexedBy<&DirectoryCase::program_path>());

using PosixDirectoryCase = HomeCase;

class PosixProgramDirectoryTest : public testing::TestWithParam<PosixDirectoryCase> {};

TEST_P(PosixProgramDirectoryTest, TakesAllBeforeTheLastSlash) {
  expectHome(GetParam(), PathStyle::kPosix, shiftJisLeadBytes());
}

const std::string kLongDirectory = "/srv/" + std::string(300, 'n');
const std::string kVeryLongDirectory = "/srv/" + std::string(250, 'a') + "/" + std::string(4100, 'b');

INSTANTIATE_TEST_SUITE_P(
    Cases, PosixProgramDirectoryTest,
    testing::Values(
        PosixDirectoryCase{"/usr/bin/korven", "/usr/bin", "/usr/bin/KT.BIN"},
        PosixDirectoryCase{"/korven", "/", "/KT.BIN"}, PosixDirectoryCase{"./korven", ".", "./KT.BIN"},
        PosixDirectoryCase{"board/korven", "board", "board/KT.BIN"},
        PosixDirectoryCase{"../boards/a/korven", "../boards/a", "../boards/a/KT.BIN"},
        PosixDirectoryCase{"korven", "", "KT.BIN"}, PosixDirectoryCase{"", "", "KT.BIN"},
        PosixDirectoryCase{"/usr//bin//korven", "/usr//bin/", "/usr//bin/KT.BIN"},
        PosixDirectoryCase{"//korven", "/", "/KT.BIN"},
        // No DOS rules: blanks, backslashes and Shift-JIS bytes are plain name bytes.
        PosixDirectoryCase{"  /srv/korven", "  /srv", "  /srv/KT.BIN"},
        PosixDirectoryCase{"/srv/my board/korven", "/srv/my board", "/srv/my board/KT.BIN"},
        PosixDirectoryCase{"/srv/" + kHyou + "/korven", "/srv/" + kHyou, "/srv/" + kHyou + "/KT.BIN"},
        PosixDirectoryCase{"/srv/a\\b/korven", "/srv/a\\b", "/srv/a\\b/KT.BIN"},
        PosixDirectoryCase{"C:\\BBS\\KORVEN.EXE", "", "KT.BIN"},
        // Never cut, however long.
        PosixDirectoryCase{kLongDirectory + "/korven", kLongDirectory, kLongDirectory + "/KT.BIN"},
        PosixDirectoryCase{kVeryLongDirectory + "/korven", kVeryLongDirectory,
                           kVeryLongDirectory + "/KT.BIN"}),
    unit::IndexedBy<&PosixDirectoryCase::program_path>());

}  // namespace
}  // namespace support

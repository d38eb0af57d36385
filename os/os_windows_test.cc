// The Windows seam where it differs from POSIX: a console is written in
// UTF-16, whatever its own code page, and is handed what it did not take;
// file names are read in the system's code page; reads reach offsets past
// 4 GiB.
#include "os/os.h"
#include "os/os_testing.h"

#include <windows.h>
#include <winioctl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/path.h"
#include "tests/unit_support.h"

namespace os {
namespace {

// A console of this process's own, read back from its screen buffer.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    console_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(console_, &mode)) GTEST_SKIP() << "no console to be had here";
  }
  void TearDown() override { FreeConsole(); }

  FileHandle file() const { return reinterpret_cast<FileHandle>(console_); }

  // The first width characters of screen line row, trailing blanks removed.
  std::wstring line(SHORT row, DWORD width = 40) const {
    std::wstring text(width, L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(console_, text.data(), width, COORD{0, row}, &got);
    text.resize(got);
    while (!text.empty() && text.back() == L' ') text.pop_back();
    return text;
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleTest, IsAConsole) { EXPECT_EQ(streamKind(file()), StreamKind::kConsole); }

TEST_F(ConsoleTest, ShowsUtf16) {
  const char16_t text[] = u"\u9806\u4F4D \u8868\u793A\r\n";  // 順位 表示
  ASSERT_EQ(writeConsole(file(), text, std::size(text) - 1), 0);
  EXPECT_EQ(line(0), L"\u9806\u4F4D \u8868\u793A");
}

// A console that takes fewer units than it is given, stood in for
// WriteConsoleW: writeConsole hands it the rest, from where it stopped,
// until it has taken everything or fails; one that takes nothing is a
// write fault, not a write tried for ever.
struct PartialConsole {
  std::uint32_t most = 0;              // the units it takes of each write, at most
  int fail_at = -1;                    // the write (from 0) that fails with ERROR_NO_DATA; -1: none
  int calls = 0;                       // the writes it was given
  std::vector<std::uint32_t> offered;  // the units it was given, write by write
  std::u16string taken;                // the units it took, in order
};
PartialConsole partial;

int partialWrite(FileHandle, const char16_t* units, std::uint32_t length, std::uint32_t* put) {
  *put = 0;
  // A console that takes nothing gives up after a hundred writes, so that a
  // writer that would try it for ever ends.
  if (partial.calls++ == partial.fail_at || partial.calls > 100) return ERROR_NO_DATA;
  partial.offered.push_back(length);
  *put = length < partial.most ? length : partial.most;
  partial.taken.append(units, *put);
  return 0;
}

class PartialConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    partial = PartialConsole{};
    setConsoleForTesting(&partialWrite);
  }
  void TearDown() override { setConsoleForTesting(nullptr); }
};

TEST_F(PartialConsoleTest, IsHandedWhatItDidNotTake) {
  const std::u16string text = u"\u9806\u4F4D abc\r\n";  // 順位 abc, CR LF: 8 units
  struct Case {
    std::uint32_t most;
    int fail_at;
    int status;
    std::vector<std::uint32_t> offered;
    std::u16string taken;
  } const cases[] = {
      {8, -1, 0, {8}, text},
      {100, -1, 0, {8}, text},
      {3, -1, 0, {8, 5, 2}, text},
      {1, -1, 0, {8, 7, 6, 5, 4, 3, 2, 1}, text},
      {7, -1, 0, {8, 1}, text},
      {3, 1, ERROR_NO_DATA, {8}, text.substr(0, 3)},  // fails after taking part
      {0, -1, ERROR_WRITE_FAULT, {8}, u""},           // takes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "takes " << c.most << ", fails at " << c.fail_at);
    partial = PartialConsole{};
    partial.most = c.most;
    partial.fail_at = c.fail_at;
    EXPECT_EQ(writeConsole(0x4000, text.data(), text.size()), c.status);
    EXPECT_EQ(partial.offered, c.offered);
    EXPECT_TRUE(partial.taken == c.taken) << partial.taken.size() << " units taken";
  }
}

// File names are read in the system's code page, whichever it is: on
// code page 936 (GBK, lead bytes 81 to FE) B0 5C is one character, where
// Shift-JIS would take B0 for a katakana and 5C for the separator.
class PathCodePage : public testing::Test {
 protected:
  void TearDown() override { setPathCodePageForTesting(0); }
};

TEST_F(PathCodePage, LeadBytesAreTheSystemCodePages) {
  setPathCodePageForTesting(936);
  std::array<bool, 256> lead = pathLeadBytes();
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(lead[byte], byte >= 0x81 && byte <= 0xFE) << "byte " << byte;
  }
  // Code page 932, Shift-JIS: 81 to 9F and E0 to FC.
  setPathCodePageForTesting(932);
  lead = pathLeadBytes();
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(lead[byte], (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC))
        << "byte " << byte;
  }
}

// The paths korven takes apart and puts together, read with the lead
// bytes of each code page. Read as Shift-JIS, B0 is a katakana and 5C the
// separator; read as GBK, B0 5C is one character.
TEST_F(PathCodePage, PathsAreReadInTheSystemCodePage) {
  struct {
    unsigned code_page;
    const char* home;    // of C:\<B0 5C>\korven.exe
    const char* bare;    // of C:\<B0 5C>korven.exe
    const char* joined;  // C:\<B0 5C> and KT.BIN
  } const cases[] = {
      {936, "C:\\\xB0\x5C", "C:", "C:\\\xB0\x5C\\KT.BIN"},
      // C:, B0 and two separators, of which one goes; C:\<B0>; no separator added.
      {932, "C:\\\xB0\\", "C:\\\xB0", "C:\\\xB0\\KT.BIN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code page " + std::to_string(c.code_page));
    setPathCodePageForTesting(c.code_page);
    const std::array<bool, 256> lead = pathLeadBytes();
    EXPECT_EQ(support::programDirectory("C:\\\xB0\x5C\\korven.exe", support::PathStyle::kWindows, lead),
              c.home);
    EXPECT_EQ(support::programDirectory("C:\\\xB0\x5Ckorven.exe", support::PathStyle::kWindows, lead),
              c.bare);
    EXPECT_EQ(support::joinPath("C:\\\xB0\x5C", "KT.BIN", support::PathStyle::kWindows, lead), c.joined);
  }
}

TEST(WindowsStreams, ReadOnlyHandleIsAWriteError) {
  HANDLE null = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  EXPECT_EQ(writeAll(reinterpret_cast<FileHandle>(null), "x", 1), static_cast<int>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(streamKind(reinterpret_cast<FileHandle>(null)), StreamKind::kFile);
  CloseHandle(null);
}

// A handle that is no console takes no console write.
TEST(WindowsStreams, ConsoleWriteToAFileFails) {
  HANDLE null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  EXPECT_NE(writeConsole(reinterpret_cast<FileHandle>(null), u"x", 1), 0);
  CloseHandle(null);
}

// A read at an offset past 4 GiB reads the bytes there, not those at the
// offset's low 32 bits, and the end of such a file is its end: a sparse
// file of 4 GiB and 4 KiB, its first bytes and its last marked.
TEST(WindowsFiles, ReadsPastFourGibibytes) {
  constexpr std::uint64_t kFourGibibytes = std::uint64_t{1} << 32;
  constexpr std::uint64_t kSize = kFourGibibytes + 4096;
  const std::string dir = unit::makeTempDir("past-4-gib");
  ASSERT_NE(dir, "");
  const std::string path = dir + "\\ID.DAT";
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // On NTFS the gap then takes no disk space; wine's files are sparse as
  // the file system below makes them.
  DWORD returned = 0;
  DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  auto writeAt = [handle](std::uint64_t offset, std::string_view bytes) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD put = 0;
    return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, &position) &&
           put == bytes.size();
  };
  bool written = writeAt(0, "first") && writeAt(kSize - 4, "last");
  CloseHandle(handle);
  ASSERT_TRUE(written);

  FileHandle file;
  ASSERT_EQ(openForReading(path, &file), OpenStatus::kOpened);
  std::int64_t size = 0;
  EXPECT_TRUE(fileSize(file, &size));
  EXPECT_EQ(size, static_cast<std::int64_t>(kSize));
  struct {
    std::uint64_t offset;
    std::size_t size;
    std::string want;
  } const cases[] = {
      {0, 5, "first"},
      {kFourGibibytes, 5, std::string(5, '\0')},  // the gap, not the file's first bytes
      {kSize - 4, 16, "last"},                    // up to the end
      {kSize - 6, 6, std::string(2, '\0') + "last"},
      {kSize, 16, ""},  // the end, not 4 KiB from the start
      {kSize + kFourGibibytes, 16, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.offset);
    std::string got(c.size, 'x');
    int error = -1;
    std::size_t read = readAt(file, got.data(), c.size, static_cast<std::int64_t>(c.offset), &error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(read, c.want.size());
    got.resize(c.want.size());
    EXPECT_EQ(got, c.want);
  }
  closeFile(file);
  unit::removeTree(dir);
}

TEST(WindowsStreams, ErrorTextIsOneLine) {
  std::string text = errorText(ERROR_BROKEN_PIPE);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace os

// The Windows seam where it differs from POSIX: a console shows code page
// 932 whatever its own code page, a double-byte character split between
// two writes arrives whole, and a byte that forms no character (a lead
// byte without its second byte) shows as '?' and does not swallow the line
// end after it.
#include "os/os.h"
#include "os/os_testing.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/path.h"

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

TEST_F(ConsoleTest, IsATerminal) { EXPECT_TRUE(isTerminal(file())); }

TEST_F(ConsoleTest, ShowsShiftJisAsUnicode) {
  // 順位 表示
  const char text[] = "\x8F\x87\x88\xCA \x95\x5C\x8E\xA6\r\n";
  ASSERT_EQ(writeAll(file(), text, sizeof text - 1), 0);
  EXPECT_EQ(line(0), L"\u9806\u4F4D \u8868\u793A");
}

TEST_F(ConsoleTest, KeepsACharacterSplitBetweenWritesWhole) {
  // 表 (95 5C) in two writes, then ソ (83 5C) with its halves in two more.
  ASSERT_EQ(writeAll(file(), "A\x95", 2), 0);
  ASSERT_EQ(writeAll(file(), "\x5C" "B\x83", 3), 0);
  ASSERT_EQ(writeAll(file(), "\x5C\r\n", 3), 0);
  EXPECT_EQ(line(0), L"A\u8868B\u30BD");
  EXPECT_EQ(line(1), L"");
}

TEST_F(ConsoleTest, LeadByteWithoutItsSecondByteKeepsTheLineEnd) {
  ASSERT_EQ(writeAll(file(), "ab\x95\r\ncd\r\n", 8), 0);
  EXPECT_EQ(line(0), L"ab?");
  EXPECT_EQ(line(1), L"cd");
}

// writeAll onto a console that the test stands in for, whatever console
// the system has (under wine, none): what the console is given, write by
// write. A double-byte character split between writes arrives whole with
// the later write; a lead byte that no second byte follows shows as '?'
// and leaves the byte after it alone.
struct SplitCase {
  const char* name;
  std::vector<std::string> writes;
  // For each write that shows anything; kAnyCharacter stands for the one
  // character, neither CR nor LF, that a byte of no character shows as.
  std::vector<std::wstring> shown;
};

constexpr wchar_t kAnyCharacter = L'\uFFFF';

// Whether actual is what expected says, kAnyCharacter matching any one
// character but a line end.
bool showsAsExpected(const std::vector<std::wstring>& actual, const std::vector<std::wstring>& expected) {
  if (actual.size() != expected.size()) return false;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i].size() != expected[i].size()) return false;
    for (std::size_t k = 0; k < actual[i].size(); ++k) {
      wchar_t a = actual[i][k];
      bool any = expected[i][k] == kAnyCharacter;
      if (any ? a == L'\r' || a == L'\n' : a != expected[i][k]) return false;
    }
  }
  return true;
}

std::string describe(const std::vector<std::wstring>& pieces) {
  std::string out;
  for (const std::wstring& piece : pieces) {
    out += "{";
    for (wchar_t c : piece) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(c));
      out += hex;
    }
    out += " }";
  }
  return out;
}

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class StandInConsole : public testing::TestWithParam<SplitCase> {
 protected:
  void SetUp() override {
    shown().clear();
    setConsoleForTesting(kConsole, &record);
  }
  void TearDown() override { setConsoleForTesting(kConsole, nullptr); }

  static std::vector<std::wstring>& shown() {
    static std::vector<std::wstring> pieces;
    return pieces;
  }
  static void record(const wchar_t* text, std::size_t length) {
    if (length > 0) shown().emplace_back(text, length);
  }

  static constexpr FileHandle kConsole = 0x4000;  // no handle of the system's
};

TEST_P(StandInConsole, ShowsWholeCharacters) {
  EXPECT_TRUE(isTerminal(kConsole));
  for (const std::string& w : GetParam().writes) ASSERT_EQ(writeAll(kConsole, w.data(), w.size()), 0);
  EXPECT_TRUE(showsAsExpected(shown(), GetParam().shown))
      << "shown: " << describe(shown()) << "\nwanted: " << describe(GetParam().shown);
}

std::vector<std::string> byteByByte(const std::string& text) {
  std::vector<std::string> writes;
  for (char c : text) writes.emplace_back(1, c);
  return writes;
}

// 表 is 95 5C, ソ 83 5C, 順 8F 87, 位 88 CA, 示 8E A6.
INSTANTIATE_TEST_SUITE_P(
    Windows, StandInConsole,
    testing::Values(
        SplitCase{"SplitBetweenWrites",
                  {"A\x95", "\x5C" "B\x83", "\x5C\r\n"},
                  {L"A", L"\u8868B", L"\u30BD\r\n"}},
        SplitCase{"LeadByteAloneInAWrite", {"\x95", "\x5C"}, {L"\u8868"}},
        SplitCase{"EveryByteAWrite",
                  byteByByte("\x8F\x87\x88\xCA \x95\x5C\x8E\xA6\r\n"),
                  {L"\u9806", L"\u4F4D", L" ", L"\u8868", L"\u793A", L"\r", L"\n"}},
        SplitCase{"LoneLeadByteBeforeTheLineEnd", {"ab\x95\r\ncd\r\n"}, {std::wstring(L"ab") + kAnyCharacter + L"\r\ncd\r\n"}},
        SplitCase{"HeldLeadByteThenTheLineEnd", {"ab\x95", "\r\ncd\r\n"}, {L"ab", kAnyCharacter + std::wstring(L"\r\ncd\r\n")}},
        // Each byte of no character as one '?', keeping the columns: unused
        // bytes, a lead byte before a blank, a pair that code page 932
        // leaves unassigned (85 40) before 表.
        SplitCase{"BytesOfNoCharacter",
                  {"\x80\xA0\xFD\xFE\xFFx\x95 y\x85\x40\x95\x5C\r\n"},
                  {L"?????x? y??\u8868\r\n"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(lead[byte], (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) << "byte " << byte;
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
    EXPECT_EQ(support::programDirectory("C:\\\xB0\x5C\\korven.exe", support::PathStyle::kWindows, lead), c.home);
    EXPECT_EQ(support::programDirectory("C:\\\xB0\x5Ckorven.exe", support::PathStyle::kWindows, lead), c.bare);
    EXPECT_EQ(support::joinPath("C:\\\xB0\x5C", "KT.BIN", support::PathStyle::kWindows, lead), c.joined);
  }
}

TEST(WindowsStreams, ReadOnlyHandleIsAWriteError) {
  HANDLE null = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  EXPECT_EQ(writeAll(reinterpret_cast<FileHandle>(null), "x", 1), static_cast<int>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(isTerminal(reinterpret_cast<FileHandle>(null)));
  CloseHandle(null);
}

TEST(WindowsStreams, ErrorTextIsOneLine) {
  std::string text = errorText(ERROR_BROKEN_PIPE);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace os

#include "support/text_stream.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "os/os_testing.h"
#include "os/tooling.h"
#include "tests/case_name.h"
#include "tests/unit_support.h"

namespace support {
namespace {

// The bytes a stream in capture mode hands on, once it is gone.
template <typename Write>
std::string captured(Write write) {
  std::string out;
  {
    TextStream stream(os::captureForTesting(&out), false);
    write(stream);
    EXPECT_EQ(stream.flush(), 0);
  }
  return out;
}

struct PutCase {
  std::string text;
  std::string out;
};

class TextStreamPutTest : public testing::TestWithParam<PutCase> {};

TEST_P(TextStreamPutTest, TurnsEachLineFeedIntoCrLf) {
  const PutCase& c = GetParam();
  EXPECT_EQ(captured([&](TextStream& s) { s.put(c.text); }), c.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextStreamPutTest,
                         testing::Values(PutCase{"", ""}, PutCase{"abc", "abc"}, PutCase{"\n", "\r\n"},
                                         PutCase{"a\nb\n", "a\r\nb\r\n"}, PutCase{"\n\n\n", "\r\n\r\n\r\n"},
                                         PutCase{"\nx", "\r\nx"},
                                         // A CR passes as it is, also in front of an LF.
                                         PutCase{"a\rb", "a\rb"}, PutCase{"a\r\nb", "a\r\r\nb"},
                                         PutCase{"\r", "\r"},
                                         // Every other byte passes: NUL, Shift-JIS, 0x1A.
                                         PutCase{std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},
                                         PutCase{"\x95\x5C\x8E\xA6\n\x1A", "\x95\x5C\x8E\xA6\r\n\x1A"}),
                         unit::IndexedBy<&PutCase::text>());

TEST(TextStreamTest, SingleCharacters) {
  EXPECT_EQ(captured([](TextStream& s) { s.put('A').put('\n').put('\r').put('\0'); }),
            std::string("A\r\n\r\0", 5));
}

// Text turned into its DOS form by toDosText and handed on whole gives the
// bytes that put gives, also with other output around it, and for texts
// long enough to go out without a copy.
TEST(TextStreamTest, DosTextGivesTheBytesOfPut) {
  const std::string texts[] = {"",
                               "abc",
                               "\n",
                               "a\nb\n",
                               "\r\n",
                               std::string(40000, 'x') + "\n",
                               std::string(70000, '\n'),
                               std::string("\0\n\x95\x5C", 4)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes");
    std::string dos(2 * text.size(), '\0');
    dos.resize(static_cast<std::size_t>(toDosText(text, dos.data()) - dos.data()));
    for (bool before : {false, true}) {
      std::string expected = captured([&](TextStream& s) {
        if (before) s.put("before\n");
        s.put(text).put("after");
      });
      std::string actual = captured([&](TextStream& s) {
        if (before) s.put("before\n");
        s.putDosText(dos).put("after");
      });
      EXPECT_TRUE(actual == expected);
    }
  }
}

// Bytes go out as they are, LF and CR included, between texts whose LFs
// become CR LF; a large block goes out without a copy, in its place.
TEST(TextStreamTest, BytesPassUnchanged) {
  const std::string blocks[] = {"", "{\n}\n", std::string("\0\r\n\x81", 4), std::string(70000, '\n')};
  for (const std::string& bytes : blocks) {
    SCOPED_TRACE(testing::Message() << "block of " << bytes.size() << " bytes");
    std::string actual = captured([&](TextStream& s) { s.put("a\n").putBytes(bytes).put("b\n"); });
    EXPECT_TRUE(actual == "a\r\n" + bytes + "b\r\n");
  }
}

// ---------------------------------------------------------------------------
// On a terminal.

struct ScreenCase {
  const char* name;
  std::string text;
  std::string own;      // put on a terminal: each byte of no character as '?'
  std::string outside;  // toScreenText: control bytes too
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class TextStreamScreenTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(TextStreamScreenTest, OwnTextKeepsItsLineEnds) {
  const ScreenCase& c = GetParam();
  os::ShiftJisTerminalsForTesting shift_jis;
  std::string out;
  {
    TextStream stream(os::captureForTesting(&out), false, os::StreamKind::kTerminal);
    EXPECT_TRUE(stream.onTerminal());
    stream.put(c.text);
  }
  EXPECT_EQ(out, c.own);
}

TEST_P(TextStreamScreenTest, OutsideTextShowsNoControlByte) {
  const ScreenCase& c = GetParam();
  std::string screen(c.text.size(), '\0');
  screen.resize(static_cast<std::size_t>(toScreenText(c.text, screen.data()) - screen.data()));
  EXPECT_EQ(screen, c.outside);
  // Placed by a terminal's stream, the same; by any other's, as stored.
  for (bool on_terminal : {true, false}) {
    std::string placed(2 * c.text.size(), '\0');
    std::string ignored;
    TextStream stream(os::captureForTesting(&ignored), false,
                      on_terminal ? os::StreamKind::kTerminal : os::StreamKind::kFile);
    placed.resize(static_cast<std::size_t>(stream.placeOutsideText(c.text, placed.data()) - placed.data()));
    std::string dos(2 * c.text.size(), '\0');
    dos.resize(static_cast<std::size_t>(toDosText(c.text, dos.data()) - dos.data()));
    EXPECT_EQ(placed, on_terminal ? c.outside : dos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextStreamScreenTest,
    testing::Values(ScreenCase{"Empty", "", "", ""},
                    ScreenCase{"Ascii", "Hanako 42", "Hanako 42", "Hanako 42"},
                    // 表示 ソ, half-width katakana, an IBM extension: whole characters.
                    ScreenCase{"DoubleByte", "\x95\x5C\x8E\xA6 \x83\x5C\xB1\xDF\xFA\x40",
                               "\x95\x5C\x8E\xA6 \x83\x5C\xB1\xDF\xFA\x40",
                               "\x95\x5C\x8E\xA6 \x83\x5C\xB1\xDF\xFA\x40"},
                    ScreenCase{"LineEnds", "a\nb\r\n", "a\r\nb\r\r\n", "a?b??"},
                    ScreenCase{"Escape", "\x1B]0;t\x07\x1B[2J", "\x1B]0;t\x07\x1B[2J", "?]0;t??[2J"},
                    ScreenCase{"EveryControlByte", std::string("\x01\x08\x09\x0C\x1A\x1F\x7F"),
                               std::string("\x01\x08\x09\x0C\x1A\x1F\x7F"), "???????"},
                    // A lead byte at the end, before a control byte, before a byte that
                    // cannot be its second; the byte after it keeps its meaning.
                    ScreenCase{"LeadAtTheEnd", "ab\x82", "ab?", "ab?"},
                    ScreenCase{"LeadBeforeLineEnd", "\x82\n", "?\r\n", "??"},
                    ScreenCase{"LeadBeforeBlank", "\x95 x\xE0", "? x?", "? x?"},
                    // Bytes that begin no character; a lead byte takes a second byte
                    // of 40 to 7E and 80 to FC only.
                    ScreenCase{"UnusedBytes", "\x80\xA0\xFD\xFE\xFFz", "?????z", "?????z"},
                    ScreenCase{"SecondByteRange", "\x81\x3F\x81\x40\x81\x7F\x81\xFC\x81\xFD",
                               "?\x3F\x81\x40?\x7F\x81\xFC??", "?\x3F\x81\x40??\x81\xFC??"}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST(TextStreamTest, CaptureAppendsToWhatIsThere) {
  std::string out = "before|";
  {
    TextStream stream(os::captureForTesting(&out), false);
    stream.put("one\n").put("  2").put(" x");
  }
  EXPECT_EQ(out, "before|one\r\n  2 x");
}

// A file in a fresh temporary folder, removed at the end.
class TextStreamFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("text");
    ASSERT_NE(dir_, "");
    path_ = dir_ + "/file";
  }
  void TearDown() override { unit::removeTree(dir_); }

  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    EXPECT_TRUE(in.is_open());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  os::FileHandle openForWriting() const {
    os::FileHandle file;
    EXPECT_EQ(os::createForWriting(path_, &file), 0);
    return file;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(TextStreamFileTest, LongOutputArrivesWholeAndInOrder) {
  // Lines of varying length, far more than one buffer's worth, so line
  // ends fall on every position of a buffer boundary.
  std::string text;
  std::string expected;
  for (int i = 0; text.size() < 300000; ++i) {
    std::string line(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    text += line + "\n";
    expected += line + "\r\n";
  }
  os::FileHandle file = openForWriting();
  ASSERT_NE(file, os::kNoFile);
  {
    TextStream stream(file, false);
    stream.put(text.substr(0, 1000));
    stream.put(text.substr(1000));
    EXPECT_EQ(stream.flush(), 0);
  }
  EXPECT_EQ(os::closeWritten(file), 0);
  EXPECT_EQ(contents(), expected);
}

TEST_F(TextStreamFileTest, ALongTextWithoutLineEndsArrivesWhole) {
  std::string text(200000, 'z');
  os::FileHandle file = openForWriting();
  ASSERT_NE(file, os::kNoFile);
  {
    TextStream stream(file, false);
    stream.put(text).put("\n");
  }  // the stream hands on the rest when it goes
  EXPECT_EQ(os::closeWritten(file), 0);
  EXPECT_EQ(contents(), text + "\r\n");
}

#if defined(_WIN32)
// A pipe whose read end is only read when it holds bytes, for watching
// bytes arrive.
class Pipe {
 public:
  Pipe() {
    HANDLE read_end, write_end;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 1 << 20));
    read_end_ = read_end;
    write_end_ = write_end;
  }
  ~Pipe() {
    CloseHandle(read_end_);
    CloseHandle(write_end_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  os::FileHandle writeEnd() const { return reinterpret_cast<os::FileHandle>(write_end_); }

  // Everything in the pipe so far.
  std::string drain() const {
    std::string bytes;
    DWORD waiting = 0;
    while (PeekNamedPipe(read_end_, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
      std::string chunk(waiting, '\0');
      DWORD got = 0;
      if (!ReadFile(read_end_, chunk.data(), waiting, &got, nullptr)) break;
      bytes.append(chunk, 0, got);
    }
    return bytes;
  }

 private:
  HANDLE read_end_;
  HANDLE write_end_;
};
#else
// A pipe whose read end never blocks, for watching bytes arrive.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    read_end_ = ends[0];
    write_end_ = ends[1];
    fcntl(read_end_, F_SETFL, fcntl(read_end_, F_GETFL) | O_NONBLOCK);
  }
  ~Pipe() {
    close(read_end_);
    close(write_end_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int writeEnd() const { return write_end_; }

  // Makes writes fail with EAGAIN until the pipe is drained.
  void fill() const {
    fcntl(write_end_, F_SETFL, fcntl(write_end_, F_GETFL) | O_NONBLOCK);
    const std::string chunk(4096, 'f');
    while (write(write_end_, chunk.data(), chunk.size()) > 0) {
    }
    EXPECT_EQ(errno, EAGAIN);
  }

  // Everything in the pipe so far.
  std::string drain() const {
    std::string bytes;
    char chunk[256];
    ssize_t got;
    while ((got = read(read_end_, chunk, sizeof chunk)) > 0)
      bytes.append(chunk, static_cast<std::size_t>(got));
    return bytes;
  }

 private:
  int read_end_;
  int write_end_;
};
#endif

TEST(TextStreamPipeTest, ImmediateStreamWritesEveryCallAtOnce) {
  Pipe pipe;
  TextStream stream(pipe.writeEnd(), true);
  stream.put("1/3\n");
  EXPECT_EQ(pipe.drain(), "1/3\r\n");
  stream.put('\r');
  EXPECT_EQ(pipe.drain(), "\r");
  EXPECT_EQ(stream.flush(), 0);
  EXPECT_EQ(pipe.drain(), "");
}

TEST(TextStreamPipeTest, BufferedStreamHoldsBytesUntilFlush) {
  Pipe pipe;
  TextStream stream(pipe.writeEnd(), false);
  stream.put("a\n").put(" 5").put("b ");
  EXPECT_EQ(pipe.drain(), "");
  EXPECT_EQ(stream.flush(), 0);
  EXPECT_EQ(pipe.drain(), "a\r\n 5b ");
}

TEST(TextStreamPipeTest, DosTextOnAnImmediateStreamGoesAtOnce) {
  Pipe pipe;
  TextStream stream(pipe.writeEnd(), true);
  stream.putDosText("1\r\n");
  EXPECT_EQ(pipe.drain(), "1\r\n");
}

// A terminal's character set for the seam while it lives (POSIX), as the
// locale would name it.
class TerminalCharset {
 public:
  explicit TerminalCharset(const char* name) {
#if !defined(_WIN32)
    os::setTerminalCharsetForTesting(name);
#else
    (void)name;
#endif
  }
  ~TerminalCharset() {
#if !defined(_WIN32)
    os::setTerminalCharsetForTesting(nullptr);
#endif
  }
  TerminalCharset(const TerminalCharset&) = delete;
  TerminalCharset& operator=(const TerminalCharset&) = delete;
};

#if !defined(_WIN32)
// A text of many lines, each a few ASCII bytes and characters, and what
// each kind of terminal gets of it: characters fall on every place of the
// blocks a terminal is written in.
struct ShownText {
  std::string text;  // code page 932
  std::string utf8;  // a terminal in UTF-8
  std::string euc;   // a terminal in EUC-JP
};

ShownText manyLines() {
  const struct {
    const char* bytes;
    const char* utf8;
    const char* euc;
  } pieces[] = {
      {"\x95\x5C", "表", "\xC9\xBD"},  // 表
      {"\x85\x40", "??", "??"},        // an unassigned pair
      {"\x87\x40", "①", "??"},         // ①, which EUC-JP lacks
      {"\xB1", "ｱ", "\x8E\xB1"},       // half-width ｱ
      {"\n", "\r\n", "\r\n"},
  };
  ShownText shown;
  for (int i = 0; shown.text.size() < 30000; ++i) {
    std::string ascii(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26));
    shown.text += ascii;
    shown.utf8 += ascii;
    shown.euc += ascii;
    const auto& piece = pieces[static_cast<std::size_t>(i) % std::size(pieces)];
    shown.text += piece.bytes;
    shown.utf8 += piece.utf8;
    shown.euc += piece.euc;
  }
  return shown;
}

// A terminal is written in its character set, in writes that each hold
// whole characters; a Shift-JIS one gets code page 932 as it is.
TEST(TextStreamTerminalTest, WritesInTheTerminalsCharacterSet) {
  const ShownText shown = manyLines();
  std::string sjis;
  for (char c : shown.text) {
    if (c == '\n') sjis += '\r';
    sjis += c;
  }
  const struct {
    const char* charset;
    const std::string& expected;
  } cases[] = {
      {"UTF-8", shown.utf8},
      {"EUC-JP", shown.euc},
      {"SHIFT_JIS", sjis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    TerminalCharset charset(c.charset);
    for (bool immediate : {false, true}) {
      Pipe pipe;
      std::string received;
      {
        TextStream stream(pipe.writeEnd(), immediate, os::StreamKind::kTerminal);
        // In calls of a line or more each.
        for (std::size_t at = 0; at < shown.text.size();) {
          std::size_t line = shown.text.find('\n', at + (at % 5) * 10);
          std::size_t end = line == std::string::npos ? shown.text.size() : line + 1;
          stream.put(std::string_view(shown.text).substr(at, end - at));
          at = end;
          received += pipe.drain();
        }
        EXPECT_EQ(stream.flush(), 0);
      }
      received += pipe.drain();
      EXPECT_TRUE(received == c.expected) << received.size() << " bytes of " << c.expected.size();
    }
  }
}
#endif  // a terminal's character set is the locale's on POSIX

#if defined(_WIN32)
// A console that the test stands in for (under wine there is none): what
// a stream of kind kConsole shows on it, write by write.
class TextStreamConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    pieces().clear();
    os::setConsoleForTesting(&record);
  }
  void TearDown() override { os::setConsoleForTesting(nullptr); }

  static std::vector<std::u16string>& pieces() {
    static std::vector<std::u16string> written;
    return written;
  }
  // Each write to the console stood in for; a write to any other handle
  // fails, as the system's would to a handle that is no console.
  static int record(os::FileHandle console, const char16_t* units, std::uint32_t length, std::uint32_t* put) {
    if (console != kConsole) return ERROR_INVALID_HANDLE;
    pieces().emplace_back(units, length);
    *put = length;
    return 0;
  }
  static std::u16string shown() {
    std::u16string all;
    for (const std::u16string& piece : pieces()) all += piece;
    return all;
  }

  static constexpr os::FileHandle kConsole = 0x4000;  // no handle of the system's
};

// Code page 932 as its characters, whatever the console's code page; each
// byte that forms no character as '?', which leaves the line end after it
// alone, and each byte of an unassigned pair (85 40) too.
TEST_F(TextStreamConsoleTest, ShowsTheCharacters) {
  {
    TextStream stream(kConsole, false, os::StreamKind::kConsole);
    stream.put("\x8F\x87\x88\xCA \x95\x5C\x8E\xA6\n");  // 順位 表示
    stream.put("ab\x95\ncd\n");
    stream.put("\x80\xA0\xFD\xFE\xFFx\x95 y\x85\x40\x95\x5C\n");
    const std::string_view handle = "\x1B]0;t\x07";
    char placed[16];
    stream.putDosText(
        std::string_view(placed, static_cast<std::size_t>(stream.placeOutsideText(handle, placed) - placed)));
  }
  EXPECT_TRUE(shown() == u"順位 表示\r\nab?\r\ncd\r\n?????x? y??表\r\n?]0;t?");
}

// Far more than one write's worth: whole characters in each write, the
// same as the text shown at once.
TEST_F(TextStreamConsoleTest, LongTextArrivesWhole) {
  std::string text;
  std::u16string expected;
  for (int i = 0; text.size() < 100000; ++i) {
    std::string ascii(static_cast<std::size_t>(i % 7), 'x');
    text += ascii + "\x95\x5C" + (i % 3 == 0 ? "\x85\x40" : "") + "\n";
    expected += std::u16string(ascii.begin(), ascii.end()) + u"表" + (i % 3 == 0 ? u"??" : u"") + u"\r\n";
  }
  for (bool immediate : {false, true}) {
    pieces().clear();
    {
      TextStream stream(kConsole, immediate, os::StreamKind::kConsole);
      stream.put(text);
    }
    EXPECT_GT(pieces().size(), 2u);
    EXPECT_TRUE(shown() == expected) << shown().size() << " units of " << expected.size();
  }
}

// UTF-8 bytes (a JSON document) show as their characters, a pair of
// surrogates never cut between two writes.
TEST_F(TextStreamConsoleTest, Utf8BytesShowAsTheirCharacters) {
  std::string document;
  std::u16string expected;
  for (int i = 0; document.size() < 20000; ++i) {
    std::string pad(static_cast<std::size_t>(i % 5), ' ');
    document += pad + "\"\xE8\xA1\xA8\xF0\x9F\x98\x80\"\n";  // "表😀"
    expected += std::u16string(pad.begin(), pad.end()) + u"\"表\U0001F600\"\n";
  }
  {
    TextStream stream(kConsole, false, os::StreamKind::kConsole);
    stream.put("a\n").putBytes(document).put("b\n");
  }
  EXPECT_TRUE(shown() == u"a\r\n" + expected + u"b\r\n");
  for (const std::u16string& piece : pieces()) {
    EXPECT_FALSE(piece.back() >= 0xD800 && piece.back() < 0xDC00) << "a pair cut after its first half";
  }
}

// A console write that fails is the stream's error from then on.
TEST(TextStreamConsoleErrorTest, FailedWriteIsKept) {
  HANDLE null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  {
    TextStream stream(reinterpret_cast<os::FileHandle>(null), false, os::StreamKind::kConsole);
    stream.put("x\n");
    int error = stream.flush();
    EXPECT_NE(error, 0);
    stream.putBytes("{}\n").put("y");
    EXPECT_EQ(stream.flush(), error);
  }
  {
    TextStream stream(reinterpret_cast<os::FileHandle>(null), false, os::StreamKind::kConsole);
    stream.putBytes("{}\n");  // unbuffered: flush writes nothing more
    EXPECT_NE(stream.flush(), 0);
  }
  CloseHandle(null);
}
#endif  // a console is Windows'

struct ErrorCase {
  const char* name;
  os::FileHandle (*open_target)();
  int error;
};

#if defined(_WIN32)
os::FileHandle openReadOnly() {
  return reinterpret_cast<os::FileHandle>(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                      nullptr, OPEN_EXISTING, 0, nullptr));
}
void closeTarget(os::FileHandle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }
constexpr int kNoFileError = ERROR_INVALID_HANDLE;
#else
os::FileHandle openFull() { return open("/dev/full", O_WRONLY); }
os::FileHandle openReadOnly() { return open("/dev/null", O_RDONLY); }
void closeTarget(os::FileHandle file) { close(file); }
constexpr int kNoFileError = EBADF;
#endif

class TextStreamErrorTest : public testing::TestWithParam<ErrorCase> {};

// The streams whose writes can fail here, each written its own way: a
// file, and on POSIX terminals of each kind of character set.
const struct WrittenKind {
  os::StreamKind kind;
  const char* charset;
} kWrittenKinds[] = {
    {os::StreamKind::kFile, nullptr},
#if !defined(_WIN32)
    {os::StreamKind::kTerminal, "SHIFT_JIS"},
    {os::StreamKind::kTerminal, "UTF-8"},
    {os::StreamKind::kTerminal, "EUC-JP"},
#endif
};

TEST_P(TextStreamErrorTest, FirstErrorIsKeptAndReturned) {
  const ErrorCase& c = GetParam();
  for (const WrittenKind& kind : kWrittenKinds) {
    for (bool immediate : {false, true}) {
      SCOPED_TRACE(testing::Message() << (immediate ? "immediate" : "buffered") << ", "
                                      << (kind.charset != nullptr ? kind.charset : "file"));
      TerminalCharset charset(kind.charset);
      os::FileHandle file = c.open_target();
      ASSERT_NE(file, os::kNoFile);
      {
        TextStream stream(file, immediate, kind.kind);
        stream.put("rank 1\n");
        // What is buffered goes out; the first error is returned.
        EXPECT_EQ(stream.flush(), c.error);
        // Later output does not clear it.
        stream.put("rank 2\n").put(" 3");
        EXPECT_EQ(stream.flush(), c.error);
        EXPECT_EQ(stream.flush(), c.error);
      }
      closeTarget(file);
    }
  }
}

#if defined(_WIN32)
// Windows has no device that is always full.
INSTANTIATE_TEST_SUITE_P(Cases, TextStreamErrorTest,
                         testing::Values(ErrorCase{"ReadOnly", openReadOnly, ERROR_ACCESS_DENIED}),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                           return std::string(info.param.name);
                         });
#else
INSTANTIATE_TEST_SUITE_P(Cases, TextStreamErrorTest,
                         testing::Values(ErrorCase{"DeviceFull", openFull, ENOSPC},
                                         ErrorCase{"ReadOnly", openReadOnly, EBADF}),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                           return std::string(info.param.name);
                         });
#endif

#if !defined(_WIN32)
// A non-blocking standard output that cannot take more for a while is
// waited for, not given up on: every byte arrives, and no error is kept.
TEST(TextStreamPipeTest, FullNonBlockingPipeIsWaitedFor) {
  Pipe pipe;
  pipe.fill();
  const std::string text(100000, 'x');
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (received.size() < 65536 || received.compare(received.size() - 7, 7, "after\r\n") != 0) {
      received += pipe.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  {
    TextStream stream(pipe.writeEnd(), true);
    stream.put(text).put("after\n");
    EXPECT_EQ(stream.flush(), 0);
  }
  reader.join();
  std::size_t filled = received.find('x');
  ASSERT_NE(filled, std::string::npos);
  EXPECT_EQ(received.substr(0, filled), std::string(filled, 'f'));
  EXPECT_EQ(received.substr(filled), text + "after\r\n");
}
#endif  // a pipe filled without blocking is POSIX's O_NONBLOCK

TEST(TextStreamTest, WritingWithoutAFileIsAnError) {
  TextStream stream(os::kNoFile, false);
  stream.put("x");
  EXPECT_EQ(stream.flush(), kNoFileError);
}

}  // namespace
}  // namespace support

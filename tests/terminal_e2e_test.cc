// korven on a terminal: the texts shown in the terminal's own character
// set (the locale's on POSIX), handles and user IDs without the control
// bytes that would drive the terminal, and every other kind of output
// untouched: a file, a pipe and the null device get the bytes a bulletin
// is made of.
#include <gtest/gtest.h>

#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;
using harness::Result;

const std::vector<std::string> kTotals = {"w", "-t"};

// A stored handle and what each kind of terminal shows of it.
struct Handle {
  const char* stored;  // the bytes in ID.DAT
  const char* sjis;    // what a Shift-JIS terminal gets: bytes of code page 932
  const char* utf8;    // what a UTF-8 terminal shows
  const char* euc;     // what an EUC-JP terminal shows, written in UTF-8
};

// The characters that Shift-JIS as the C library has it maps otherwise than
// code page 932 does, the extensions of code page 932, half-width katakana;
// then handles that would drive a terminal, and bytes that form no
// character. Each control byte and each byte of no character shows as one
// '?'; a character that EUC-JP lacks as one '?' for each of its bytes.
const Handle kHandles[] = {
    // 表ソ\~～－￠￡￢
    {"\x95\x5C\x83\x5C\x5C\x7E\x81\x60\x81\x7C\x81\x91\x81\x92\x81\xCA",
     "\x95\x5C\x83\x5C\x5C\x7E\x81\x60\x81\x7C\x81\x91\x81\x92\x81\xCA", "表ソ\\~～－￠￡￢",
     "表ソ\\~～????????"},
    // ①ⅰ｡ﾟok
    {"\x87\x40\xFA\x40\xA1\xDFok", "\x87\x40\xFA\x40\xA1\xDFok", "①ⅰ｡ﾟok", "????｡ﾟok"},
    // The window's title.
    {"\x1B]0;pwned\x07", "?]0;pwned?", "?]0;pwned?", "?]0;pwned?"},
    // The screen cleared, the colour set to red.
    {"\x1B[2J\x1B[31mred", "?[2J?[31mred", "?[2J?[31mred", "?[2J?[31mred"},
    // An LF, which breaks the row in a file; a lead byte at the end.
    {"a\nb\x82", "a?b?", "a?b?", "a?b?"},
    // A lead byte before a control byte; DEL, TAB and a carriage return.
    {"\x82\x1B\x7F\t\rz", "?????z", "?????z", "?????z"},
    // Unused bytes, and a pair of bytes that is no character.
    {"\x80\xA0\xFD\x85\x40", "???\x85\x40", "?????", "?????"},
};

// The ID settings of KT.BIN, which are shown by the rule of handles:
// record 0's ID would set the window's title, the prefix of the other IDs
// would clear the screen.
struct IdSettings {
  std::string record0;
  std::string prefix;
};
const IdSettings kStoredIds{"\x1B]0;ID\x07", "\x1B[2J"};
const IdSettings kShownIds{"?]0;ID?", "?[2J"};

// Record 0 (the sysop) ranks first with 100 message writes in all; record
// i has a handle of kHandles and 100 - i.
board::Board terminalBoard() {
  board::Board b;
  b.system.record0_id = kStoredIds.record0;
  b.system.id_prefix = kStoredIds.prefix;
  b.users.emplace_back();
  b.users.back().handle = "sysop";
  b.users.back().total.counters[0] = 100;
  for (std::size_t i = 0; i < std::size(kHandles); ++i) {
    board::User u;
    u.handle = kHandles[i].stored;
    u.total.counters[0] = 99 - static_cast<std::int32_t>(i);
    b.users.push_back(u);
  }
  return b;
}

// The report of terminalBoard for "w -t" with each handle as shown(handle)
// and the user IDs made of ids.
template <typename Shown>
std::string reportShowing(Shown shown, const IdSettings& ids) {
  std::vector<std::string> rows = {harness::row(1, "100", ids.record0, "sysop")};
  int total = 100;
  for (std::size_t i = 0; i < std::size(kHandles); ++i) {
    int value = 99 - static_cast<int>(i);
    char number[32];
    std::snprintf(number, sizeof number, "%04zu", i + 1);
    rows.push_back(harness::row(static_cast<int>(i) + 2, std::to_string(value), ids.prefix + number,
                                shown(kHandles[i])));
    total += value;
  }
  return harness::reportUtf8(rows, std::to_string(total));
}

std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// UTF-8 text in EUC-JP, by the C library; "" when it cannot convert.
std::string eucJp(const std::string& utf8) { return harness::fromUtf8("EUC-JP", utf8); }

// The character sets of the terminals.
enum class Charset { kUtf8, kShiftJis, kEucJp };

// A text of the tool's own, given in UTF-8 with LF line ends, as a
// terminal of charset gets it.
std::string onTerminal(const std::string& utf8, Charset charset) {
  switch (charset) {
    case Charset::kUtf8: return withCrLf(utf8);
    case Charset::kShiftJis: return harness::sjis(utf8);
    case Charset::kEucJp: return withCrLf(eucJp(utf8));
  }
  return "";
}

// The report in Shift-JIS with each handle's bytes as bytes(handle) and
// the user IDs made of ids: the own texts converted, the handles' bytes
// put in as they are.
template <typename Bytes>
std::string reportWithBytes(Bytes bytes, const IdSettings& ids) {
  std::string out = harness::sjis(
      reportShowing([](const Handle& h) { return "<" + std::to_string(&h - kHandles) + ">"; }, ids));
  for (const Handle& h : kHandles) {
    std::string mark = "<" + std::to_string(&h - kHandles) + ">";
    out.replace(out.find(mark), mark.size(), bytes(h));
  }
  return out;
}

// The report as a terminal of charset gets it.
std::string reportOnTerminal(Charset charset) {
  switch (charset) {
    case Charset::kUtf8:
      return withCrLf(reportShowing([](const Handle& h) { return std::string(h.utf8); }, kShownIds));
    case Charset::kEucJp:
      return withCrLf(eucJp(reportShowing([](const Handle& h) { return std::string(h.euc); }, kShownIds)));
    case Charset::kShiftJis:
      return reportWithBytes([](const Handle& h) { return std::string(h.sjis); }, kShownIds);
  }
  return "";
}

// The report as a file gets it: every handle and user ID as stored, each
// LF as CR LF.
std::string reportAsStored() {
  return reportWithBytes([](const Handle& h) { return withCrLf(h.stored); }, kStoredIds);
}

// What --all -t writes of terminalBoard, given how the w report and the
// tool's own texts (UTF-8, LF line ends) come out: only w ranks anyone.
template <typename Own>
std::string allReports(const std::string& w_report, Own own) {
  std::string out;
  for (const char* category = expected::kCategories; *category != '\0'; ++category) {
    out += own("\n" + expected::titleUtf8(*category, 't') + "\n");
    bool durations = *category == 't' || *category == 'c';
    out += *category == 'w' ? w_report : own(harness::reportUtf8({}, durations ? "00:00:00" : "0"));
  }
  return out;
}

// Whether the system has the locale that the environment entry names.
bool hasLocale(const std::string& entry) {
  std::string name = entry.substr(entry.find('=') + 1);
  locale_t named = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (named == static_cast<locale_t>(0)) return false;
  freelocale(named);
  return true;
}

// ---------------------------------------------------------------------------
// The bytes a terminal gets, for each kind of locale: the report, the usage
// text on the error stream and the system-file error. A terminal in the C
// locale, or in one the system lacks, is taken for UTF-8, as terminals are.

struct LocaleCase {
  const char* name;
  std::vector<std::string> env;
  Charset charset;
  bool installed;  // the locales of env must exist (else the case skips)
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class TerminalBytes : public ::testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    KORVEN_SKIP_ON_WINDOWS("the locale and a pseudo-terminal are POSIX's; the console has cases of its own");
    for (const std::string& e : GetParam().env) {
      if (GetParam().installed && !hasLocale(e))
        GTEST_SKIP() << "no locale " << e << " here (localedef makes it)";
    }
  }
  harness::Run run(std::vector<std::string> args) const {
    harness::Run r;
    r.args = std::move(args);
    r.env = GetParam().env;
    return r;
  }
};

TEST_P(TerminalBytes, Report) {
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  harness::Run r = run(kTotals);
  r.streams.out_on_terminal = true;
  Result result = dir.run(r);
  EXPECT_EQ(result.out, reportOnTerminal(GetParam().charset));
  EXPECT_EQ(result.err, harness::progress(8));  // a file: its bytes
  EXPECT_EQ(result.status, 0);
}

// --all shows each report as the category's own run does, titles in the
// terminal's character set.
TEST_P(TerminalBytes, AllCategories) {
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  harness::Run r = run({"--all", "-t"});
  r.streams.out_on_terminal = true;
  Result result = dir.run(r);
  Charset charset = GetParam().charset;
  EXPECT_EQ(result.out, allReports(reportOnTerminal(charset),
                                   [charset](const std::string& utf8) { return onTerminal(utf8, charset); }));
  EXPECT_EQ(result.err, harness::progress(8));
  EXPECT_EQ(result.status, 0);
}

TEST_P(TerminalBytes, UsageText) {
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  harness::Run r = run({"x"});
  r.streams.err_on_terminal = true;
  Result result = dir.run(r);
  EXPECT_EQ(result.err, onTerminal(harness::usageUtf8(), GetParam().charset));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 255);
}

TEST_P(TerminalBytes, SystemFileError) {
  BoardDir dir;
  harness::Run r = run(kTotals);
  r.streams.out_on_terminal = true;
  r.streams.err_on_terminal = true;
  Result result = dir.run(r);
  EXPECT_EQ(result.out, onTerminal("KT.BIN がオープンできません", GetParam().charset));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 255);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TerminalBytes,
    ::testing::Values(
        LocaleCase{"CUtf8", {"LANG=C.UTF-8"}, Charset::kUtf8, true},
        LocaleCase{"JapaneseUtf8", {"LANG=ja_JP.UTF-8"}, Charset::kUtf8, true},
        LocaleCase{"C", {"LC_ALL=C"}, Charset::kUtf8, true},
        LocaleCase{"NoLocaleSet", {}, Charset::kUtf8, true},
        LocaleCase{"LocaleTheSystemLacks", {"LANG=xx_YY.ISO-8859-99"}, Charset::kUtf8, false},
        LocaleCase{"ShiftJis", {"LANG=ja_JP.SJIS"}, Charset::kShiftJis, true},
        LocaleCase{"EucJp", {"LANG=ja_JP.EUC-JP"}, Charset::kEucJp, true},
        // Character types decide, whatever the rest of the locale.
        LocaleCase{"CharacterTypesEucJp", {"LANG=C.UTF-8", "LC_CTYPE=ja_JP.EUC-JP"}, Charset::kEucJp, true},
        LocaleCase{"AllShiftJis", {"LC_CTYPE=C.UTF-8", "LC_ALL=ja_JP.SJIS"}, Charset::kShiftJis, true}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Anything but a terminal gets the bytes of today, handles as stored (escape
// sequences and all), whatever the locale: a file, a pipe, the null device;
// also while the error stream is a terminal.

// The bytes that the writes to standard output in an strace log carry
// (strace -xx: every byte as \xHH).
std::string writtenToStandardOutput(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  std::string bytes;
  while (std::getline(in, line)) {
    if (line.rfind("write(1, \"", 0) != 0) continue;
    for (std::size_t at = 10; at + 3 < line.size() && line.compare(at, 2, "\\x") == 0; at += 4) {
      bytes += static_cast<char>(std::stoi(line.substr(at + 2, 2), nullptr, 16));
    }
  }
  return bytes;
}

TEST(NotATerminal, GetsTheStoredBytes) {
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  const std::string stored = reportAsStored();
  ASSERT_NE(stored.find("\x1B]0;pwned\x07"), std::string::npos);
  ASSERT_NE(stored.find("\x1B]0;ID\x07"), std::string::npos);
  ASSERT_NE(stored.find("\x1B[2J0001"), std::string::npos);
  const std::string all_stored =
      allReports(stored, [](const std::string& utf8) { return harness::sjis(utf8); });
  for (const char* locale : {"LANG=C.UTF-8", "LANG=ja_JP.EUC-JP"}) {
    SCOPED_TRACE(locale);
    harness::Run r;
    r.args = kTotals;
    r.env = {locale};

    Result to_file = dir.run(r);
    EXPECT_TRUE(to_file.out == stored) << to_file.out;
    EXPECT_EQ(to_file.err, harness::progress(8));
    EXPECT_EQ(to_file.status, 0);

    harness::Run piped = r;
    piped.streams.out_to_pipe = true;
    Result to_pipe = dir.run(piped);
    EXPECT_TRUE(to_pipe.out == stored) << to_pipe.out;
    EXPECT_EQ(to_pipe.status, 0);

    harness::Run all = r;
    all.args = {"--all", "-t"};
    Result all_to_file = dir.run(all);
    EXPECT_TRUE(all_to_file.out == all_stored) << all_to_file.out;
    EXPECT_EQ(all_to_file.status, 0);

    // korven t -m >file on a terminal: the progress shown, the file's bytes.
    harness::Run shown = r;
    shown.streams.err_on_terminal = true;
    Result progress_shown = dir.run(shown);
    EXPECT_TRUE(progress_shown.out == stored) << progress_shown.out;
    // Under wine the terminal is a console, which wine draws with cursor
    // sequences of its own around each write.
    if (!harness::target().windows) {
      EXPECT_EQ(progress_shown.err, harness::progress(8));
    }
    EXPECT_EQ(progress_shown.status, 0);
  }
}

TEST(NotATerminal, NullDeviceGetsTheStoredBytes) {
  KORVEN_SKIP_ON_WINDOWS("strace follows a POSIX program");
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  const std::string log = dir.root() + "/writes";
  harness::Run r;
  r.args = kTotals;
  r.env = {"LANG=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0"};  // the leak checker cannot work under strace
  r.streams.stdout_path = "/dev/null";
  r.wrapper = {"/usr/bin/strace", "-qq", "-xx",         "-s", "1000000", "-e",
               "trace=write",     "-e",  "signal=none", "-o", log};
  Result result = dir.run(r);
  std::ifstream in(log);
  if (!in) GTEST_SKIP() << "strace cannot trace here";
  std::string written = writtenToStandardOutput(log);
  EXPECT_TRUE(written == reportAsStored()) << written;
  EXPECT_EQ(result.err, harness::progress(8));
  EXPECT_EQ(result.status, 0);
}

// ---------------------------------------------------------------------------
// Shown on a screen: korven in a tmux pane in the C.UTF-8 locale shows the
// report in Japanese, each line once and at its start, and the handles and
// user IDs that would set the pane's title, clear it or colour it leave it
// as it was.

TEST(TerminalScreen, ShowsTheReportAndLeavesThePaneAsItWas) {
  if (!harness::TmuxPane::available()) GTEST_SKIP() << "tmux is missing (Debian package tmux)";
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  harness::Run r;
  r.args = kTotals;
  r.env = {"LANG=C.UTF-8"};
  // The pane's title is set first; a line stands above korven's.
  harness::TmuxPane pane("printf '\\033]2;before\\033\\\\'; echo before; " + harness::shellCommand(dir, r));
  ASSERT_TRUE(pane.started());
  // With attributes: a line in colour carries its escape sequences.
  std::vector<std::string> screen = pane.waitForLines(true);

  std::vector<std::string> want = {"before", "#0008"};
  // The report's first line end closes the progress line.
  std::vector<std::string> report =
      harness::screenLines(reportShowing([](const Handle& h) { return std::string(h.utf8); }, kShownIds));
  want.insert(want.end(), report.begin() + 1, report.end());
  want.insert(want.end(), {"", "status=0"});
  std::size_t first = 0;
  while (first < screen.size() && screen[first] != "before") ++first;
  ASSERT_LT(first, screen.size()) << "the line before korven is gone";
  std::vector<std::string> shown(screen.begin() + static_cast<std::ptrdiff_t>(first), screen.end());
  while (!shown.empty() && shown.back().empty()) shown.pop_back();
  EXPECT_EQ(shown, want);
  EXPECT_EQ(pane.title(), "before");
}

// ---------------------------------------------------------------------------
// A terminal shared by both streams: the JSON document and the board check
// begin on a line of their own, after the progress indicator's; files and
// pipes get the bytes they always got.

struct SharedCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

class ProgressLine : public ::testing::TestWithParam<SharedCase> {};

TEST_P(ProgressLine, IsEndedOnATerminalOnly) {
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  harness::Run run;
  run.args = GetParam().args;
  run.env = {"LANG=C.UTF-8"};
  run.fake_time = fixtures::kPinnedTime;  // the same moment in both documents
  Result file = dir.run(run);
  EXPECT_EQ(file.err, harness::progress(8));
  run.streams.err_on_terminal = true;
  Result shown = dir.run(run);
  EXPECT_TRUE(shown.out == file.out) << shown.out;
  EXPECT_EQ(shown.status, file.status);
  // Under wine the terminal is a console, drawn with cursor sequences of
  // its own around each write.
  if (!harness::target().windows) {
    EXPECT_EQ(shown.err, harness::progress(8) + "\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, ProgressLine,
                         ::testing::Values(SharedCase{"Json", {"--json", "w", "-t"}},
                                           SharedCase{"JsonAll", {"--json", "--all"}},
                                           SharedCase{"Check", {"--check"}},
                                           SharedCase{"CheckJson", {"--check", "--json"}}),
                         [](const ::testing::TestParamInfo<SharedCase>& info) { return info.param.name; });

// The text report begins with a line end of its own: its progress line
// stays as it was.
TEST(TextReportProgressLine, IsAsBefore) {
  KORVEN_SKIP_ON_WINDOWS("the console draws cursor sequences of its own");
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  harness::Run run;
  run.args = kTotals;
  run.streams.err_on_terminal = true;
  EXPECT_EQ(dir.run(run).err, harness::progress(8));
}

// On a screen: the document's first line and the check's title are not
// on the progress line. Each case has a tmux server of its own, so one
// process starts one pane.
void expectOnALineOfItsOwn(const std::vector<std::string>& args, const std::vector<std::string>& after) {
  if (!harness::TmuxPane::available()) GTEST_SKIP() << "tmux is missing (Debian package tmux)";
  KORVEN_SKIP_ON_WINDOWS("the console's own drawing is the Windows cases' concern");
  BoardDir dir;
  dir.writeBoard(terminalBoard());
  harness::Run r;
  r.args = args;
  r.env = {"LANG=C.UTF-8"};
  harness::TmuxPane pane("echo before; " + harness::shellCommand(dir, r));
  ASSERT_TRUE(pane.started());
  std::vector<std::string> screen = pane.waitForLines();
  std::vector<std::string> want = {"before", "#0008"};
  want.insert(want.end(), after.begin(), after.end());
  std::size_t first = 0;
  while (first < screen.size() && screen[first] != "before") ++first;
  ASSERT_LE(first + want.size(), screen.size());
  EXPECT_EQ(std::vector<std::string>(screen.begin() + static_cast<std::ptrdiff_t>(first),
                                     screen.begin() + static_cast<std::ptrdiff_t>(first + want.size())),
            want);
}

TEST(SharedScreen, JsonDocumentBeginsOnALineOfItsOwn) { expectOnALineOfItsOwn({"--json", "w", "-t"}, {"{"}); }

TEST(SharedScreen, BoardCheckBeginsOnALineOfItsOwn) {
  expectOnALineOfItsOwn({"--check"}, {"", "  【ボードの点検】"});
}

// A bad option is shown as a text from outside the tool: its control bytes
// cannot drive the terminal.
TEST(BadOptionOnATerminal, ShowsControlBytesAsQuestionMarks) {
  KORVEN_SKIP_ON_WINDOWS("the console draws cursor sequences of its own");
  BoardDir dir;
  harness::Run run;
  run.args = {"--\x1B]0;pwned\x07"};
  run.env = {"LANG=C.UTF-8"};
  run.streams.err_on_terminal = true;
  Result r = dir.run(run);
  EXPECT_EQ(r.err, withCrLf("korven: unknown option '--?]0;pwned?'\n" + harness::usageUtf8() +
                            expected::optionsUtf8()));
  EXPECT_EQ(r.status, 255);
}

}  // namespace

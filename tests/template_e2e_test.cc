// --template: the shipped bulletin against the built-in report on every
// command line, handles of every kind included; the encodings of a
// template (Shift-JIS with CR LF and second bytes that look like braces,
// UTF-8), the escapes of HTML and of control bytes; every error of a
// template, with its line, status 255 and nothing on standard output; and
// --print-template.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/case_name.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;
using harness::expectResult;

constexpr char kCategories[] = "wludrsatc";
constexpr char kPeriods[] = "mlat";

// UTF-8 text in Shift-JIS, its line ends as they are.
std::string jis(const std::string& utf8) { return harness::fromUtf8("CP932", utf8); }

// Handles a board may hold: Japanese, second bytes that are '{', '}', '\'
// and '|' (＋ ± 表 ｜), control bytes and an LF, ESC, DEL, bytes that form
// no character (a lone lead byte at the end, 80, A0, FD), markup.
std::vector<std::string> hostileHandles() {
  return {
      harness::sjis("山田太郎"),
      jis("＋±表｜"),
      "<script>x</script>",
      "\"><img src=x>",
      "a&b'c",
      std::string("line\nfeed"),
      std::string("\x1b[2J\x07"
                  "bell"),
      std::string("del\x7f"),
      std::string("lone\x82"),
      std::string("\x80\xa0\xfd"
                  "x"),
      std::string("\x81\x7b{{rank}}\x81\x7d"),
      harness::sjis("ｶﾀｶﾅ"),
  };
}

// Users of every sign, zeros and ties in each counter, stamped this month
// and last, with the handles above among plain ones.
board::Board hostileBoard(int users = 36) {
  board::Board b;
  std::vector<std::string> handles = hostileHandles();
  for (int i = 0; i < users; ++i) {
    board::User u;
    u.handle = i < static_cast<int>(handles.size()) ? handles[static_cast<std::size_t>(i)]
                                                    : "user" + std::to_string(i);
    u.masked = i % 3 != 1;
    u.counters_stamp = board::monthStamp(fixtures::kPinnedNow, i % 4 == 3 ? 1 : 0, 3 + i % 10);
    for (int c = 0; c < userfile::kCounterCount; ++c) {
      auto at = static_cast<std::size_t>(c);
      std::int32_t mix = (i * 37 + c * 11) % 23;
      u.this_month.counters[at] = mix % 4 == 0 ? 0 : mix * (c + 1) * (c >= 4 ? 997 : 1);
      u.last_month.counters[at] = (mix * 7) % 5 == 0 ? 0 : (mix % 6) * 100 + c;
      u.total.counters[at] =
          u.this_month.counters[at] + u.last_month.counters[at] + (i % 7 == 0 ? -50 : mix % 3 * 999);
    }
    b.users.push_back(u);
  }
  return b;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += text;
  return out;
}

// A message as the error stream gives it: each LF as CR LF.
std::string dos(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

harness::Run pinned(std::vector<std::string> args) {
  harness::Run run;
  run.args = std::move(args);
  run.fake_time = fixtures::kPinnedTime;
  return run;
}

// Every command line, with and without --top and --all, gives with
// --template=bulletin the built-in report's bytes, streams and status.
TEST(TemplateBulletin, IsTheBuiltInReportOnEveryCommandLine) {
  // The boards: the hostile one, with IDs that hold an LF too; the small
  // board of the suites; one of many rows, whose ranks pass 99.
  board::Board with_lf = hostileBoard();
  with_lf.system.id_prefix = "K\n";
  const std::vector<std::pair<std::string, board::Board>> boards = {{"hostile", hostileBoard()},
                                                                    {"hostile, IDs with LF", with_lf},
                                                                    {"small", fixtures::smallBoard()},
                                                                    {"many rows", hostileBoard(150)}};
  for (const auto& [board_name, b] : boards) {
    BoardDir dir;
    dir.writeBoard(b);
    std::vector<std::vector<std::string>> lines;
    for (char period : kPeriods) {
      if (period == '\0') break;
      std::string p = std::string("-") + period;
      for (char category : kCategories) {
        if (category == '\0') break;
        lines.push_back({std::string(1, category), p});
      }
      lines.push_back({"--all", p});
      lines.push_back({"--top=3", "--all", p});
      lines.push_back({"--top=1", "t", p});
    }
    lines.push_back({"w"});
    lines.push_back({"--top=7", "a"});
    for (const auto& line : lines) {
      SCOPED_TRACE(testing::PrintToString(line) + " on the " + board_name + " board");
      harness::Result report = dir.run(pinned(line));
      std::vector<std::string> through = line;
      through.insert(through.begin(), "--template=bulletin");
      expectResult(dir.run(pinned(through)), report.out, report.err, report.status);
    }
  }
}

// On a terminal the bulletin shows what the report shows: control bytes
// and broken characters as '?'.
TEST(TemplateBulletin, ShowsOnATerminalAsTheReportDoes) {
  KORVEN_SKIP_ON_WINDOWS("a pseudo-terminal");
  BoardDir dir;
  dir.writeBoard(hostileBoard());
  for (std::vector<std::string> line : {std::vector<std::string>{"w", "-m"}, {"--all", "-t"}}) {
    harness::Run run = pinned(line);
    run.streams.out_on_terminal = true;
    harness::Result report = dir.run(run);
    run.args.insert(run.args.begin(), "--template=bulletin");
    harness::Result through = dir.run(run);
    EXPECT_EQ(through.out, report.out);
    EXPECT_EQ(through.status, report.status);
  }
}

// A sysop's own template in Shift-JIS with CR LF: the output is Shift-JIS
// with the template's line ends, a character whose second byte is '{' or
// '}' is text, handles go in as their bytes with control bytes and broken
// characters as '?'.
TEST(TemplateEncodings, ShiftJisTemplateGivesShiftJisWithItsLineEnds) {
  BoardDir dir;
  board::Board b;
  b.users = {fixtures::userWith(harness::sjis("シスオペ"), {.total = fixtures::counts(3, 0)}),
             fixtures::userWith(harness::sjis("＋表") + "\x1b[31m", {.total = fixtures::counts(2, 0)}),
             fixtures::userWith("bad\x82", {.total = fixtures::counts(1, 0)})};
  dir.writeBoard(b);
  std::string text =
      jis("＋{{#rankings}}±{{#rows}}＋{{rank}}±{{handle}}|{{user_id}}\r\n{{/rows}}表{{/rankings}}\r\n");
  dir.write("own.txt", text);
  std::string want = jis("＋±＋1±シスオペ|SYSOP\r\n＋2±＋表") + "?[31m|KT000001\r\n" + jis("＋3±") +
                     "bad?|KT000002\r\n" + jis("表\r\n");
  expectResult(dir.run(pinned({"--template=own.txt", "w", "-t"})), want, dir.run(pinned({"w", "-t"})).err, 0);
}

// Whatever delimiters a template sets, a Shift-JIS character is text: its
// second byte (ボ 83 7B, ー 81 5B, ポ 83 7C) is not taken for the first byte
// of a delimiter, nor is one of its bytes with the next character's
// (＝u is 81 81 75, and 「 is 81 75).
TEST(TemplateEncodings, ShiftJisCharactersAreNoDelimitersOfAnySet) {
  struct Case {
    const char* name;
    std::string text;
    std::string out;
  };
  std::vector<Case> cases = {
      {"letters", jis("{{=A B=}}ボprogramB\r\n"), jis("ボprogramB\r\n")},
      {"brackets", jis("{{=[[ ]]=}}[[#rankings]]ソー[[category_name]]ー\r\n[[/rankings]]"),
       jis("ソーメッセージ書込ー\r\n")},
      {"bars", jis("{{=| |=}}|#rankings|ポ|category_name|ポ\r\n|/rankings|"), jis("ポメッセージ書込ポ\r\n")},
      {"Shift-JIS brackets", jis("{{=「 」=}}「#rankings」＝u「category_name」\r\n「/rankings」"),
       jis("＝uメッセージ書込\r\n")},
  };
  BoardDir dir;
  board::Board b;
  b.users = {fixtures::userWith("a", {.total = fixtures::counts(3, 0)})};
  dir.writeBoard(b);
  std::string err = dir.run(pinned({"w", "-t"})).err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("t.txt", c.text);
    expectResult(dir.run(pinned({"--template=t.txt", "w", "-t"})), c.out, err, 0);
  }
}

// A UTF-8 template: names and handles decoded, each control character as
// its Control Pictures sign, each byte that forms no character as U+FFFD;
// LF line ends stay LF.
TEST(TemplateEncodings, Utf8TemplateGivesUtf8) {
  BoardDir dir;
  board::Board b;
  b.users = {fixtures::userWith(harness::sjis("シスオペ"), {.total = fixtures::counts(4, 0)}),
             fixtures::userWith("a\tb\x7f\x1b", {.total = fixtures::counts(2, 0)}),
             fixtures::userWith("x\x82", {.total = fixtures::counts(1, 0)})};
  dir.write(
      "own.txt",
      "{{#rankings}}「{{category_name}}」{{#rows}}\n{{rank}} {{handle}} {{share_percent}}{{/rows}}\n{{/rankings}}");
  dir.writeBoard(b);
  expectResult(dir.run(pinned({"--template=own.txt", "w", "-t"})),
               "「メッセージ書込」\n1 シスオペ 100\n2 a\u2409b\u2421\u241b 50\n3 x\ufffd 25\n",
               dir.run(pinned({"w", "-t"})).err, 0);
}

// The html template escapes every field: no handle's markup or control
// byte reaches the page.
TEST(TemplateHtml, EscapesEveryHandle) {
  BoardDir dir;
  dir.writeBoard(hostileBoard());
  harness::Result r = dir.run(pinned({"--all", "--template=html", "-t"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("<script>"), std::string::npos);
  EXPECT_EQ(r.out.find("<img"), std::string::npos);
  EXPECT_NE(r.out.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(r.out.find("&quot;&gt;&lt;img src=x&gt;"), std::string::npos);
  EXPECT_NE(r.out.find("a&amp;b&#39;c"), std::string::npos);
  EXPECT_NE(r.out.find("line\u240afeed"), std::string::npos);
  EXPECT_NE(r.out.find("\u241b[2J\u2407bell"), std::string::npos);
  EXPECT_NE(r.out.find("lone\ufffd"), std::string::npos);
  EXPECT_NE(r.out.find("＋±表｜"), std::string::npos);
  for (std::size_t k = 0; k < r.out.size(); ++k) {
    auto byte = static_cast<unsigned char>(r.out[k]);
    ASSERT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7f) << "a control byte at " << k;
  }
  // A sysop's own HTML template is escaped too, {{{ }}} and {{& }} included.
  dir.write("page.html", "{{#rankings}}{{#rows}}[{{{handle}}}|{{&handle}}]{{/rows}}{{/rankings}}");
  harness::Result own = dir.run(pinned({"--template=page.html", "w", "-t"}));
  EXPECT_EQ(own.out.find("<script>"), std::string::npos);
  EXPECT_NE(own.out.find("[&lt;script&gt;x&lt;/script&gt;|&lt;script&gt;x&lt;/script&gt;]"),
            std::string::npos);
}

// An HTML document is escaped whatever its file's name: a copy of the html
// template as mine.mustache, and a page that begins with comments and
// <!doctype HTML>. A text template that merely holds markup is not one.
TEST(TemplateHtml, AnHtmlDocumentIsEscapedWhateverItsName) {
  BoardDir dir;
  dir.writeBoard(hostileBoard());
  dir.write("mine.mustache", dir.run({"--print-template=html"}).out);
  harness::Result copy = dir.run(pinned({"--template=mine.mustache", "w", "-t"}));
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.out.find("<script>"), std::string::npos);
  EXPECT_NE(copy.out.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
  std::string rows = "{{#rankings}}{{#rows}}[{{handle}}]{{/rows}}{{/rankings}}";
  dir.write("page.tpl", "\xef\xbb\xbf{{! my page }}\r\n  {{! of rankings }}\r\n<!doctype HTML>\n" + rows);
  harness::Result page = dir.run(pinned({"--template=page.tpl", "w", "-t"}));
  EXPECT_EQ(page.out.find("<script>"), std::string::npos);
  EXPECT_NE(page.out.find("[&lt;script&gt;x&lt;/script&gt;]"), std::string::npos);
  dir.write("html.txt", "<HTML lang=ja>" + rows);
  EXPECT_NE(dir.run(pinned({"--template=html.txt", "w", "-t"})).out.find("[&lt;script&gt;"),
            std::string::npos);
  dir.write("text.txt", "<b>" + rows);
  EXPECT_NE(dir.run(pinned({"--template=text.txt", "w", "-t"})).out.find("[<script>x</script>]"),
            std::string::npos);
}

// The colour bulletin: Shift-JIS with CR LF and colours of its own; a
// handle's control bytes never reach the caller's terminal.
TEST(TemplateAnsi, ColoursItsOwnAndShowsNoControlByteOfAHandle) {
  BoardDir dir;
  dir.writeBoard(hostileBoard());
  harness::Result r = dir.run(pinned({"--all", "--template=ansi", "-t"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\x1b[0;1;33m"), std::string::npos);  // the first
  EXPECT_EQ(r.out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
  EXPECT_EQ(r.out.find('\x7f'), std::string::npos);
  for (std::size_t k = 0; k < r.out.size(); ++k) {
    if (r.out[k] == '\n') {
      ASSERT_TRUE(k > 0 && r.out[k - 1] == '\r') << "a bare LF at " << k;
    }
  }
  EXPECT_NE(r.out.find("line?feed"), std::string::npos);
  EXPECT_NE(r.out.find("?[2J?bell"), std::string::npos);
}

// Every template that cannot be used: the message names the fault and its
// line, status 255, nothing on standard output; the board is not read.
TEST(TemplateErrors, SayWhatAndWhereWithNothingWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::string err;
  };
  std::vector<Case> cases = {
      {"unknown tag", "{{#rankings}}\n{{rank}}\n{{/rankings}}\n",
       "korven: template t.txt, line 2: the tag {{rank}} names no field here\n"},
      {"no such field", "a\n\n{{nope}}",
       "korven: template t.txt, line 3: the tag {{nope}} names no field here\n"},
      {"a list as a value", "{{rankings}}",
       "korven: template t.txt, line 1: the tag {{rankings}} names no field here\n"},
      {"rows outside a ranking", "{{#rows}}{{/rows}}",
       "korven: template t.txt, line 1: the tag {{rows}} names no field here\n"},
      {"a partial", "x\n{{>other}}",
       "korven: template t.txt, line 2: the tag {{>other}} names no field here\n"},
      {"a Shift-JIS tag", jis("\r\n{{ボ}}"),
       "korven: template t.txt, line 2: the tag {{" + jis("ボ") + "}} names no field here\n"},
      {"sections too deep", "\n" + repeated("{{#all}}", 101) + repeated("{{/all}}", 101),
       "korven: template t.txt, line 2: sections nested more than 100 deep\n"},
      {"sections too deep after a change of delimiters", "{{=<% %>=}}\n" + repeated("<%^all%>", 101),
       "korven: template t.txt, line 2: sections nested more than 100 deep\n"},
      {"unclosed tag", "{{#rankings}}\n\n{{rank", "korven: template t.txt, line 3: Unclosed tag\n"},
      {"unclosed section", "{{#rankings}}\n{{#rows}}\n{{/rankings}}",
       "korven: template t.txt, line 1: Unclosed section \"rankings\"\n"},
      {"unopened section", "\n{{/rows}}", "korven: template t.txt, line 2: Unopened section \"rows\"\n"},
      {"bad delimiter", "\n\n{{=<% =}}", "korven: template t.txt, line 3: Invalid set delimiter tag\n"},
      {"NUL", std::string("a\nb\0c", 5), "korven: template t.txt, line 2: a NUL byte, which no text holds\n"},
      {"neither encoding", "\x82\xa0\n\xe3\x81\x82\n\x82\n",
       "korven: template t.txt: neither UTF-8 (line 1) nor Shift-JIS (line 2): save it in one of them\n"},
      {"UTF-8 marked Shift-JIS", "{{! encoding: shift_jis }}\n\xe3\x81\x82\n",
       "korven: template t.txt, line 2: marked as Shift-JIS, but it is UTF-8: convert it (iconv -f UTF-8 -t CP932), "
       "or mark it {{! encoding: utf-8 }}\n"},
      {"UTF-8 with a BOM marked Shift-JIS", "\xef\xbb\xbf{{! encoding: shift_jis }}\n",
       "korven: template t.txt, line 1: marked as Shift-JIS, but it is UTF-8: convert it (iconv -f UTF-8 -t CP932), "
       "or mark it {{! encoding: utf-8 }}\n"},
      {"Shift-JIS marked UTF-8", "{{! encoding: utf-8 }}\r\n\r\n\x82\xa0\r\n",
       "korven: template t.txt, line 3: marked as UTF-8, but it is Shift-JIS: convert it (iconv -f CP932 -t UTF-8), "
       "or mark it {{! encoding: shift_jis }}\n"},
      {"unknown marker", "{{! encoding: latin-1 }}\n",
       "korven: template t.txt, line 1: the marker names no encoding korven knows: {{! encoding: utf-8 }} or "
       "{{! encoding: shift_jis }}\n"},
  };
  BoardDir dir;
  dir.writeBoard(hostileBoard());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("t.txt", c.text);
    expectResult(dir.run(pinned({"--template=t.txt", "w", "-t"})), "", dos(c.err), 255);
  }
  expectResult(
      dir.run(pinned({"--template=missing.txt", "w"})), "",
      dos("korven: template missing.txt: no such file, nor a template of korven's (bulletin, ansi, html)\n"),
      255);
  // As deep as a template may nest, and sections one after another.
  dir.write("t.txt",
            repeated("{{^all}}", 100) + "x" + repeated("{{/all}}", 100) + repeated("{{^all}}y{{/all}}", 200));
  expectResult(dir.run(pinned({"--template=t.txt", "w", "-t"})), "x" + std::string(200, 'y'),
               dir.run(pinned({"w", "-t"})).err, 0);
  // Checked before the board: a template's error comes first.
  BoardDir empty;
  empty.write("t.txt", "{{nope}}");
  expectResult(empty.run(pinned({"--template=t.txt", "w"})), "",
               dos("korven: template t.txt, line 1: the tag {{nope}} names no field here\n"), 255);
}

// A template that cannot be read: a directory, or a read that the system
// fails (through the preloaded library). The message says why, with the
// system's text; status 255, nothing on standard output.
TEST(TemplateErrors, AFileThatCannotBeReadSaysWhy) {
  BoardDir dir;
  dir.writeBoard(hostileBoard());
  ASSERT_EQ(harness::runHostTool({"/bin/mkdir", dir.file("folder")}).status, 0);
  expectResult(dir.run(pinned({"--template=folder", "w"})), "",
               dos("korven: template folder: cannot be opened, or is not a file\n"), 255);
  KORVEN_SKIP_ON_WINDOWS("the fault comes from a library preloaded into a POSIX program");
  dir.write("t.txt", "{{#rankings}}{{/rankings}}");
  harness::Run run = pinned({"--template=t.txt", "w"});
  run.env = {std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM,
             "KORVEN_FAULT_FILE=" + dir.file("t.txt"),
             "KORVEN_FAULT_AT=0",
             "KORVEN_FAULT_ERRNO=" + std::to_string(EIO),
             "KORVEN_FAULT_TIMES=-1",
             "ASAN_OPTIONS=verify_asan_link_order=0"};
  expectResult(dir.run(run), "",
               dos("korven: template t.txt: cannot be read: " + std::string(std::strerror(EIO)) + "\n"), 255);
}

// --template with --json or --check, or without a name, is a usage error.
TEST(TemplateErrors, BadOptionsAreUsageErrors) {
  BoardDir dir;
  dir.writeBoard(hostileBoard());
  std::string usage = expected::usageText() + harness::sjis(expected::optionsUtf8());
  std::string with = dos("korven: --template goes with neither --json nor --check\n");
  std::string name =
      dos("korven: --template and --print-template need a name: bulletin, ansi, html or a file\n");
  expectResult(dir.run(pinned({"--template=html", "--json", "w"})), "", with + usage, 255);
  expectResult(dir.run(pinned({"--check", "--template=html"})), "", with + usage, 255);
  expectResult(dir.run(pinned({"--template=", "w"})), "", name + usage, 255);
  expectResult(dir.run(pinned({"--template", "w"})), "", name + usage, 255);
}

// --print-template prints a shipped template's bytes as they are in the
// source, to start one's own from.
TEST(TemplatePrint, PrintsEachShippedTemplate) {
  BoardDir dir;
  for (const char* name : {"bulletin", "ansi", "html"}) {
    SCOPED_TRACE(name);
    std::string file = harness::readFile(std::string(KORVEN_SOURCE_DIR) + "/templates/" + name + ".mustache");
    ASSERT_FALSE(file.empty());
    expectResult(dir.run({std::string("--print-template=") + name}), file, "", 0);
  }
  expectResult(dir.run({"--print-template=nope"}), "",
               dos("korven: template nope: korven has no template of that name (bulletin, ansi, html)\n"),
               255);
}

// A copy of the bulletin as a file gives the report's bytes where the
// handles hold no control byte and no broken character; where they do, it
// shows each as '?', as a sysop's own template does.
TEST(TemplatePrint, ACopyOfTheBulletinIsTheReport) {
  BoardDir dir;
  board::Board b = hostileBoard();
  for (board::User& u : b.users) {
    bool sound = u.handle.find_first_of(std::string("\n\x1b\x07\x7f\x82\x80", 6)) == std::string::npos;
    if (!sound) u.handle = "plain";
  }
  dir.writeBoard(b);
  dir.write("mine.txt", dir.run({"--print-template=bulletin"}).out);
  for (std::vector<std::string> line : {std::vector<std::string>{"--all", "-m"}, {"--top=5", "c", "-t"}}) {
    harness::Result report = dir.run(pinned(line));
    line.insert(line.begin(), "--template=mine.txt");
    expectResult(dir.run(pinned(line)), report.out, report.err, report.status);
  }
  dir.writeBoard(hostileBoard());
  harness::Result report = dir.run(pinned({"w", "-t"}));
  harness::Result mine = dir.run(pinned({"--template=mine.txt", "w", "-t"}));
  EXPECT_NE(report.out.find("\x1b[2J\x07"), std::string::npos);
  EXPECT_EQ(mine.out.find('\x1b'), std::string::npos);
  EXPECT_NE(mine.out.find("?[2J?bell"), std::string::npos);
}

}  // namespace

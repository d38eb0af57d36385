#include "output/template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/os_testing.h"
#include "output/template_output.h"
#include "support/text_stream.h"
#include "sysfile/system_record.h"
#include "tests/ranking_builder.h"
#include "tests/unit_support.h"
#include "tools/board.h"
#include "userfile/month_roll.h"

namespace output {
namespace {

// Which encoding each template is taken in, or what is wrong with it and
// on which line.
TEST(TemplateEncoding, FollowsTheRule) {
  struct Case {
    const char* name;
    std::string text;
    bool html;
    TemplateProblem problem;
    TemplateEncoding encoding;
    std::size_t line;
  };
  using P = TemplateProblem;
  using E = TemplateEncoding;
  const Case cases[] = {
      {"ASCII", "{{#rankings}}{{/rankings}}", false, P::kNone, E::kShiftJis, 0},
      {"ASCII, HTML", "<p>{{program}}</p>", true, P::kNone, E::kUtf8, 0},
      {"ASCII, an HTML document", "{{! a page }}\r\n<!DOCTYPE html>{{program}}", false, P::kNone, E::kUtf8,
       0},
      {"ASCII, markup but no document", "<p>{{program}}</p>", false, P::kNone, E::kShiftJis, 0},
      {"UTF-8", "\xe3\x81\x82{{program}}", false, P::kNone, E::kUtf8, 0},
      {"Shift-JIS", "\x82\xa0{{program}}", false, P::kNone, E::kShiftJis, 0},
      {"Shift-JIS, HTML", "\x82\xa0{{program}}", true, P::kNone, E::kShiftJis, 0},
      {"a byte order mark", "\xef\xbb\xbf{{program}}", false, P::kNone, E::kUtf8, 0},
      {"marked UTF-8, ASCII", "{{! encoding: utf-8 }}\n{{program}}", false, P::kNone, E::kUtf8, 0},
      {"marked Shift-JIS, HTML", "{{!encoding=Shift_JIS}}\n<p>", true, P::kNone, E::kShiftJis, 0},
      {"marked UTF-8, is Shift-JIS", "{{! encoding: utf-8 }}\n\x82\xa0", false, P::kMarkedUtf8, E::kUtf8, 2},
      {"marked Shift-JIS, is UTF-8", "{{! encoding: sjis }}\n\n\xe3\x81\x82", false, P::kMarkedShiftJis,
       E::kUtf8, 3},
      {"marked UTF-8, is neither", "{{! encoding: utf-8 }}\n\xff", false, P::kBadMarkedText, E::kUtf8, 2},
      {"an unknown marker", "{{! encoding: ebcdic }}", false, P::kUnknownMarker, E::kUtf8, 1},
      {"a comment that is no marker", "{{! made for the board }}\n\xe3\x81\x82", false, P::kNone, E::kUtf8,
       0},
      {"neither", "\xff\n", false, P::kNeitherEncoding, E::kUtf8, 1},
      {"a NUL", std::string("\n\n\0", 3), false, P::kNotText, E::kUtf8, 3},
      {"an overlong UTF-8 form is not UTF-8", "\xc0\xaf\x82\xa0", false, P::kNone, E::kShiftJis, 0},
      {"nor is a surrogate", "\xed\xa0\x80\xff", false, P::kNeitherEncoding, E::kUtf8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Template made;
    TemplateError error;
    bool ok = makeTemplate(c.text, "t", c.html, &made, &error);
    EXPECT_EQ(ok, c.problem == P::kNone);
    EXPECT_EQ(error.problem, c.problem);
    if (ok) {
      EXPECT_EQ(made.encoding, c.encoding);
    } else {
      EXPECT_EQ(error.line, c.line);
    }
  }
}

// A Shift-JIS character whose second byte is a brace is text; the same
// bytes in a UTF-8 template would be no UTF-8 at all.
TEST(TemplateEncoding, ShiftJisSecondBytesAreNoDelimiters) {
  Template made;
  TemplateError error;
  // ＋{{program}}± : 81 7B, then the tag, then 81 7D; read as bytes, a
  // triple mustache "{{{program}}" and a stray "}".
  ASSERT_TRUE(makeTemplate("\x81{{{program}}\x81}", "t", false, &made, &error)) << error.detail;
  ASSERT_EQ(made.steps.size(), 3u);
  EXPECT_EQ(made.steps[0].text, "\x81{");
  EXPECT_EQ(made.steps[1].field, Field::kProgram);
  EXPECT_EQ(made.steps[2].text, "\x81}");
}

class TemplateOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("template");
    ASSERT_NE(dir_, "");
  }
  void TearDown() override { unit::removeTree(dir_); }

  // The output of text over one ranking of counter in period.
  std::string render(std::string_view text, ranking::Ranking& ranking, userfile::Counter counter,
                     std::size_t most_rows = SIZE_MAX, bool html = false) {
    EXPECT_EQ(board::writeFile(dir_ + "/KT.BIN", board::encodeSystemFile({})), 0);
    sysfile::SystemRecord system(dir_ + "/korven");
    EXPECT_EQ(system.loadSystemRecord().status, sysfile::LoadStatus::kLoaded);
    Template made;
    TemplateError error;
    EXPECT_TRUE(makeTemplate(text, "t", html, &made, &error)) << error.detail << " line " << error.line;
    userfile::MonthRoll months;
    std::string out;
    {
      support::TextStream stream(os::captureForTesting(&out), false);
      userfile::Counter counters[] = {counter};
      printThroughTemplate(
          made, {std::span(&ranking.unsorted(), 1), counters, ranking::Period::kTotal, false, most_rows},
          months, system, stream);
    }
    return out;
  }

  std::string dir_;
};

// Each row's share of the first row's value: hundredths cut down, no
// trailing zeros, "0" for a value or a first value that is not positive.
TEST_F(TemplateOutputTest, SharesOfTheFirstRow) {
  ranking::Ranking counts;
  counts.add(7, "a").add(5, "b").add(0).add(3, "c").add(1, "d").add(-2, "e").add(7, "f");
  EXPECT_EQ(render("{{#rankings}}{{#rows}}{{share_percent}} {{/rows}}{{/rankings}}", counts,
                   userfile::Counter::kMessagesWritten),
            "100 100 71.42 42.85 14.28 0 ");
  ranking::Ranking negative;
  negative.add(-1, "a").add(-5, "b");
  EXPECT_EQ(render("{{#rankings}}{{#rows}}{{share_percent}} {{/rows}}{{/rankings}}", negative,
                   userfile::Counter::kMessagesWritten),
            "0 0 ");
  ranking::Ranking tenth;
  tenth.add(1000, "a").add(100, "b").add(990, "c");
  EXPECT_EQ(render("{{#rankings}}{{#rows}}{{share_percent}} {{/rows}}{{/rankings}}", tenth,
                   userfile::Counter::kMessagesWritten),
            "100 99 10 ");
}

// The cells as the report pads them, ranks past 9,999 too, durations for a
// time category, and --top's total of the rows shown.
TEST_F(TemplateOutputTest, CellsAndTotals) {
  ranking::Ranking seconds;
  seconds.add(754, "a").add(360000, "b").zeros(10000).add(-61, "c");
  std::string row = "[{{rank_cell}}|{{value_cell}}|{{value_text}}|{{duration}}|{{value}}|{{user_id_cell}}]";
  EXPECT_EQ(render("{{#rankings}}{{#rows}}" + row +
                       "{{/rows}}{{total_text}}|{{total_cell}}|{{total_duration}}|{{total}}{{/rankings}}",
                   seconds, userfile::Counter::kAccessSeconds),
            "[   1| 100:00:00|100:00:00|100:00:00|360000|KT000001]"
            "[   2|  00:12:34|00:12:34|00:12:34|754|SYSOP   ]"
            "[10003| -00:01:01|-00:01:01|-00:01:01|-61|KT010002]"
            "100:11:33| 100:11:33|100:11:33|360693");
  ranking::Ranking counts;
  counts.add(12, "a").add(3, "b").add(1, "c");
  EXPECT_EQ(
      render(
          "{{#rankings}}{{#rows}}{{value_cell}}{{/rows}}|{{total_cell}}|{{total_duration}}|{{#total_duration}}x{{/total_duration}}{{/rankings}}",
          counts, userfile::Counter::kMessagesWritten, 2),
      "        12         3|        15||");
}

// A line that holds only section tags and blanks leaves nothing; one with
// a field keeps its blanks and line end.
TEST_F(TemplateOutputTest, StandaloneLinesLeaveNothing) {
  ranking::Ranking counts;
  counts.add(2, "a").add(1, "b");
  EXPECT_EQ(
      render(
          "{{#rankings}}\n  {{#rows}}\n  {{rank}}\n  {{/rows}}  \n{{^rows}}\nnone\n{{/rows}}\n{{/rankings}}\nend\n",
          counts, userfile::Counter::kMessagesWritten),
      "  1\n  2\nend\n");
  ranking::Ranking empty;
  empty.zeros(3);
  EXPECT_EQ(
      render(
          "{{#rankings}}\n{{#rows}}\n{{rank}}\n{{/rows}}\n{{^rows}}\nnone of {{records_read}}\n{{/rows}}\n{{/rankings}}\n",
          empty, userfile::Counter::kMessagesWritten),
      "none of 3\n");
}

// The podium's sections and booleans; is_duration and is_count.
TEST_F(TemplateOutputTest, PodiumAndUnits) {
  ranking::Ranking counts;
  counts.add(4, "a").add(3, "b").add(2, "c").add(1, "d");
  EXPECT_EQ(render("{{#rankings}}{{#is_count}}n{{/is_count}}{{#is_duration}}t{{/is_duration}}{{unit}}:"
                   "{{#rows}}{{rank}}{{#first}}G{{/first}}{{#second}}S{{/second}}{{#third}}B{{/third}}"
                   "{{^podium}}-{{/podium}}{{podium}} {{/rows}}{{/rankings}}",
                   counts, userfile::Counter::kMessagesWritten),
            "ncount:1Gtrue 2Strue 3Btrue 4-false ");
}

// An HTML template escapes the tool's own texts and the board's alike.
TEST_F(TemplateOutputTest, HtmlEscapesEveryField) {
  ranking::Ranking counts;
  counts.add(1, "<&\"'>");
  EXPECT_EQ(render("{{#rankings}}{{#rows}}{{handle}}{{{handle}}}{{&handle}}{{/rows}}{{/rankings}}", counts,
                   userfile::Counter::kMessagesWritten, SIZE_MAX, true),
            "&lt;&amp;&quot;&#39;&gt;&lt;&amp;&quot;&#39;&gt;&lt;&amp;&quot;&#39;&gt;");
}

}  // namespace
}  // namespace output

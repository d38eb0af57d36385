// --json as a script reads it: the document is parsed by Python's json
// and by jq, each flattening it to the same lines, and every field is
// checked against the text report of the same command line without
// --json: the report is built again from the document's rows and must
// equal it byte for byte. Handles of every kind (invalid Shift-JIS,
// control bytes, '"' and '\') round-trip through their hex bytes, and
// Python checks that each handle is its bytes decoded. Errors are those
// of the text runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/case_name.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;
using harness::expectResult;

// Checks the document at argv[1] as strict JSON in UTF-8 with LF line
// ends and no other raw control byte (00 to 1F, 7F: JSON lets DEL stand
// unescaped, korven does not), with exactly the fields it must have, each
// handle the decoding of its bytes (code page 932, U+FFFD for each byte
// that forms no character) and each duration that of its value; then
// writes it flattened, one line per ranking, row and total, the program
// and the moment as JSON strings, so that every character of them counts.
// Exits 1 with the reason on the first fault.
constexpr char kPythonCheck[] = R"PY(
import json, sys

def fail(why):
    sys.stderr.write(why + '\n')
    sys.exit(1)

raw = open(sys.argv[1], 'rb').read()
for at, byte in enumerate(raw):
    if (byte < 0x20 and byte != 0x0a) or byte == 0x7f:
        fail('a raw control byte %02x at byte %d of the document' % (byte, at))
if not raw.endswith(b'\n'):
    fail('no LF at the end')

def constant(name):
    fail('no JSON: ' + name)

doc = json.loads(raw.decode('utf-8'), parse_constant=constant)

def keys(obj, want, where):
    if not isinstance(obj, dict) or sorted(obj) != sorted(want):
        fail(where + ' has the fields ' + repr(sorted(obj) if isinstance(obj, dict) else obj))

def typed(value, kind, where):
    if type(value) is not kind:
        fail(where + ' is ' + repr(value))

def duration(s):
    sign = '-' if s < 0 else ''
    s = abs(s)
    return '%s%02d:%02d:%02d' % (sign, s // 3600, s // 60 % 60, s % 60)

def decode(hexed):
    text = bytes.fromhex(hexed).decode('cp932', 'replace')
    # Python gives the bytes 80, A0 and FD-FF characters of their own.
    return ''.join('\ufffd' if c in '\x80\uf8f0\uf8f1\uf8f2\uf8f3' else c for c in text)

keys(doc, ['format_version', 'program', 'ranked_at', 'rankings'], 'the document')
typed(doc['format_version'], int, 'format_version')
typed(doc['program'], str, 'program')
typed(doc['ranked_at'], str, 'ranked_at')
typed(doc['rankings'], list, 'rankings')
out = ['format_version %d' % doc['format_version'], 'program ' + json.dumps(doc['program']),
       'ranked_at ' + json.dumps(doc['ranked_at'])]
for r in doc['rankings']:
    seconds = isinstance(r, dict) and r.get('unit') == 'seconds'
    keys(r, ['category', 'category_name', 'period', 'period_name', 'unit', 'records_read', 'rows',
             'total'] + (['total_duration'] if seconds else []), 'a ranking')
    for k in 'category', 'category_name', 'period', 'period_name', 'unit':
        typed(r[k], str, k)
    typed(r['records_read'], int, 'records_read')
    typed(r['total'], int, 'total')
    out.append('ranking %s|%s|%s|%s|%s|%d' % (r['category'], r['category_name'], r['period'],
                                              r['period_name'], r['unit'], r['records_read']))
    for row in r['rows']:
        keys(row, ['rank', 'value', 'user_id', 'handle', 'handle_bytes'] +
             (['duration'] if seconds else []), 'a row')
        typed(row['rank'], int, 'rank')
        typed(row['value'], int, 'value')
        for k in 'user_id', 'handle', 'handle_bytes':
            typed(row[k], str, k)
        if row['handle'] != decode(row['handle_bytes']):
            fail('handle %r is not its bytes %s' % (row['handle'], row['handle_bytes']))
        if seconds and row['duration'] != duration(row['value']):
            fail('duration %r of %d' % (row['duration'], row['value']))
        out.append('row %d|%d|%s|%s|%s' % (row['rank'], row['value'], row.get('duration', ''),
                                           row['user_id'], row['handle_bytes']))
    if seconds and r['total_duration'] != duration(r['total']):
        fail('total_duration %r of %d' % (r['total_duration'], r['total']))
    out.append('total %d|%s' % (r['total'], r.get('total_duration', '')))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)PY";

// The same flattening in jq.
constexpr char kJqFlatten[] = R"JQ(
"format_version \(.format_version)", "program \(.program | tojson)", "ranked_at \(.ranked_at | tojson)",
(.rankings[] |
  "ranking \(.category)|\(.category_name)|\(.period)|\(.period_name)|\(.unit)|\(.records_read)",
  (.rows[] | "row \(.rank)|\(.value)|\(.duration // "")|\(.user_id)|\(.handle_bytes)"),
  "total \(.total)|\(.total_duration // "")")
)JQ";

std::string unhex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

// A document flattened: its header lines and the rankings.
struct Flat {
  std::vector<std::string> header;    // format_version, program, ranked_at
  std::vector<std::string> rankings;  // "w|name|l|name|count|6"
  std::vector<std::string> reports;   // each ranking's report, rebuilt
};

// Builds the text reports back from the flattened lines: the value column
// is the duration for time values, the handle its bytes.
Flat rebuild(const std::string& flat) {
  Flat f;
  std::vector<std::string> rows;
  for (const std::string& line : split(flat, '\n')) {
    std::size_t space = line.find(' ');
    std::string kind = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (kind == "ranking") {
      f.rankings.push_back(rest);
      rows.clear();
    } else if (kind == "row") {
      std::vector<std::string> p = split(rest, '|');
      if (p.size() != 5) {
        ADD_FAILURE() << "row line " << line;
        continue;
      }
      rows.push_back(expected::row(std::stoll(p[0]), p[2].empty() ? p[1] : p[2], p[3], unhex(p[4])));
    } else if (kind == "total") {
      std::vector<std::string> p = split(rest, '|');
      f.reports.push_back(expected::report(rows, p.size() > 1 && !p[1].empty() ? p[1] : p[0]));
    } else if (!line.empty()) {
      f.header.push_back(line);
    }
  }
  return f;
}

// Parses the document with both Python and jq; returns the flattening
// they agree on, or "" after a failure.
std::string flatten(const BoardDir& dir, const std::string& document) {
  std::string path = dir.root() + "/document.json";
  EXPECT_EQ(board::writeFile(path, document), 0);
  harness::Result python = harness::runHostTool({"/usr/bin/python3", "-c", kPythonCheck, path});
  EXPECT_EQ(python.status, 0) << "Python: " << python.err;
  harness::Result jq = harness::runHostTool({"/usr/bin/jq", "-r", kJqFlatten, path});
  EXPECT_EQ(jq.status, 0) << "jq: " << jq.err;
  EXPECT_TRUE(python.out == jq.out) << expected::difference(jq.out, python.out);
  return python.status == 0 ? python.out : "";
}

// Handles of every kind, each user with its own values; with users, that
// many users, their handles of these kinds in turn.
board::Board handleBoard(int users = 0) {
  const std::string handles[] = {
      "sysop",
      "Hanako",
      expected::shiftJis("太郎"),
      "q\"b\\s",                           // JSON's own escapes
      "\x01\x1b[2J\t\r\n\x7f",             // control bytes, an LF among them
      "bad\x81",                           // half a character at the end
      "\x85\x40x\x81 y",                   // unassigned pair, a lead byte before a blank
      std::string("\xff\x80\xa0\xfd"),     // bytes that are no character
      "\x5c\x7e\x81\x60",                  // backslash, tilde, U+FF5E
      "\xb1\xdf\xfa\x40\xed\x40\xf0\x40",  // half-width, IBM, NEC-selected, user-defined
      "1234567890123456789",               // the longest
      "",
  };
  board::Board b;
  const int count = users > 0 ? users : static_cast<int>(std::size(handles));
  for (int k = 0; k < count; ++k) {
    board::User user;
    user.handle = handles[static_cast<std::size_t>(k) % std::size(handles)];
    user.masked = k % 2 == 0;
    user.counters_stamp = fixtures::kThisMonthStamp;
    for (int c = 0; c < userfile::kCounterCount; ++c) {
      auto at = static_cast<std::size_t>(c);
      user.this_month.counters[at] = (k * 7 + c * 3) % 5;
      user.last_month.counters[at] = (k * 11 + c) % 4 * 1000;
      user.total.counters[at] = user.this_month.counters[at] + user.last_month.counters[at] + (k % 3) * 37 +
                                (c == userfile::kAccessSeconds ? 86400 * k : 0) - (k == 5 ? 40 : 0);
    }
    b.users.push_back(user);
  }
  return b;
}

std::string title(char category, char period) {
  const char* categories[] = {"メッセージ書込", "一行ボード書込", "ファイルアップ",
                              "ファイルダウン", "メール受信",     "メール送信",
                              "アクセス回数",   "アクセス時間",   "チャット時間"};
  std::string letters = "wludrsatc";
  std::string periods = "mlat";
  const char* period_names[] = {"今月", "先月", "先月までの合計", "合計"};
  return std::string(categories[letters.find(category)]) + "|" + period_names[periods.find(period)];
}

struct JsonCase {
  std::string name;
  std::vector<std::string> args;  // with --json
  std::string categories;         // what the rankings rank, in order
  char period;
  int users = 0;  // of handleBoard; 0: one of each kind of handle
};

// A document longer than this goes out in more than one block.
constexpr std::size_t kOutputBlock = 64 * 1024;
// The most a document of the cases with thousands of rows may take, by
// far: a document whose blocks repeat, say, grows with the square of its
// rows and would fill the disk.
constexpr std::size_t kMostDocument = 16 << 20;

class JsonDocument : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonDocument, HoldsTheTextReportsFields) {
  const JsonCase& c = GetParam();
  BoardDir dir;
  board::Board b = handleBoard(c.users);
  dir.writeBoard(b);
  harness::Run run;
  run.args = c.args;
  run.fake_time = fixtures::kPinnedTime;
  if (c.users > 0 && !harness::target().windows && access("/usr/bin/prlimit", X_OK) == 0) {
    run.wrapper = {"/usr/bin/prlimit", "--fsize=" + std::to_string(kMostDocument), "--"};
  }
  harness::Result json = dir.run(run);
  EXPECT_EQ(json.status, 0);
  if (c.users > 0) {
    EXPECT_GT(json.out.size(), 2 * kOutputBlock) << "the case is to span several blocks";
  }
  EXPECT_EQ(json.err, harness::progress(static_cast<int>(b.users.size())));
  std::string flat = flatten(dir, json.out);
  ASSERT_FALSE(flat.empty());
  Flat f = rebuild(flat);
  EXPECT_EQ(f.header, (std::vector<std::string>{"format_version 1", "program \"korven 1.06\"",
                                                "ranked_at \"2026-03-15T21:00:00+09:00\""}));
  ASSERT_EQ(f.rankings.size(), c.categories.size());
  ASSERT_EQ(f.reports.size(), c.categories.size());

  // The same command line without --json, ranking by ranking.
  std::vector<std::string> text_args;
  for (const std::string& arg : c.args) {
    if (arg != "--json" && arg != "--all") text_args.push_back(arg);
  }
  for (std::size_t k = 0; k < c.categories.size(); ++k) {
    char category = c.categories[k];
    SCOPED_TRACE(testing::Message() << "ranking " << category);
    std::string unit = category == 't' || category == 'c' ? "seconds" : "count";
    std::string name = title(category, c.period);
    std::string category_name = name.substr(0, name.find('|'));
    std::string period_name = name.substr(name.find('|') + 1);
    EXPECT_EQ(f.rankings[k], std::string(1, category) + "|" + category_name + "|" + c.period + "|" +
                                 period_name + "|" + unit + "|" + std::to_string(b.users.size()));
    harness::Run text = run;
    text.args = text_args;
    std::size_t options = 0;
    while (options < text.args.size() && text.args[options].rfind("--", 0) == 0) ++options;
    if (c.categories.size() > 1) {
      text.args.insert(text.args.begin() + static_cast<long>(options), std::string(1, category));
    }
    harness::Result r = dir.run(text);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(f.reports[k] == r.out) << expected::difference(f.reports[k], r.out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Json, JsonDocument,
    ::testing::Values(JsonCase{"CountsOverAllTime", {"--json", "w", "-t"}, "w", 't'},
                      JsonCase{"DurationsOverAllTime", {"--json", "t", "-t"}, "t", 't'},
                      JsonCase{"NegativeValues", {"--json", "a", "-a"}, "a", 'a'},
                      JsonCase{"DefaultChoice", {"--json"}, "w", 'l'},
                      JsonCase{"Top", {"--top=3", "--json", "c", "-m"}, "c", 'm'},
                      JsonCase{"All", {"--json", "--all", "-t"}, "wludrsatc", 't'},
                      JsonCase{"AllTopLastMonth", {"--all", "--top=2", "--json"}, "wludrsatc", 'l'},
                      JsonCase{"AllThisMonth", {"--all", "--json", "-m"}, "wludrsatc", 'm'},
                      // Thousands of rows: the document goes out in blocks.
                      JsonCase{"ThousandsOfRows", {"--json", "w", "-t"}, "w", 't', 3000},
                      JsonCase{"AllThousandsOfRows", {"--json", "--all", "-m"}, "wludrsatc", 'm', 3000}),
    unit::NamedBy<&JsonCase::name>());

// The moment is the clock reading of the run, in the TZ rule's local time
// with its offset, daylight saving included.
struct MomentCase {
  std::string name;
  std::string tz;  // "" for unset
  std::string fake_time;
  std::string ranked_at;
};

class JsonMoment : public ::testing::TestWithParam<MomentCase> {};

TEST_P(JsonMoment, IsTheRunsClockInItsZone) {
  const MomentCase& c = GetParam();
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  harness::Run run;
  run.args = {"--json"};
  run.fake_time = c.fake_time;
  if (!c.tz.empty()) run.env = {"TZ=" + c.tz};
  harness::Result r = dir.run(run);
  ASSERT_EQ(r.status, 0);
  std::string flat = flatten(dir, r.out);
  EXPECT_NE(flat.find("\nranked_at \"" + c.ranked_at + "\"\n"), std::string::npos) << flat;
}

INSTANTIATE_TEST_SUITE_P(
    Json, JsonMoment,
    ::testing::Values(
        MomentCase{"Japan", "", "@2026-03-15 12:00:00", "2026-03-15T21:00:00+09:00"},
        MomentCase{"NoDosForm", "Asia/Tokyo", "@2026-03-15 12:00:00", "2026-03-15T21:00:00+09:00"},
        MomentCase{"Utc", "UTC0", "@2026-12-31 23:59:59", "2026-12-31T23:59:59+00:00"},
        MomentCase{"EasternWinter", "EST5EDT", "@2026-03-15 12:00:00", "2026-03-15T07:00:00-05:00"},
        MomentCase{"EasternSummer", "EST5EDT", "@2026-07-01 03:30:00", "2026-06-30T23:30:00-04:00"},
        MomentCase{"NextDayEast", "XYZ-10", "@2026-03-15 20:00:00", "2026-03-16T06:00:00+10:00"}),
    unit::NamedBy<&MomentCase::name>());

// With --json, errors are as without it: same texts, streams and status.
struct ErrorCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> text_args;  // the same error without --json
  int board;                           // 0: no KT.BIN; 1: ID.DAT a directory; 2: the small board
};

class JsonError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(JsonError, IsTheTextRunsError) {
  const ErrorCase& c = GetParam();
  BoardDir dir;
  if (c.board == 1) {
    dir.write("KT.BIN", board::encodeSystemFile({}));
    ASSERT_EQ(mkdir(dir.file("ID.DAT").c_str(), 0755), 0);
  }
  if (c.board == 2) dir.writeBoard(fixtures::smallBoard());
  harness::Result json = dir.run(c.args);
  harness::Result text = dir.run(c.text_args);
  EXPECT_NE(text.status, 0);
  expectResult(json, text.out, text.err, text.status);
}

INSTANTIATE_TEST_SUITE_P(
    Json, JsonError,
    ::testing::Values(ErrorCase{"NoSystemFile", {"--json", "w", "-m"}, {"w", "-m"}, 0},
                      ErrorCase{"NoSystemFileAll", {"--json", "--all"}, {}, 0},
                      ErrorCase{"UserFileUnusable", {"--json", "t"}, {"t"}, 1},
                      ErrorCase{"UserFileUnusableAll", {"--all", "--json", "-t"}, {"w", "-t"}, 1},
                      ErrorCase{"BadCategory", {"--json", "b"}, {"b"}, 2},
                      ErrorCase{"BadPeriodAll", {"--json", "--all", "-q"}, {"w", "-q"}, 2}),
    unit::NamedBy<&ErrorCase::name>());

// JSON is UTF-8 wherever it goes: on a terminal it is not converted as
// the board's Shift-JIS texts are, so it is the same bytes as in a file.
TEST(JsonDocument, IsTheSameBytesOnATerminal) {
  KORVEN_SKIP_ON_WINDOWS("a pseudo-terminal is POSIX's");
  BoardDir dir;
  dir.writeBoard(handleBoard());
  harness::Run run;
  run.args = {"--json", "--all", "-t"};
  run.fake_time = fixtures::kPinnedTime;
  run.env = {"LANG=C.UTF-8"};
  harness::Result file = dir.run(run);
  run.streams.out_on_terminal = true;
  harness::Result terminal = dir.run(run);
  ASSERT_EQ(file.status, 0);
  EXPECT_NE(file.out.find("\"category_name\": \"\xE3\x83\xA1"), std::string::npos);  // メ, in UTF-8
  expectResult(terminal, file.out, file.err, 0);
}

}  // namespace

// korven --check as a sysop runs it: the text of a sound board and of one
// with every finding, boards written with the masks 0x5A, 0x3C and 0x00,
// plain and mixed, read with the mask built in and with --mask; the JSON
// document of the same findings, parsed by Python; files that cannot be
// used, a missing ID.DAT (which the check never creates), a read that
// fails and a standard output that takes nothing; ID.DAT's size as the
// one scan of its records read it, whatever the system says of its size
// or does to the file meanwhile; and why KT.BIN could not be read, as the
// read that failed said.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/case_name.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tools/board.h"

namespace {

using expected::padRight;
using expected::shiftJis;
using harness::BoardDir;

constexpr char kCheckedAt[] = "2026-03-15T21:00:00+09:00";  // kPinnedTime in Japan

// The directory as korven shows it: the board directory, for korven.exe
// as wine names it.
std::string shownDirectory(const BoardDir& dir) {
  if (!harness::target().windows) return dir.path();
  std::string path = "Z:" + dir.path();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// A finding's records: how many, and the ones named.
struct Listed {
  std::int64_t count = 0;
  std::vector<std::int32_t> first;
};

// What a check must say, as a sysop reads it (the texts in UTF-8) and as
// its document holds it.
struct Expected {
  std::string directory;        // in UTF-8
  std::string directory_bytes;  // its bytes in hex where they are no text, else ""
  std::string shown_directory;  // as the text shows it in UTF-8, where not directory
  std::string record0_id = "SYSOP";
  std::string reserved_id = "GUEST";
  std::string id_prefix = "KT";
  bool found = true;
  // A missing ID.DAT that a ranking cannot create: the line's value in
  // the text, and the document's cannot_create as Python's json.dumps
  // writes it with its keys sorted; "" for one it can create.
  std::string missing_line = "見つかりません (順位を出すと空で作られます)";
  std::string cannot_create;
  std::int64_t bytes = 0;
  std::int64_t records = 0;
  int mask = 0x5A;
  bool mask_given = false;
  std::int64_t masked = 0;
  std::int64_t plain = 0;
  std::vector<std::string> verdict;  // the lines of the mask's verdict
  std::int64_t in_use_fits = 0;
  std::vector<int> fitting_all;
  int fitting_most = -1;  // -1: null
  std::int64_t fitting_most_records = 0;
  std::array<Listed, 7> findings;  // in the order of the text
  int problems = 0;
  // Where the mask in use does not fit every masked record and another
  // does: that mask, and the findings and problems with it; else -1.
  int with_mask = -1;
  std::array<Listed, 7> with_findings;
  int with_problems = 0;
};

// What the check finds of the small board's user file (fixtures::smallBoard,
// smallUserFile): three sound records,
// the second stored plain, all read with the built-in mask.
void soundSmallUserFile(Expected& e) {
  e.bytes = 3 * 2048;
  e.records = 3;
  e.masked = 2;
  e.plain = 1;
  e.verdict = {"0x5A はマスクありの全レコードに合います"};
  e.in_use_fits = 2;
  e.fitting_all = {0x5A};
  e.fitting_most = 0x5A;
  e.fitting_most_records = 2;
}

const char* const kFindingLabels[] = {"マスクが合わない",
                                      "レコード番号が位置と違う",
                                      "未来の日付のカウンタ",
                                      "負のカウンタ",
                                      "合計が今月より少ない",
                                      "重複するユーザー ID",
                                      "ハンドルに制御文字・不正なバイト"};
const char* const kFindingNames[] = {"mask_misfit",      "record_number",          "future_stamp",
                                     "negative_counter", "total_below_this_month", "repeated_user_id",
                                     "handle_bytes"};

std::string hexMask(int mask) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", mask);
  return text;
}

// One line: two blanks, the label in a column of 34 bytes, the value.
std::string line(std::string_view label_utf8, std::string_view value_utf8) {
  return "  " + padRight(shiftJis(label_utf8), 34) + shiftJis(value_utf8) + "\n";
}

// The text before the lines of the files.
std::string head(const std::string& directory) {
  std::string text(1, '\n');
  text += shiftJis("  【ボードの点検】\n");
  text += line("ディレクトリ", directory);
  return text;
}

std::string systemLines(const Expected& e) {
  return line("KT.BIN", "使えます") + line("レコード 0 の ID", e.record0_id) +
         line("予約 ID", e.reserved_id) + line("ID の接頭辞", e.id_prefix);
}

// The lines of the findings.
std::string findingLines(const std::array<Listed, 7>& findings) {
  std::string text;
  for (std::size_t f = 0; f < findings.size(); ++f) {
    const Listed& l = findings[f];
    std::string value = std::to_string(l.count) + " 件";
    if (!l.first.empty()) {
      value += "  レコード";
      for (std::int32_t n : l.first) value.append(" ").append(std::to_string(n));
      if (l.count > static_cast<std::int64_t>(l.first.size())) value += " ほか";
    }
    text += line(kFindingLabels[f], value);
  }
  return text;
}

std::string verdict(int problems) {
  return problems == 0 ? shiftJis("  問題はありません\n")
                       : shiftJis("  問題が " + std::to_string(problems) + " 項目あります\n");
}

// The whole text of a check, in Shift-JIS with CR LF.
std::string checkText(const Expected& e) {
  std::string text = head(e.shown_directory.empty() ? e.directory : e.shown_directory) +
                     line("時刻", kCheckedAt) + systemLines(e);
  std::string mask = hexMask(e.mask) + (e.mask_given ? " (--mask)" : " (既定)");
  if (!e.found) {
    text += line("ID.DAT", e.missing_line) + line("マスク", mask);
  } else {
    std::int64_t partial = e.bytes % 2048;
    text += line("ID.DAT", std::to_string(e.bytes) + " バイト、" + std::to_string(e.records) + " レコード");
    text +=
        line("末尾の半端なバイト", partial == 0 ? "なし" : std::to_string(partial) + " バイト (読みません)");
    text += line("マスク", mask) + line("マスクあり", std::to_string(e.masked) + " レコード") +
            line("マスクなし", std::to_string(e.plain) + " レコード");
    for (std::size_t k = 0; k < e.verdict.size(); ++k)
      text += line(k == 0 ? "マスクの判定" : "", e.verdict[k]);
    text += findingLines(e.findings);
  }
  text += verdict(e.problems);
  if (e.with_mask >= 0) {
    text += shiftJis("\n  【--mask=" + hexMask(e.with_mask) + " で読んだ場合】\n");
    text += findingLines(e.with_findings) + verdict(e.with_problems);
  }
  return expected::crlf(text);
}

// Checks the document at argv[1] as strict JSON in UTF-8 with LF line ends
// with exactly the fields it must have, each of its type, and writes it
// flattened, a line a field. Exits 1 with the reason on the first fault.
constexpr char kPythonFlatten[] = R"PY(
import json, sys

def fail(why):
    sys.stderr.write(why + '\n')
    sys.exit(1)

raw = open(sys.argv[1], 'rb').read()
if b'\r' in raw or not raw.endswith(b'}\n'):
    fail('not a document of LF lines')
doc = json.loads(raw.decode('utf-8'), parse_constant=lambda name: fail('no JSON: ' + name))

def typed(obj, fields, where):
    if not isinstance(obj, dict) or sorted(obj) != sorted(fields):
        fail(where + ' has the fields ' + repr(sorted(obj) if isinstance(obj, dict) else obj))
    for name, kinds in fields.items():
        if type(obj[name]) not in kinds:
            fail(where + '.' + name + ' is ' + repr(obj[name]))

fields = {'check_format_version': [int], 'program': [str], 'checked_at': [str], 'directory': [str],
          'system_file': [dict], 'user_file': [dict], 'mask': [dict], 'findings': [dict], 'problems': [int],
          'with_fitting_mask': [dict, type(None)]}
if 'directory_bytes' in doc:
    fields['directory_bytes'] = [str]
    if list(doc).index('directory_bytes') != list(doc).index('directory') + 1:
        fail('directory_bytes is not next to directory')
typed(doc, fields, 'the document')
s = doc['system_file']
typed(s, {'record0_id': [str], 'reserved_id': [str], 'id_prefix': [str]}, 'system_file')
u = doc['user_file']
typed(u, {'found': [bool], 'bytes': [int], 'records': [int], 'partial_bytes': [int],
          'creatable': [bool, type(None)], 'cannot_create': [dict, type(None)]}, 'user_file')
if (u['creatable'] is None) != u['found'] or (u['cannot_create'] is None) != (u['creatable'] is not False):
    fail('creatable and cannot_create do not go with found')
m = doc['mask']
typed(m, {'in_use': [int], 'given': [bool], 'masked_records': [int], 'plain_records': [int],
          'in_use_fits': [int], 'fitting_all': [list], 'fitting_most': [int, type(None)],
          'fitting_most_records': [int]}, 'mask')
names = ['mask_misfit', 'record_number', 'future_stamp', 'negative_counter', 'total_below_this_month',
         'repeated_user_id', 'handle_bytes']
out = ['check_format_version %d' % doc['check_format_version'], 'program ' + doc['program'],
       'checked_at ' + doc['checked_at'], 'directory ' + doc['directory']]
if 'directory_bytes' in doc:
    out.append('directory_bytes ' + doc['directory_bytes'])
out += [
       'system_file %s|%s|%s' % (s['record0_id'], s['reserved_id'], s['id_prefix']),
       'user_file %s|%d|%d|%d|%s|%s' % (u['found'], u['bytes'], u['records'], u['partial_bytes'], u['creatable'],
                                       json.dumps(u['cannot_create'], ensure_ascii=False, sort_keys=True)),
       'mask %d|%s|%d|%d|%d|%s|%s|%d' % (m['in_use'], m['given'], m['masked_records'], m['plain_records'],
                                        m['in_use_fits'], ','.join(str(x) for x in m['fitting_all']),
                                        m['fitting_most'], m['fitting_most_records'])]
def findings(obj, where):
    if list(obj) != names:
        fail(where + ' ' + repr(list(obj)))
    for name in names:
        f = obj[name]
        typed(f, {'records': [int], 'first_records': [list]}, name)
        out.append('finding %s %d|%s' % (name, f['records'], ','.join(str(x) for x in f['first_records'])))
findings(doc['findings'], 'findings')
out.append('problems %d' % doc['problems'])
w = doc['with_fitting_mask']
if w is not None:
    typed(w, {'mask': [int], 'findings': [dict], 'problems': [int]}, 'with_fitting_mask')
    out.append('with_fitting_mask %d' % w['mask'])
    findings(w['findings'], 'with_fitting_mask.findings')
    out.append('problems %d' % w['problems'])
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)PY";

// The flattening of the document a check must write.
std::string checkFlat(const Expected& e) {
  auto join = [](const auto& items) {
    std::string text;
    for (const auto& item : items) {
      if (!text.empty()) text += ',';
      text += std::to_string(item);
    }
    return text;
  };
  std::string flat = "check_format_version 1\nprogram korven 1.06\nchecked_at " + std::string(kCheckedAt) +
                     "\ndirectory " + e.directory +
                     (e.directory_bytes.empty() ? "" : "\ndirectory_bytes " + e.directory_bytes) +
                     "\nsystem_file " + e.record0_id + "|" + e.reserved_id + "|" + e.id_prefix +
                     "\nuser_file " + (e.found ? "True" : "False") + "|" + std::to_string(e.bytes) + "|" +
                     std::to_string(e.records) + "|" + std::to_string(e.bytes % 2048) + "|" +
                     (e.found                   ? "None"
                      : e.cannot_create.empty() ? "True"
                                                : "False") +
                     "|" + (e.cannot_create.empty() ? "null" : e.cannot_create) + "\n";
  flat += "mask " + std::to_string(e.mask) + "|" + (e.mask_given ? "True" : "False") + "|" +
          std::to_string(e.masked) + "|" + std::to_string(e.plain) + "|" + std::to_string(e.in_use_fits) +
          "|" + join(e.fitting_all) + "|" + (e.fitting_most < 0 ? "None" : std::to_string(e.fitting_most)) +
          "|" + std::to_string(e.fitting_most_records) + "\n";
  auto findings = [&join](const std::array<Listed, 7>& listed, int problems) {
    std::string text;
    for (std::size_t f = 0; f < listed.size(); ++f) {
      text += "finding " + std::string(kFindingNames[f]) + " " + std::to_string(listed[f].count) + "|" +
              join(listed[f].first) + "\n";
    }
    return text + "problems " + std::to_string(problems) + "\n";
  };
  flat += findings(e.findings, e.problems);
  if (e.with_mask >= 0) {
    flat += "with_fitting_mask " + std::to_string(e.with_mask) + "\n" +
            findings(e.with_findings, e.with_problems);
  }
  return flat;
}

// Python's flattening of a document, or "" after a failure.
std::string flatten(const BoardDir& dir, const std::string& document) {
  std::string path = dir.root() + "/check.json";
  EXPECT_EQ(board::writeFile(path, document), 0);
  harness::Result python = harness::runHostTool({"/usr/bin/python3", "-c", kPythonFlatten, path});
  EXPECT_EQ(python.status, 0) << "Python: " << python.err;
  return python.status == 0 ? python.out : "";
}

harness::Run checkRun(std::vector<std::string> args) {
  harness::Run run;
  run.args = std::move(args);
  run.fake_time = fixtures::kPinnedTime;
  return run;
}

// Runs the check as text and as JSON and compares both with e; the status
// is 0 when nothing is wrong and 4 when something is.
void expectCheck(const BoardDir& dir, const std::vector<std::string>& options, const Expected& e) {
  std::vector<std::string> args = {"--check"};
  args.insert(args.end(), options.begin(), options.end());
  int status = e.problems == 0 ? 0 : 4;
  std::string progress = e.found ? harness::progress(e.records) : "";
  harness::Result text = dir.run(checkRun(args));
  harness::expectResult(text, checkText(e), progress, status);
  args.push_back("--json");
  harness::Result json = dir.run(checkRun(args));
  EXPECT_EQ(json.status, status);
  EXPECT_EQ(json.err, progress);
  EXPECT_EQ(flatten(dir, json.out), checkFlat(e));
}

// ---------------------------------------------------------------------------
// A sound board, and one with every finding.

TEST(BoardCheck, SoundBoardHasNothingWrong) {
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());  // three users, the second stored plain
  Expected e;
  e.directory = shownDirectory(dir);
  soundSmallUserFile(e);
  expectCheck(dir, {}, e);
}

// Record i of the board breaks rule i, so each finding names its own
// records; the rest are sound. ID.DAT ends in 100 bytes of a record.
std::string everyFindingUserFile() {
  using fixtures::counts;
  auto user = [](const char* handle) {
    return fixtures::userWith(
        handle, {.total = counts(10, 600), .this_month = counts(4, 60), .last_month = counts(3, 30)});
  };
  std::vector<board::User> users(13, user("sound"));
  users[1].record_number = 9;                                    // not its index
  users[2].counters_stamp = fixtures::kPinnedNow + 60;           // a minute ahead
  users[3].last_month.counters[userfile::kMailSent] = -4;        // negative
  users[4].this_month.counters[userfile::kAccessSeconds] = 700;  // above the total's 600
  users[5].handle = "\x1B]0;title\x07";                          // control bytes
  users[6].handle = "ok\x82";                                    // a lead byte alone
  users[8].record_number = 9;                                    // again not its index
  users[11].record_number = userfile::kEmptyRecordNumber;        // an empty record: no finding
  // Records 7 and 10 written with another mask, and of no handle, counter
  // or stamp: read with the mask built in, their bytes differ by 0x66 each
  // from what was written, which breaks no rule but the record number's.
  users[7] = users[10] = board::User{};
  std::string bytes;
  for (std::size_t i = 0; i < users.size(); ++i) {
    unsigned char mask = i == 7 || i == 10 ? 0x3C : 0x5A;  // record 12 plain
    users[i].masked = i != 12;
    bytes += board::encodeUserRecord(users[i], static_cast<std::int32_t>(i), mask);
  }
  return bytes + std::string(100, '\0');
}

TEST(BoardCheck, BoardWithEveryFinding) {
  BoardDir dir;
  board::SystemSettings settings;
  settings.record0_id = "KT000003";  // record 3's ID too
  dir.write("KT.BIN", board::encodeSystemFile(settings));
  dir.write("ID.DAT", everyFindingUserFile());
  Expected e;
  e.directory = shownDirectory(dir);
  e.record0_id = "KT000003";
  e.bytes = 13 * 2048 + 100;
  e.records = 13;
  e.masked = 12;
  e.plain = 1;
  // Records 1 and 8 fit no mask, 7 and 10 fit 0x3C; 11, the empty record,
  // fits 0x5A.
  e.verdict = {"0x5A はマスクありの 12 件のうち 8 件に合います", "全レコードに合うマスクはありません",
               "いちばん多く合うのは 0x5A の 8 件です"};
  e.in_use_fits = 8;
  e.fitting_most = 0x5A;
  e.fitting_most_records = 8;
  e.findings[0] = {4, {1, 7, 8, 10}};
  e.findings[1] = {4, {1, 7, 8, 10}};
  e.findings[2] = {1, {2}};
  e.findings[3] = {1, {3}};
  e.findings[4] = {1, {4}};
  e.findings[5] = {1, {3}};
  e.findings[6] = {2, {5, 6}};
  e.problems = 8;  // the seven findings and the partial record
  expectCheck(dir, {}, e);
}

// ---------------------------------------------------------------------------
// Boards written with one mask, or plain, or mixed, each checked with the
// mask built in and with --mask.

struct MaskCase {
  std::string name;
  // Per record: a mask, -1 for a plain record, or kNoMaskFits for a record
  // masked with 0x5A whose record number is another record's.
  std::vector<int> written_with;
  std::vector<std::string> options;
  int in_use;
  std::vector<std::string> verdict;
  std::int64_t in_use_fits;
  std::vector<int> fitting_all;
  int fitting_most;
  std::int64_t fitting_most_records;
  Listed misfits;
  int with_mask = -1;  // another mask that fits every masked record, read with which the board is sound
};

// A masked record of a record number that no mask unmasks to its index
// or to -2.
constexpr int kNoMaskFits = -2;

class CheckMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CheckMask, SaysWhichMaskFits) {
  const MaskCase& c = GetParam();
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  std::string bytes;
  // Records from index 2: index 1 alone also fits a mask's complement.
  // No handle, counter or stamp: read with a mask that does not fit, a
  // record's bytes differ from what was written by one byte each (0x66 or
  // 0x5A here), which breaks no rule but the record number's.
  board::User sound;
  sound.masked = false;
  bytes += board::encodeUserRecord(sound, 0) + board::encodeUserRecord(sound, 1);
  std::int64_t masked = 0;
  for (std::size_t i = 0; i < c.written_with.size(); ++i) {
    board::User user = sound;
    user.masked = c.written_with[i] != -1;
    masked += user.masked ? 1 : 0;
    int mask = c.written_with[i];
    if (mask == kNoMaskFits) {
      user.record_number = 9;
      mask = 0x5A;
    }
    bytes += board::encodeUserRecord(user, static_cast<std::int32_t>(i + 2),
                                     static_cast<unsigned char>(mask & 0xFF));
  }
  dir.write("ID.DAT", bytes);
  Expected e;
  e.directory = shownDirectory(dir);
  e.records = static_cast<std::int64_t>(c.written_with.size()) + 2;
  e.bytes = e.records * 2048;
  e.mask = c.in_use;
  e.mask_given = !c.options.empty();
  e.masked = masked;
  e.plain = e.records - masked;
  e.verdict = c.verdict;
  e.in_use_fits = c.in_use_fits;
  e.fitting_all = c.fitting_all;
  e.fitting_most = c.fitting_most;
  e.fitting_most_records = c.fitting_most_records;
  e.findings[0] = c.misfits;
  e.findings[1] = c.misfits;
  e.problems = c.misfits.count > 0 ? 2 : 0;
  e.with_mask = c.with_mask;
  expectCheck(dir, c.options, e);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, CheckMask,
    ::testing::Values(
        MaskCase{"Written5A",
                 {0x5A, 0x5A, 0x5A},
                 {},
                 0x5A,
                 {"0x5A はマスクありの全レコードに合います"},
                 3,
                 {0x5A},
                 0x5A,
                 3,
                 {}},
        MaskCase{
            "Written3CReadWithTheBuiltIn",
            {0x3C, 0x3C, 0x3C},
            {},
            0x5A,
            {"0x5A はマスクありの 3 件のうち 0 件に合います", "全レコードに合うのは 0x3C です (--mask=0x3C)"},
            0,
            {0x3C},
            0x3C,
            3,
            {3, {2, 3, 4}},
            0x3C},
        MaskCase{"Written3CReadWithMask",
                 {0x3C, 0x3C, 0x3C},
                 {"--mask=0x3C"},
                 0x3C,
                 {"0x3C はマスクありの全レコードに合います"},
                 3,
                 {0x3C},
                 0x3C,
                 3,
                 {}},
        MaskCase{"Written3CReadWithDecimalMask",
                 {0x3C, 0x3C, 0x3C},
                 {"--mask=60"},
                 0x3C,
                 {"0x3C はマスクありの全レコードに合います"},
                 3,
                 {0x3C},
                 0x3C,
                 3,
                 {}},
        MaskCase{
            "Written00ReadWithTheBuiltIn",
            {0x00, 0x00},
            {},
            0x5A,
            {"0x5A はマスクありの 2 件のうち 0 件に合います", "全レコードに合うのは 0x00 です (--mask=0x00)"},
            0,
            {0x00},
            0x00,
            2,
            {2, {2, 3}},
            0x00},
        MaskCase{"Written00ReadWithMask",
                 {0x00, 0x00},
                 {"--mask=0"},
                 0x00,
                 {"0x00 はマスクありの全レコードに合います"},
                 2,
                 {0x00},
                 0x00,
                 2,
                 {}},
        MaskCase{"Plain", {-1, -1, -1}, {}, 0x5A, {"マスクありのレコードはありません"}, 0, {}, -1, 0, {}},
        MaskCase{"PlainReadWithMask",
                 {-1, -1},
                 {"--mask=0x3C"},
                 0x3C,
                 {"マスクありのレコードはありません"},
                 0,
                 {},
                 -1,
                 0,
                 {}},
        MaskCase{"MixedPlainAnd5A",
                 {0x5A, -1, 0x5A, -1},
                 {},
                 0x5A,
                 {"0x5A はマスクありの全レコードに合います"},
                 2,
                 {0x5A},
                 0x5A,
                 2,
                 {}},
        MaskCase{"MixedMasks",
                 {0x5A, 0x3C, 0x3C, -1, 0x3C},
                 {},
                 0x5A,
                 {"0x5A はマスクありの 4 件のうち 1 件に合います", "全レコードに合うマスクはありません",
                  "いちばん多く合うのは 0x3C の 3 件です"},
                 1,
                 {},
                 0x3C,
                 3,
                 {3, {3, 4, 6}}},
        MaskCase{"MixedMasksReadWithTheMost",
                 {0x5A, 0x3C, 0x3C, -1, 0x3C},
                 {"--mask=0x3c"},
                 0x3C,
                 {"0x3C はマスクありの 4 件のうち 3 件に合います", "全レコードに合うマスクはありません",
                  "いちばん多く合うのは 0x3C の 3 件です"},
                 3,
                 {},
                 0x3C,
                 3,
                 {1, {2}}},
        // Two masks fit two records each: the lower is named.
        MaskCase{"MasksThatFitEquallyMany",
                 {0x5A, 0x3C, 0x5A, 0x3C},
                 {},
                 0x5A,
                 {"0x5A はマスクありの 4 件のうち 2 件に合います", "全レコードに合うマスクはありません",
                  "いちばん多く合うのは 0x3C の 2 件です"},
                 2,
                 {},
                 0x3C,
                 2,
                 {2, {3, 5}}},
        // No mask fits any record: none fits the most either.
        MaskCase{"NoMaskFitsAnyRecord",
                 {kNoMaskFits, kNoMaskFits},
                 {},
                 0x5A,
                 {"0x5A はマスクありの 2 件のうち 0 件に合います", "全レコードに合うマスクはありません"},
                 0,
                 {},
                 -1,
                 0,
                 {2, {2, 3}}}),
    unit::NamedBy<&MaskCase::name>());

// ---------------------------------------------------------------------------
// ID.DAT missing, empty, or of more records than user IDs tell apart.

TEST(BoardCheck, MissingUserFileIsAFindingAndIsNotCreated) {
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  Expected e;
  e.directory = shownDirectory(dir);
  e.found = false;
  e.problems = 1;
  expectCheck(dir, {}, e);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"KT.BIN", "korven"}));
}

// run started through wrapper (setpriv to another user), which has no
// share of libfaketime's memory: the clock is pinned by the fault library,
// preloaded from a copy in dir's folder, which that user can read wherever
// the build lies (a build under /root is closed to it).
harness::Run asUser(harness::Run run, const std::vector<std::string>& wrapper, const BoardDir& dir) {
  if (wrapper.empty()) return run;
  std::ifstream in(KORVEN_FAULT_SHIM, std::ios::binary);
  std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string copy = dir.root() + "/fault_shim.so";
  EXPECT_FALSE(library.empty()) << KORVEN_FAULT_SHIM;
  EXPECT_EQ(board::writeFile(copy, library), 0);
  EXPECT_EQ(chmod(copy.c_str(), 0755), 0);
  run.wrapper = wrapper;
  run.fake_time.clear();
  run.env = {"LD_PRELOAD=" + copy, "KORVEN_FAULT_NOW=" + std::to_string(fixtures::kPinnedNow),
             "ASAN_OPTIONS=verify_asan_link_order=0"};
  return run;
}

// A missing ID.DAT that a ranking cannot create, and why: a link to
// nothing, which a ranking never follows to create its target, and a
// directory that the user running korven cannot write. A ranking run as
// the same user then fails as the check says, and neither creates anything.
TEST(BoardCheck, MissingUserFileThatARankingCannotCreate) {
  KORVEN_SKIP_ON_WINDOWS("links and the modes of directories are POSIX's");
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link to nothing" : "a directory that cannot be written");
    BoardDir dir;
    dir.write("KT.BIN", board::encodeSystemFile({}));
    Expected e;
    e.directory = shownDirectory(dir);
    e.found = false;
    e.problems = 1;
    std::vector<std::string> wrapper;
    if (link) {
      ASSERT_EQ(symlink("gone/ID.DAT", dir.file("ID.DAT").c_str()), 0);
      e.missing_line = "見つかりません (リンク先の gone/ID.DAT がないため、順位を出すと失敗します)";
      e.cannot_create = R"({"link_target": "gone/ID.DAT", "reason": "dangling_link"})";
    } else {
      if (geteuid() == 0) {
        // Root may write any directory: the check runs as nobody.
        wrapper = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        ASSERT_EQ(chmod(dir.root().c_str(), 0755), 0);
      }
      ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
      std::string reason = std::strerror(EACCES);
      e.missing_line = "見つかりません (ディレクトリに作れないため、順位を出すと失敗します: " + reason + ")";
      e.cannot_create = R"({"error": ")" + reason + R"(", "reason": "directory"})";
    }
    std::vector<std::string> names = dir.names();
    for (bool json : {false, true}) {
      harness::Run run = asUser(checkRun({"--check"}), wrapper, dir);
      if (json) run.args.push_back("--json");
      harness::Result r = dir.run(run);
      EXPECT_EQ(r.status, 4);
      EXPECT_EQ(r.err, "");
      if (json) {
        EXPECT_EQ(flatten(dir, r.out), checkFlat(e));
      } else {
        EXPECT_EQ(r.out, checkText(e));
      }
    }
    harness::expectResult(dir.run(asUser(checkRun({"w", "-t"}), wrapper, dir)), harness::userFileError(), "",
                          255);
    EXPECT_EQ(dir.names(), names);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  }
}

TEST(BoardCheck, EmptyUserFileHasNothingWrong) {
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  dir.write("ID.DAT", "");
  Expected e;
  e.directory = shownDirectory(dir);
  e.verdict = {"マスクありのレコードはありません"};
  expectCheck(dir, {}, e);
}

TEST(BoardCheck, UserIdsRepeatPastRecord65536) {
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  // 65,540 plain records of zeros (a sparse file): records 65,537 to
  // 65,539 have the IDs of records 1 to 3.
  dir.write("ID.DAT", "");
  ASSERT_EQ(truncate(dir.file("ID.DAT").c_str(), 65540 * 2048), 0);
  harness::Result r = dir.run(checkRun({"--check"}));
  EXPECT_EQ(r.status, 4);
  auto has = [&r](std::string_view label, std::string_view value) {
    return r.out.find(expected::crlf(line(label, value))) != std::string::npos;
  };
  EXPECT_TRUE(has("重複するユーザー ID", "3 件  レコード 65537 65538 65539")) << r.out;
  // Their record_number is 0, not their index.
  EXPECT_TRUE(has("レコード番号が位置と違う", "65539 件  レコード 1 2 3 4 5 6 7 8 9 10 ほか")) << r.out;
}

// ---------------------------------------------------------------------------
// The directory as the system names it: in the locale's character set (the
// C locale's taken for UTF-8), in the text as the code page has it and in
// the document in UTF-8, with its bytes beside it where they are no text.

struct NameCase {
  std::string name;
  std::string directory;         // its name's bytes
  std::vector<std::string> env;  // the locale
  std::string shown_utf8;        // in the text
  std::string json_utf8;         // in the document
  bool exact;                    // no directory_bytes
  bool on_windows;               // also for korven.exe, under wine's code page 932
  const char* locale = nullptr;  // needed, or the case skips
};

class CheckDirectoryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CheckDirectoryName, IsShownAsTheSystemNamesIt) {
  const NameCase& c = GetParam();
  if (harness::target().windows && !c.on_windows) GTEST_SKIP() << "a POSIX locale's case";
  if (c.locale != nullptr && !harness::hasLocale(c.locale))
    GTEST_SKIP() << "no locale " << c.locale << " here";
  BoardDir dir;
  std::string path = dir.root() + "/" + c.directory;
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  ASSERT_EQ(board::writeFile(path + "/KT.BIN", board::encodeSystemFile({})), 0);
  ASSERT_EQ(board::writeFile(path + "/ID.DAT", fixtures::smallUserFile()), 0);
  ASSERT_EQ(symlink(harness::target().program.c_str(), (path + "/korven").c_str()), 0);
  Expected e;
  std::string prefix = dir.root();
  if (harness::target().windows) {
    prefix = "Z:" + prefix;
    for (char& ch : prefix) {
      if (ch == '/') ch = '\\';
    }
    prefix += '\\';
  } else {
    prefix += '/';
  }
  e.directory = prefix + c.json_utf8;
  e.shown_directory = prefix + c.shown_utf8;
  if (!c.exact) {
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char b : dir.root() + "/" + c.directory) {
      e.directory_bytes += kHex[b >> 4];
      e.directory_bytes += kHex[b & 15];
    }
  }
  soundSmallUserFile(e);
  for (bool json : {false, true}) {
    harness::Run run = checkRun({"--check"});
    if (json) run.args.push_back("--json");
    run.program = path + "/korven";
    run.env = c.env;
    harness::Result r = dir.run(run);
    EXPECT_EQ(r.status, 0);
    if (json) {
      EXPECT_EQ(flatten(dir, r.out), checkFlat(e));
    } else {
      EXPECT_EQ(r.out, checkText(e));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, CheckDirectoryName,
    ::testing::Values(
        NameCase{"Utf8", "ボード", {"LANG=C.UTF-8"}, "ボード", "ボード", true, true},
        NameCase{"Utf8InTheCLocale", "ボード", {}, "ボード", "ボード", true, false},
        NameCase{"Utf8LackingInTheCodePage", "café", {"LC_ALL=C.UTF-8"}, "caf?", "café", true, false},
        NameCase{"NoText", "\xFF\xFE", {"LC_ALL=C.UTF-8"}, "??", "\uFFFD\uFFFD", false, false},
        NameCase{"ShiftJisInTheCLocale",
                 "\x83\x7B\x81\x5B\x83\x68",
                 {},
                 "?{?[?h",
                 "\uFFFD{\uFFFD[\uFFFDh",
                 false,
                 false},
        NameCase{"ShiftJisInAShiftJisLocale",
                 "\x83\x7B\x81\x5B\x83\x68",
                 {"LC_ALL=ja_JP.SJIS"},
                 "ボード",
                 "ボード",
                 true,
                 false,
                 "ja_JP.SJIS"},
        NameCase{"EucJpInAnEucJpLocale",
                 "\xA5\xDC\xA1\xBC\xA5\xC9",
                 {"LC_ALL=ja_JP.EUC-JP"},
                 "ボード",
                 "ボード",
                 true,
                 false,
                 "ja_JP.EUC-JP"}),
    unit::NamedBy<&NameCase::name>());

// ---------------------------------------------------------------------------
// Files that cannot be used: the lines so far, then the usual text and 255;
// with --json the usual text alone.

struct UnusableCase {
  std::string name;
  int kt;                               // 0: missing, 1: 2047 bytes, 2: a directory, 3: sound
  int id;                               // 0: missing, 1: a directory, 2: sound
  std::vector<std::string> lines_utf8;  // after the directory: label, value, ...
  bool user_file_error;
};

class CheckUnusable : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(CheckUnusable, GivesTheUsualText) {
  const UnusableCase& c = GetParam();
  BoardDir dir;
  if (c.kt == 1) dir.write("KT.BIN", std::string(2047, '\0'));
  if (c.kt == 2) {
    ASSERT_EQ(mkdir(dir.file("KT.BIN").c_str(), 0755), 0);
  }
  if (c.kt == 3) dir.write("KT.BIN", board::encodeSystemFile({}));
  if (c.id == 1) {
    ASSERT_EQ(mkdir(dir.file("ID.DAT").c_str(), 0755), 0);
  }
  if (c.id == 2) dir.write("ID.DAT", fixtures::smallUserFile());
  std::string text = head(shownDirectory(dir));
  for (std::size_t k = 0; k + 1 < c.lines_utf8.size(); k += 2)
    text += line(c.lines_utf8[k], c.lines_utf8[k + 1]);
  std::string usual = c.user_file_error ? harness::userFileError() : harness::systemFileError();
  harness::expectResult(dir.run(checkRun({"--check"})), expected::crlf(text) + usual, "", 255);
  harness::expectResult(dir.run(checkRun({"--check", "--json"})), usual, "", 255);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckUnusable,
    ::testing::Values(UnusableCase{"NoSystemFile", 0, 2, {"KT.BIN", "見つかりません"}, false},
                      UnusableCase{"NothingThere", 0, 0, {"KT.BIN", "見つかりません"}, false},
                      UnusableCase{"ShortSystemFile", 1, 2, {"KT.BIN", "2048 バイトに足りません"}, false},
                      UnusableCase{"SystemFileDirectory",
                                   2,
                                   2,
                                   {"KT.BIN", "開けません (読めないか、通常のファイルではありません)"},
                                   false},
                      UnusableCase{"UserFileDirectory",
                                   3,
                                   1,
                                   {"KT.BIN", "使えます", "レコード 0 の ID", "SYSOP", "予約 ID", "GUEST",
                                    "ID の接頭辞", "KT", "ID.DAT",
                                    "開けません (読めないか、通常のファイルではありません)"},
                                   true}),
    unit::NamedBy<&UnusableCase::name>());

// ---------------------------------------------------------------------------
// The command line, the streams and the read.

TEST(BoardCheck, TakesNoArgumentsAfterTheOptions) {
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check", "w"}, {"--check", "--", "-m"}, {"--json", "--check", ""}}) {
    harness::expectResult(dir.run(args), "", harness::usageText(), 255);
  }
}

// A directory that korven cannot turn into an absolute path (the current
// directory is gone, so the system has none) is shown as it was given.
TEST(BoardCheck, DirectoryWithoutACurrentDirectoryIsShownAsGiven) {
  KORVEN_SKIP_ON_WINDOWS("a removed current directory is POSIX's");
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  harness::Run run;
  run.args = {"--check"};
  // Started as ./korven from a directory that is removed before the start:
  // the home directory is ".", which no longer holds KT.BIN.
  run.wrapper = {
      "/bin/bash", "-c",
      "d=$(/usr/bin/mktemp -d) && cd \"$d\" && /usr/bin/rmdir \"$d\" && exec -a ./korven \"$0\" \"$@\""};
  harness::Result r = dir.run(run);
  harness::expectResult(
      r, expected::crlf(head(".") + line("KT.BIN", "見つかりません")) + harness::systemFileError(), "", 255);
}

// A check that cannot be written ends with 1, on a sound board and on one
// with findings (whose 4 the write error takes the place of).
TEST(BoardCheck, OutputThatTakesNothingIsAWriteError) {
  KORVEN_SKIP_ON_WINDOWS("/dev/full is Linux's");
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "a sound board" : "a board with a partial record");
    BoardDir dir;
    dir.writeBoard(fixtures::smallBoard());
    if (!sound) dir.write("ID.DAT", fixtures::smallUserFile() + std::string(100, '\0'));
    for (bool json : {false, true}) {
      harness::Run run = checkRun({"--check"});
      if (json) run.args.push_back("--json");
      run.streams.stdout_path = "/dev/full";
      harness::Result r = dir.run(run);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(harness::isWriteError(
          r.err, harness::progress(3) + "\r\nkorven: cannot write the board check: ", ENOSPC))
          << r.err;
    }
  }
}

TEST(BoardCheck, ReadThatFailsEndsTheCheck) {
  KORVEN_SKIP_ON_WINDOWS("the fault comes from a library preloaded into a POSIX program");
  BoardDir dir;
  dir.writeBoard(harness::countingBoard(199));
  harness::Run run;  // no fake time: its library would take the place of the fault's
  run.args = {"--check"};
  run.env = {std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM,
             "KORVEN_FAULT_FILE=" + dir.file("ID.DAT"),
             "KORVEN_FAULT_AT=" + std::to_string(150 * 2048),
             "KORVEN_FAULT_ERRNO=" + std::to_string(EIO),
             "KORVEN_FAULT_TIMES=-1",
             "ASAN_OPTIONS=verify_asan_link_order=0"};
  harness::Result r = dir.run(run);
  harness::expectResult(
      r, "", harness::progress(150) + "\r\nkorven: cannot read ID.DAT: " + std::strerror(EIO) + "\r\n", 1);
}

// ---------------------------------------------------------------------------
// ID.DAT's size is what the one scan of its records read: the bytes, the
// records and the partial record cannot disagree, nor pass a size the
// system did not give for an empty file.

// A check with the library that makes system calls fail preloaded, its
// clock set by the library, and env added.
harness::Run faultedCheck(std::vector<std::string> args, std::vector<std::string> env) {
  harness::Run run;  // no fake time: its library would take the place of the fault's
  run.args = std::move(args);
  run.env = std::move(env);
  run.env.push_back(std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM);
  run.env.push_back("KORVEN_FAULT_NOW=" + std::to_string(fixtures::kPinnedNow));
  run.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return run;
}

// What a check said of ID.DAT: in the text ("BYTES バイト、RECORDS レコード"
// and the partial bytes) or the document.
struct SizeSaid {
  std::int64_t bytes = -1;
  std::int64_t records = -1;
  std::int64_t partial = -1;
};

SizeSaid sizeInText(const std::string& out) {
  SizeSaid said;
  std::string size_label = expected::crlf(line("ID.DAT", ""));
  size_label.resize(size_label.size() - 2);  // without the line end
  std::size_t at = out.find(size_label);
  if (at == std::string::npos) return said;
  long long bytes = 0, records = 0;
  std::string bytes_unit = shiftJis(" バイト、");
  std::string rest = out.substr(at + size_label.size());
  if (std::sscanf(rest.c_str(), "%lld", &bytes) != 1) return said;
  std::size_t unit = rest.find(bytes_unit);
  if (unit == std::string::npos ||
      std::sscanf(rest.c_str() + unit + bytes_unit.size(), "%lld", &records) != 1)
    return said;
  said.bytes = bytes;
  said.records = records;
  std::string partial_label = expected::crlf(line("末尾の半端なバイト", ""));
  partial_label.resize(partial_label.size() - 2);
  std::size_t partial_at = out.find(partial_label);
  if (partial_at == std::string::npos) return said;
  std::string value = out.substr(partial_at + partial_label.size());
  long long partial = 0;
  if (value.rfind(shiftJis("なし"), 0) == 0) {
    said.partial = 0;
  } else if (std::sscanf(value.c_str(), "%lld", &partial) == 1) {
    said.partial = partial;
  }
  return said;
}

SizeSaid sizeInDocument(const BoardDir& dir, const std::string& document) {
  SizeSaid said;
  std::string flat = flatten(dir, document);
  std::size_t at = flat.find("\nuser_file True|");
  long long bytes, records, partial;
  if (at == std::string::npos ||
      std::sscanf(flat.c_str() + at, "\nuser_file True|%lld|%lld|%lld", &bytes, &records, &partial) != 3) {
    return said;
  }
  said.bytes = bytes;
  said.records = records;
  said.partial = partial;
  return said;
}

// Whether the size said is one a file can have: the records' bytes and
// fewer than a record's after them, and nothing else.
void expectWhole(const SizeSaid& said, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_GE(said.records, 0) << "no size said";
  EXPECT_GE(said.partial, 0);
  EXPECT_LT(said.partial, 2048);
  EXPECT_EQ(said.bytes, said.records * 2048 + said.partial) << "records beyond the bytes, or bytes left over";
}

// A size query that fails (every lseek) changes nothing: the check never
// asks the system for the size, so a board with a partial record is not
// passed off as an empty, sound one.
TEST(CheckSize, SizeQueryThatFailsChangesNothing) {
  KORVEN_SKIP_ON_WINDOWS("the fault comes from a library preloaded into a POSIX program");
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  dir.write("ID.DAT", fixtures::smallUserFile() + std::string(100, '\0'));
  for (bool json : {false, true}) {
    std::vector<std::string> args = {"--check"};
    if (json) args.push_back("--json");
    harness::Result plain = dir.run(faultedCheck(args, {}));
    ASSERT_EQ(plain.status, 4) << "the partial record is a finding";
    SizeSaid said = json ? sizeInDocument(dir, plain.out) : sizeInText(plain.out);
    EXPECT_EQ(said.bytes, 3 * 2048 + 100);
    EXPECT_EQ(said.records, 3);
    EXPECT_EQ(said.partial, 100);
    for (const char* fault : {"lseek:1+:EOVERFLOW", "lseek:1+:EINVAL"}) {
      SCOPED_TRACE(std::string(fault) + (json ? " --json" : ""));
      harness::Result faulted = dir.run(faultedCheck(args, {std::string("KORVEN_FAULT_CALL=") + fault}));
      harness::expectResult(faulted, plain.out, plain.err, plain.status);
    }
  }
}

// ID.DAT rewritten by another program while the check reads it: cut, grown
// with zeros, or both, before a read of the scan. What the check says of
// its size is what it read, records and bytes alike.
struct ResizeCase {
  std::string name;
  std::string resize;  // KORVEN_FAULT_RESIZE
};

class CheckResized : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(CheckResized, RecordsNeverExceedTheBytes) {
  KORVEN_SKIP_ON_WINDOWS("the file is rewritten by a library preloaded into a POSIX program");
  BoardDir dir;
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    dir.writeBoard(harness::countingBoard(199));
    std::vector<std::string> args = {"--check"};
    if (json) args.push_back("--json");
    harness::Run run = faultedCheck(args, {"KORVEN_FAULT_FILE=" + dir.file("ID.DAT"), "KORVEN_FAULT_TIMES=0",
                                           "KORVEN_FAULT_RESIZE=" + GetParam().resize});
    run.user_file_may_change = true;  // the library rewrites it
    harness::Result r = dir.run(run);
    EXPECT_TRUE(r.status == 0 || r.status == 4) << r.status << r.err;
    SizeSaid said = json ? sizeInDocument(dir, r.out) : sizeInText(r.out);
    expectWhole(said, r.out);
    // One progress text for each record read, and one for the read that
    // found none.
    EXPECT_EQ(r.err, harness::progress(static_cast<int>(said.records)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    WhileRead, CheckResized,
    ::testing::Values(ResizeCase{"Cut", "2:" + std::to_string(10 * 2048 + 100)},
                      ResizeCase{"CutToNothing", "2:0"},
                      ResizeCase{"Grown", "2:" + std::to_string(300 * 2048 + 5)},
                      ResizeCase{"GrownThenCut",
                                 "2:" + std::to_string(300 * 2048) + ",3:" + std::to_string(10 * 2048 + 100)},
                      ResizeCase{"CutThenGrown",
                                 "2:" + std::to_string(10 * 2048) + ",3:" + std::to_string(400 * 2048 + 7)}),
    unit::NamedBy<&ResizeCase::name>());

// A file whose size the system does not report (a /proc file says 0 bytes
// and holds more) is as large as what was read of it.
TEST(CheckSize, FileOfNoStatedSizeIsWhatWasRead) {
  KORVEN_SKIP_ON_WINDOWS("/proc is Linux's");
  const char* proc_file = "/proc/kallsyms";
  struct stat info;
  if (stat(proc_file, &info) != 0 || info.st_size != 0 || harness::readFile(proc_file).size() < 2048) {
    GTEST_SKIP() << proc_file << " is not a file of no stated size that holds a record here";
  }
  BoardDir dir;
  dir.write("KT.BIN", board::encodeSystemFile({}));
  ASSERT_EQ(symlink(proc_file, dir.file("ID.DAT").c_str()), 0);
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    harness::Run run = checkRun({"--check"});
    if (json) run.args.push_back("--json");
    harness::Result r = dir.run(run);
    EXPECT_TRUE(r.status == 0 || r.status == 4) << r.status << r.err;
    SizeSaid said = json ? sizeInDocument(dir, r.out) : sizeInText(r.out);
    expectWhole(said, r.out);
    EXPECT_GT(said.records, 0);
  }
}

// ---------------------------------------------------------------------------
// Why KT.BIN could not be used is what went wrong in its one load: a read
// that the system failed, before or after some bytes, is not a short file.

struct SystemReadCase {
  std::string name;
  int fails_at;  // the first byte of KT.BIN that cannot be read
  int error;
};

class CheckSystemFileRead : public ::testing::TestWithParam<SystemReadCase> {};

TEST_P(CheckSystemFileRead, SaysTheSystemsReason) {
  KORVEN_SKIP_ON_WINDOWS("the fault comes from a library preloaded into a POSIX program");
  const SystemReadCase& c = GetParam();
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  std::vector<std::string> env = {"KORVEN_FAULT_FILE=" + dir.file("KT.BIN"),
                                  "KORVEN_FAULT_AT=" + std::to_string(c.fails_at),
                                  "KORVEN_FAULT_ERRNO=" + std::to_string(c.error)};
  std::string text =
      head(shownDirectory(dir)) + line("KT.BIN", "読めません (" + std::string(std::strerror(c.error)) + ")");
  harness::expectResult(dir.run(faultedCheck({"--check"}, env)),
                        expected::crlf(text) + harness::systemFileError(), "", 255);
  harness::expectResult(dir.run(faultedCheck({"--check", "--json"}, env)), harness::systemFileError(), "",
                        255);
  // A ranking says what it always says.
  harness::expectResult(dir.run(faultedCheck({"w", "-l"}, env)), harness::systemFileError(), "", 255);
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckSystemFileRead,
                         ::testing::Values(SystemReadCase{"FirstByte", 0, EIO},
                                           SystemReadCase{"AfterSomeBytes", 100, EIO},
                                           SystemReadCase{"StaleFile", 0, ESTALE}),
                         unit::NamedBy<&SystemReadCase::name>());

}  // namespace

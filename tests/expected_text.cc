/*
 * Builds the text that a run's output is compared with, starting from UTF-8 literals whose lines
 * end in LF. The UTF-8 functions hand these back as they are, while the others pass them through
 * shiftJis and then crlf. Report rows take a separate path: the caller makes them with row() in
 * the encoding it wants, and reportLines only frames them. Nothing is kept between calls, so order
 * matters only within one text, where LF must be expanded once.
 */
#include "tests/expected_text.h"

#include <cstdio>
#include <cstdlib>

#include "tools/board.h"

namespace expected {

std::string crlf(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Working on single bytes is sound after conversion too, because the second byte of a
    // Shift-JIS character is never 0x0A. A CR already present is kept, so CR LF would become CR CR
    // LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string shiftJis(std::string_view utf8) {
  bool ok;
  std::string bytes = board::toShiftJis(utf8, &ok);
  if (!ok) {
    // A string_view need not end in a null byte, so the length is passed as the precision.
    std::fprintf(stderr, "not convertible to Shift-JIS: %.*s\n", static_cast<int>(utf8.size()), utf8.data());
    std::abort();
  }
  return bytes;
}

std::string sjis(std::string_view utf8) { return crlf(shiftJis(utf8)); }

std::string usageUtf8() {
  return "KT utility  KORVEN ver1.05\n"
         "---------------------------------------------------\n"
         "korven [wludrsatc] [-mlat]\n"
         "     w ･･･*メッセージ書込   l ･･･ 一行ボード書込\n"
         "     u ･･･ ファイルアップ   d ･･･ ファイルダウン\n"
         "     r ･･･ メール受信       s ･･･ メール送信\n"
         "     a ･･･ アクセス回数\n"
         "     t ･･･ アクセス時間     c ･･･ チャット時間\n"
         "\n"
         "    -m ･･･ 今月\n"
         "    -l ･･･*先月\n"
         "    -a ･･･ 先月までの合計\n"
         "    -t ･･･ 合計\n";
}

std::string optionsUtf8() {
  return "\n"
         "korven [--top=N] [--json | --template=T] [--mask=N] [wludrsatc] [-mlat]\n"
         "korven --all [--top=N] [--json | --template=T] [--mask=N] [-mlat]\n"
         "korven --check [--json] [--mask=N]\n"
         "korven --print-template=NAME\n"
         "    --all     ･･･ 全 9 項目を一度に\n"
         "    --top=N   ･･･ 上位 N 件まで (N = 1-32767)\n"
         "    --json    ･･･ JSON (UTF-8) で出力\n"
         "    --template=T ･･･ テンプレート T で出力 (bulletin, ansi, html またはファイル)\n"
         "    --print-template=NAME ･･･ 付属のテンプレートを表示\n"
         "    --check   ･･･ ボードを点検\n"
         "    --mask=N  ･･･ ID.DAT のマスク (N = 0-255, 0x00-0xFF)\n"
         "    --help    ･･･ この説明\n"
         "    --version ･･･ バージョン\n";
}

std::string usageText() { return sjis(usageUtf8()); }

std::string systemFileError() { return sjis("KT.BIN がオープンできません"); }

std::string userFileError() { return sjis("ID.DAT がオープンできません"); }

std::string progress(std::int64_t last) {
  std::string out;
  char text[32];
  for (std::int64_t i = 0; i <= last; ++i) {
    // No line end is written: each count starts with CR and overwrites the one before. A last of 1
    // gives "\r#0000\r#0001", a negative one nothing.
    std::snprintf(text, sizeof text, "\r#%04lld", static_cast<long long>(i));
    out += text;
  }
  return out;
}

std::string padLeft(std::string_view text, std::size_t width) {
  // The sizes are compared first because the unsigned subtraction would wrap for a text longer
  // than width.
  std::string out(text.size() < width ? width - text.size() : 0, ' ');
  return out + std::string(text);
}

std::string padRight(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string row(std::int64_t rank, std::string_view value, std::string_view id, std::string_view handle) {
  return "  " + padLeft(std::to_string(rank), 4) + " " + padLeft(value, 10) + " " + padRight(id, 8) + " " +
         std::string(handle);
}

namespace {

// A report around rows with LF line ends, its own texts made by own from
// UTF-8.
std::string reportLines(const std::vector<std::string>& rows, std::string_view total,
                        std::string (*own)(std::string_view)) {
  const std::string rule = "  ---- ---------- -------- ------------------\n";
  std::string text = "\n";
  text += own("  順位            ＩＤ     ハンドル          \n");
  text += rule;
  // Rows are appended unconverted, so they must already be in the encoding that own produces.
  for (const std::string& r : rows) text += r + "\n";
  // In Shift-JIS the label takes 7 bytes, as does "  ---- " in the rule, so the total lines up
  // under the values.
  text += rule + own("  合計 ") + padLeft(total, 10) + "\n";
  return text;
}

std::string asIs(std::string_view utf8) { return std::string(utf8); }

}  // namespace

std::string report(const std::vector<std::string>& rows, std::string_view total) {
  // shiftJis is passed rather than sjis, which would expand the header's LF before crlf does so
  // again.
  return crlf(reportLines(rows, total, shiftJis));
}

std::string reportUtf8(const std::vector<std::string>& rows, std::string_view total) {
  return reportLines(rows, total, asIs);
}

std::string emptyReport() { return report({}, "0"); }

std::string titleUtf8(char category, char period) {
  const char* categories[] = {"メッセージ書込", "一行ボード書込", "ファイルアップ",
                              "ファイルダウン", "メール受信",     "メール送信",
                              "アクセス回数",   "アクセス時間",   "チャット時間"};
  const char* periods[] = {"今月", "先月", "先月までの合計", "合計"};
  std::string_view all_categories(kCategories);
  std::string_view all_periods(kPeriods);
  // The position of a letter in kCategories or kPeriods is the index of its name, so the arrays
  // must keep that order and both letters must occur there: 'd' is at 3, ファイルダウン.
  return std::string("  【") + categories[all_categories.find(category)] + "】" +
         periods[all_periods.find(period)];
}

std::string duration(std::int64_t seconds) {
  std::uint64_t v = static_cast<std::uint64_t>(seconds);
  // Negating as unsigned also works for the lowest int64_t, whose magnitude no int64_t can hold.
  // For -3661, v is 3661 and the text "-01:01:01".
  if (seconds < 0) v = 0 - v;
  char text[40];
  std::snprintf(text, sizeof text, "%s%02llu:%02u:%02u", seconds < 0 ? "-" : "",
                static_cast<unsigned long long>(v / 3600), static_cast<unsigned>(v % 3600 / 60),
                static_cast<unsigned>(v % 60));
  return text;
}

std::string difference(const std::string& actual, const std::string& expected) {
  // Ends as the length of the common prefix. If one string is a prefix of the other, its excerpt
  // is empty.
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  auto excerpt = [at](const std::string& bytes) {
    std::string out;
    for (std::size_t i = at; i < bytes.size() && i < at + 60; ++i) {
      // Without the cast, a byte such as 0x83 could become a negative int and print as FFFFFF83.
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
  };
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at byte " + std::to_string(at) + "\n  actual:   " + excerpt(actual) +
         "\n  expected: " + excerpt(expected);
}

}  // namespace expected

// The texts korven must write, made from what they say rather than from
// the program's own sources: Shift-JIS with CR LF line ends, the report's
// rows and columns, durations, and where two byte strings part. Shared by
// the end-to-end harness, its suites and the whole-run fuzz target, so it
// uses no test framework.
#ifndef KORVEN_TESTS_EXPECTED_TEXT_H_
#define KORVEN_TESTS_EXPECTED_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace expected {

// bytes with every LF turned into CR LF, as korven's streams write them.
std::string crlf(std::string_view bytes);

// utf8 in Shift-JIS, line ends as they are. Ends the program with a
// message when utf8 has a character Shift-JIS lacks (a fault of the test).
std::string shiftJis(std::string_view utf8);

// text with spaces before it (padLeft) or after it (padRight) up to width
// bytes; text of width bytes or more stays as it is.
std::string padLeft(std::string_view text, std::size_t width);
std::string padRight(std::string_view text, std::size_t width);

// utf8 in Shift-JIS with every LF turned into CR LF.
std::string sjis(std::string_view utf8);

// The usage text, the system-file error and the user-file error as the
// tool writes them (the two errors without a line end).
std::string usageText();
std::string systemFileError();
std::string userFileError();
// The usage text in UTF-8, each line ended by an LF.
std::string usageUtf8();
// The lines that --help writes after the usage text, in UTF-8.
std::string optionsUtf8();

// Progress bytes "\r#0000" ... "\r#NNNN" for reads 0 to last, counted in
// full past 9999.
std::string progress(std::int64_t last);

// One report row before its line end, "  %4d %10s %-8s %s" over raw
// bytes: rank, value text, user ID and handle.
std::string row(std::int64_t rank, std::string_view value, std::string_view id, std::string_view handle);

// A whole report around rows as row() makes them: blank line, header,
// rule, the rows, rule and the total figure (already formatted), every LF
// sent as CR LF.
std::string report(const std::vector<std::string>& rows, std::string_view total);
// The same report in UTF-8 around rows given in UTF-8, each line ended by
// an LF.
std::string reportUtf8(const std::vector<std::string>& rows, std::string_view total);

// The report of a board with no nonzero value: no rows, total 0.
std::string emptyReport();

// The categories of --all in the order of its reports, and the periods.
inline constexpr char kCategories[] = "wludrsatc";
inline constexpr char kPeriods[] = "mlat";

// The title line before a report of --all, in UTF-8 without its line end:
// "  【メッセージ書込】先月" for category 'w' and period 'l'.
std::string titleUtf8(char category, char period);

// seconds as [-]HH:MM:SS with at least two hour digits.
std::string duration(std::int64_t seconds);

// Where two byte strings part, with some bytes of each from there, bytes
// outside printable ASCII escaped; for failure messages.
std::string difference(const std::string& actual, const std::string& expected);

}  // namespace expected

#endif  // KORVEN_TESTS_EXPECTED_TEXT_H_

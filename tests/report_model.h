// A model of a whole run of korven over arbitrary KT.BIN and ID.DAT bytes,
// written from the record layout alone: unmask, roll the months over, one
// value per record, sort, rows. It shares no code with the program, so
// the two agreeing says something about both.
#ifndef KORVEN_TESTS_REPORT_MODEL_H_
#define KORVEN_TESTS_REPORT_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace model {

// The user ID of record n under the ID settings of kt (a whole KT.BIN).
std::string userId(std::string_view kt, std::int32_t n);

// Standard output of a run with TZ unset at the moment now (seconds since
// 1970) over the first `records` records of id_dat, ranking category
// (one of "wludrsatc") over period (one of "mlat").
std::string report(std::string_view kt, std::string_view id_dat, std::size_t records, std::int64_t now,
                   char category, char period);

// The same under another zone: month_of gives the month index, (years
// since 1900) * 12 + month, of a stamp in its local time; and with the
// record mask mask (0 to 255; -1 for the one the program is built with).
std::string report(std::string_view kt, std::string_view id_dat, std::size_t records, std::int64_t now,
                   char category, char period, const std::function<int(std::int64_t)>& month_of,
                   int mask = -1);

}  // namespace model

#endif  // KORVEN_TESTS_REPORT_MODEL_H_

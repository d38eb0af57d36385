// One whole run of the tool: the command line, the system record, the
// ranking and the report.
#ifndef KORVEN_RANKING_KORVEN_H_
#define KORVEN_RANKING_KORVEN_H_

#include <string>

#include "support/text_stream.h"

namespace ranking {

// Exit status after the usage text or the system-file error (-1 to DOS).
inline constexpr int kFailureStatus = 255;
// Exit status when the report could not be written.
inline constexpr int kOutputErrorStatus = 1;

// Runs the tool for argv as started from program_path, writing the report
// to out and the usage text and progress to err; flushes both. Returns the
// exit status: 0 after a report, kFailureStatus after the usage text or
// the system-file error, kAbnormalStatus when memory ran out, and
// kOutputErrorStatus when out could not be written.
int runKorven(int argc, const char* const* argv, const std::string& program_path,
              support::TextStream& out, support::TextStream& err);

}  // namespace ranking

#endif  // KORVEN_RANKING_KORVEN_H_

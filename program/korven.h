// One whole run of the tool: the command line, the system record, the
// ranking and the report.
#ifndef KORVEN_PROGRAM_KORVEN_H_
#define KORVEN_PROGRAM_KORVEN_H_

#include <string>

#include "program/exit_status.h"
#include "support/text_stream.h"

namespace program {

// Runs the tool for argv as started from program_path, writing the report
// (or the text of --help, --version or --check) to out and the usage text
// and progress to err; flushes both. Returns the exit status: kSuccess
// after a report (or that text, or a board check that found nothing
// wrong), kCheckFindings when the board check found something wrong,
// kUsageOrDataFileError after the usage text or a data file that cannot be
// used, kOutOfMemory when the table's memory could not be had, and
// kCannotReadOrWrite when the system failed a read of the user file or the
// clock, or out could not be written.
ExitStatus runKorven(int argc, const char* const* argv, const std::string& program_path,
                     support::TextStream& out, support::TextStream& err);

}  // namespace program

#endif  // KORVEN_PROGRAM_KORVEN_H_

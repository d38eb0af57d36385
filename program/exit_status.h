// The tool's exit statuses, one for each way a run can end.
#ifndef KORVEN_PROGRAM_EXIT_STATUS_H_
#define KORVEN_PROGRAM_EXIT_STATUS_H_

namespace program {

enum class ExitStatus : int {
  // The ranking, the text of --help or --version, or a board check that
  // found nothing wrong was written.
  kSuccess = 0,
  // The system failed a read or a write: of the user file (no report), of
  // the clock (nothing ranked or checked) or of standard output; the
  // message on the error stream says which.
  kCannotReadOrWrite = 1,
  // Memory ran out: the abnormal end.
  kOutOfMemory = 3,
  // The board check found something wrong, and said what (not 2, which
  // shells give a command line whose redirection failed).
  kCheckFindings = 4,
  // The usage text (a bad command line or option), or a data file that
  // cannot be used (-1 to DOS).
  kUsageOrDataFileError = 255,
};

}  // namespace program

#endif  // KORVEN_PROGRAM_EXIT_STATUS_H_

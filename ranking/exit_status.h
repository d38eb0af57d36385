// The tool's exit statuses, one for each way a run can end.
#ifndef KORVEN_RANKING_EXIT_STATUS_H_
#define KORVEN_RANKING_EXIT_STATUS_H_

namespace ranking {

enum class ExitStatus : int {
  kReported = 0,      // the report was printed (or the board check found nothing wrong)
  kOutputError = 1,   // the report could not be written
  kReadError = 1,     // the system failed a read of the user file: no report
  kClockError = 1,    // the clock could not be read: no report
  kOutOfMemory = 3,   // memory ran out: the abnormal end
  kCheckFindings = 4, // the board check found something wrong, and said what (not 2, which
                      // shells give a command line whose redirection failed)
  kFailure = 255,     // the usage text, or a data file that cannot be used (-1 to DOS)
};

}  // namespace ranking

#endif  // KORVEN_RANKING_EXIT_STATUS_H_

// The fault sweep: every call of each system function that korven makes in
// a run is made to fail in turn, with each error that call really gives,
// through the preloaded library tests/fault_shim.cc. For each run of a
// small board (one category, the top of a time category, --all, --json
// --all, a terminal in UTF-8 and in EUC-JP, both streams on terminals in
// EUC-JP, a usage error, a missing
// KT.BIN, a missing ID.DAT, a start by the bare name, a larger board
// whose tables are mapped and whose threads of --all are busy, and the
// board check as text and as JSON, of the board with a partial record and
// findings and of a sound one, with the mask built in and with --mask) the calls
// are counted in a run without a fault, and then the first, the second,
// ... the last call of each function fails, and, but for the errors after
// which a call is made again, each of them and every call after it.
//
// A faulted run must end within seconds with either the very bytes and
// status of the run without the fault, or the status and message that
// korven gives for that kind of failure:
//   - the abnormal end (status 3, "Abnormal program termination") where
//     memory could not be had;
//   - status 1, "korven: cannot read ID.DAT: REASON", no report, where a
//     read of ID.DAT failed;
//   - status 1, "korven: cannot write the report: REASON", where a write of
//     the report failed;
//   - status 255 and the KT.BIN or ID.DAT error where a data file could not
//     be opened or read;
//   - where a write to the error stream failed, the run's own status and
//     report with those bytes of the error stream missing (the progress
//     costs no report), and where the report of a run that failed already
//     could not be written, its status with those bytes missing;
//   - on a terminal, the bytes as they are where the conversion to the
//     locale's character set cannot be opened, and UTF-8 where the locale
//     cannot be found, as for a locale the system lacks;
//   - status 1, "korven: cannot read the clock: REASON", no report, where
//     the clock could not be read.
// The board check has its own: its text or document and its status (0,
// or 4 for findings), or else, where a data file could not be used, the
// check's lines so far (the title, the directory, and why KT.BIN could not
// be loaded, or KT.BIN's lines and why ID.DAT cannot be opened) before the
// usual text and status 255, with --json the usual text alone; where the
// system said ID.DAT is not there, the check of a board without it; and
// "korven: cannot write the board check: REASON" for a write that failed.
// A report that is cut short comes only with a status that is not 0 (nor
// 4, for the check).
// Never a signal, a hang, a sanitizer's report, a thread still running at
// a normal end, or a data file changed (its bytes, or its times). What the
// library leaves uncounted, and why, is said at the top of fault_shim.cc.
//
// KORVEN_FAULT_SWEEP_REPEAT=N in the environment makes each faulted run N
// times (default 1): the threads of --all meet differently in each.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/expected_text.h"
#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;
using harness::Result;

// The longest a faulted run may take. Runs take milliseconds; under the
// sanitizers, on a busy machine of two cores, a few hundred.
constexpr int kRunLimitMs = 10000;

// ---------------------------------------------------------------------------
// The functions swept and the errors each is made to fail with.

struct Error {
  const char* name;  // as the library takes it
  int number;        // errno; 0 for "short"
  // The call is made again after it (an interrupted call, a full pipe, a
  // short read or write): the run must give its own bytes, and a fault
  // that never clears would have it repeat without end.
  bool retried = false;
};

constexpr Error kEintr{"EINTR", EINTR, true};
constexpr Error kShort{"short", 0, true};

struct Swept {
  const char* function;
  const char* group;  // the test that sweeps it
  std::vector<Error> errors;
  // A failure may make a data file unusable: status 255 with its message.
  bool file = false;
  // A failure, whatever its error, may be memory that cannot be had: the
  // abnormal end. Otherwise only ENOMEM may end so.
  bool memory = false;
};

// korven calls more of the system than these (nm -D build/korven), none of
// which fails on a real system where korven calls it: fcntl (F_GETFD on a
// standard stream, F_SETFL on a file it has just opened), isatty (which
// says "no terminal" by failing), dup2 and the open of /dev/null (only
// for a standard stream that is closed), poll (only after a write gave
// EAGAIN, which is swept), getrlimit and sysinfo (only with a bad
// pointer), get_nprocs, signal, the mutexes and condition variables (only
// when misused), strerror and getenv. The C library's own calls of open,
// read and mmap (loading a conversion module, a locale, a thread's stack)
// go to the system directly and are not seen.
const std::vector<Swept>& sweptFunctions() {
  static const std::vector<Swept> swept = {
      {"open",
       "Files",
       {{"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM}, kEintr},
       true},
      {"openat",
       "Files",
       {{"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM}, kEintr},
       true},
      {"stat", "Files", {{"ENOENT", ENOENT}, {"EACCES", EACCES}, {"ELOOP", ELOOP}, {"ENOMEM", ENOMEM}}, true},
      {"fstat", "Files", {{"EIO", EIO}, {"EOVERFLOW", EOVERFLOW}, {"ENOMEM", ENOMEM}}, true},
      {"lseek", "Files", {{"EINVAL", EINVAL}, {"EOVERFLOW", EOVERFLOW}}, true},
      {"read", "Files", {{"EIO", EIO}, kEintr, kShort}, true},
      {"pread", "Files", {{"EIO", EIO}, kEintr, kShort}, true},
      {"close", "Files", {{"EIO", EIO}, kEintr}, true},
      {"readlink", "Files", {{"EACCES", EACCES}, {"ENOENT", ENOENT}, {"ENOMEM", ENOMEM}}, true},
      {"access", "Files", {{"EACCES", EACCES}, {"ENOENT", ENOENT}}, true},
      {"write",
       "Output",
       {{"EIO", EIO},
        {"ENOSPC", ENOSPC},
        {"EPIPE", EPIPE},
        {"EFBIG", EFBIG},
        kEintr,
        {"EAGAIN", EAGAIN, true},
        kShort}},
      {"malloc", "Memory", {{"ENOMEM", ENOMEM}}, false, true},
      {"calloc", "Memory", {{"ENOMEM", ENOMEM}}, false, true},
      {"realloc", "Memory", {{"ENOMEM", ENOMEM}}, false, true},
      {"aligned_alloc", "Memory", {{"ENOMEM", ENOMEM}}, false, true},
      {"posix_memalign", "Memory", {{"ENOMEM", ENOMEM}}, false, true},
      {"memalign", "Memory", {{"ENOMEM", ENOMEM}}, false, true},
      {"mmap", "Memory", {{"ENOMEM", ENOMEM}, {"EAGAIN", EAGAIN}}, false, true},
      {"munmap", "Memory", {{"ENOMEM", ENOMEM}}, false, true},
      {"madvise", "Memory", {{"EINVAL", EINVAL}, {"ENOMEM", ENOMEM}, {"EAGAIN", EAGAIN}}, false, true},
      {"pthread_create", "Threads", {{"EAGAIN", EAGAIN}}},
      {"iconv_open", "Characters", {{"EINVAL", EINVAL}, {"ENOMEM", ENOMEM}}},
      // A full output buffer, the one failure of iconv that does not come
      // from its input; EILSEQ and EINVAL come from the input, which the
      // terminal boards' handles give for real (a character EUC-JP lacks, a
      // lead byte at the end of a handle).
      {"iconv", "Characters", {{"short", 0, true}}},
      {"newlocale", "Characters", {{"ENOENT", ENOENT}, {"ENOMEM", ENOMEM}}},
      {"time", "Clock", {{"EOVERFLOW", EOVERFLOW}}},
      {"clock_gettime", "Clock", {{"EINVAL", EINVAL}}},
  };
  return swept;
}

// ---------------------------------------------------------------------------
// The board and the runs.

// Handles in UTF-8, Shift-JIS on the board: Japanese, half-width katakana,
// the code page's extensions (which EUC-JP lacks), a trail byte 5C.
const char* const kJapaneseHandles[] = {
    "たろう",   "花子",   "ボブ",   "山田太郎", "ケン", "さくら", "ゆき", "ひろし", "あきら", "みどり",
    "つばさ",   "はると", "ゆうと", "そうた",   "りく", "はな",   "めい", "ゆい",   "あおい", "ひまり",
    "ＫＴ太郎", "ﾊﾝｶｸ",   "表示",   "ソフト",   "能力", "①番",    "ⅰ世",  "予定",   "こはる", "れん"};

// Handles of raw bytes: a terminal's escape sequences, an LF, a lead byte
// at the end, control bytes.
const char* const kRawHandles[] = {"\x1B[2J\x1B[31mred", "a\nb\x82", "\x82\x1B\x7F\t\rz", "\x1B]0;title\x07"};

// The stamps of records of this month, last month and the month before
// (of fixtures::kPinnedNow): kept, moved and cleared by the roll-over.
constexpr std::int32_t kStamps[] = {fixtures::kThisMonthStamp, 1770724800, 1768046400};

// A few dozen users: the sysop, Japanese handles and raw ones, every third
// record stored without the mask, stamps of three months, values of every
// sign with zeros and ties in each counter; and part of a record after the
// last one.
board::Board sweepBoard(int users) {
  board::Board b;
  const int japanese = static_cast<int>(std::size(kJapaneseHandles));
  const int raw = static_cast<int>(std::size(kRawHandles));
  for (int i = 0; i < users; ++i) {
    board::User u;
    if (i == 0) {
      u.handle = expected::shiftJis("シスオペ");
    } else if (i <= japanese) {
      u.handle = expected::shiftJis(kJapaneseHandles[i - 1]);
    } else if (i <= japanese + raw) {
      u.handle = kRawHandles[i - 1 - japanese];
    } else {
      u.handle = "user" + std::to_string(i);
    }
    u.masked = i % 3 != 1;
    u.counters_stamp = kStamps[i % 3];
    for (int c = 0; c < userfile::kCounterCount; ++c) {
      auto at = static_cast<std::size_t>(c);
      std::int32_t mix = (i * 37 + c * 11) % 23;
      u.total.counters[at] = mix == 0 ? 0 : mix * 100 + i % 7;
      u.this_month.counters[at] = mix % 4 == 0 ? 0 : (mix % 5 == 1 ? -mix : mix * 3);
      u.last_month.counters[at] = (i + c) % 6 == 0 ? 0 : (i * 13 + c) % 17 + 1;
    }
    b.users.push_back(u);
  }
  b.trailing = std::string(300, '\x5A');
  return b;
}

enum class Setup {
  kBoard,          // the small board
  kNoSystemFile,   // the small board without KT.BIN
  kNoUserFile,     // KT.BIN alone: korven creates ID.DAT
  kStartedByName,  // korven copied into the board, started as "korven", not on PATH
  kLargeBoard,     // a board whose tables are mapped, not taken from the heap
  kSoundBoard,     // a small board of sound records and no partial record, for the check
};

struct SweepRun {
  const char* name;
  std::vector<std::string> args;
  Setup setup = Setup::kBoard;
  const char* locale = nullptr;           // LC_ALL of a run on a terminal; nullptr: standard output to a file
  const char* charset = nullptr;          // the terminal's character set, as iconv names it
  bool error_stream_on_terminal = false;  // the error stream on a terminal of its own too
};

const SweepRun kRuns[] = {
    {"OneCategory", {"w", "-l"}},
    {"TopOfATimeCategory", {"--top=3", "t", "-m"}},
    {"All", {"--all", "-m"}},
    {"JsonAll", {"--json", "--all", "-l"}},
    {"TemplateBulletinAll", {"--template=bulletin", "--all", "-m"}},
    {"TemplateHtmlTop", {"--template=html", "--top=3", "--all", "-l"}},
    {"TerminalUtf8", {"w", "-t"}, Setup::kBoard, "C.UTF-8", "UTF-8"},
    {"TerminalEucJp", {"w", "-t"}, Setup::kBoard, "ja_JP.EUC-JP", "EUC-JP"},
    {"TerminalsEucJp", {"w", "-t"}, Setup::kBoard, "ja_JP.EUC-JP", "EUC-JP", true},
    {"UsageError", {"x"}},
    {"MissingSystemFile", {"w", "-l"}, Setup::kNoSystemFile},
    {"MissingUserFile", {"w", "-l"}, Setup::kNoUserFile},
    {"StartedByName", {"w", "-l"}, Setup::kStartedByName},
    {"LargeBoard", {"a", "-t"}, Setup::kLargeBoard},
    {"LargeBoardAll", {"--all", "-t"}, Setup::kLargeBoard},
    {"Check", {"--check"}},
    {"CheckJson", {"--check", "--json"}},
    {"CheckMask", {"--check", "--mask=0x3C"}},
    {"CheckSound", {"--check"}, Setup::kSoundBoard},
    {"CheckSoundJson", {"--json", "--check"}, Setup::kSoundBoard},
    {"CheckSoundJsonMask", {"--check", "--json", "--mask=0x5A"}, Setup::kSoundBoard},
};

bool isCheck(const SweepRun& run) {
  for (const std::string& arg : run.args) {
    if (arg == "--check") return true;
  }
  return false;
}

bool isJson(const SweepRun& run) {
  for (const std::string& arg : run.args) {
    if (arg == "--json") return true;
  }
  return false;
}

// The users of the small board, and of the large one: enough nonzero rows
// for the texts of a table of more than half a megabyte, which are mapped.
constexpr int kSmallBoardUsers = 40;
constexpr int kLargeBoardUsers = 24000;

// ---------------------------------------------------------------------------

// A text of korven's own, given in UTF-8, as standard output gets it: in
// Shift-JIS, or on a terminal in its character set.
std::string shown(const std::string& utf8, const SweepRun& run) {
  if (run.charset == nullptr) return expected::shiftJis(utf8);
  return harness::fromUtf8(run.charset, utf8);
}

bool hasLocale(const char* name) {
  locale_t named = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
  if (named == static_cast<locale_t>(0)) return false;
  freelocale(named);
  return true;
}

// How many times each faulted run is made.
int repeats() {
  const char* setting = std::getenv("KORVEN_FAULT_SWEEP_REPEAT");
  int n = setting != nullptr ? std::atoi(setting) : 1;
  return n > 0 ? n : 1;
}

// A data file as a run found it: its size, a hash of its bytes, and its
// times of change (of the data, and of the inode, which a time set back
// would change).
struct FileState {
  bool exists = false;
  std::int64_t size = 0;
  std::size_t hash = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;

  bool operator==(const FileState&) const = default;
};

FileState fileState(const std::string& path) {
  FileState state;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0) return state;
  if (fstat(fd, &info) == 0) {
    state.exists = true;
    state.size = info.st_size;
    state.mtime_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.ctime_ns = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    std::vector<char> block(1 << 20);
    ssize_t got;
    while ((got = read(fd, block.data(), block.size())) > 0) {
      state.hash = state.hash * 1000003 ^ std::hash<std::string_view>()(
                                              std::string_view(block.data(), static_cast<std::size_t>(got)));
    }
  }
  close(fd);
  return state;
}

// One point of the sweep: the function, which call (from 1) and whether
// the ones after it fail too, and the error.
struct Point {
  const Swept* swept;
  long nth;
  bool onward;
  const Error* error;

  std::string text() const {
    return std::string(swept->function) + ":" + std::to_string(nth) + (onward ? "+" : "") + ":" + error->name;
  }
};

// What a faulted run's library wrote: the faults made, and the threads
// left at a normal end.
struct FaultLog {
  int faults = 0;
  int write_fd = -1;  // the descriptor of the first write made to fail
  std::string threads_left;
};

FaultLog readLog(const std::string& text) {
  FaultLog log;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("fault ", 0) == 0) {
      ++log.faults;
      std::size_t fd = line.find(" fd=");
      if (fd != std::string::npos && log.write_fd < 0) log.write_fd = std::atoi(line.c_str() + fd + 4);
    } else if (line.rfind("threads ", 0) == 0) {
      log.threads_left = line;
    }
  }
  return log;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether text is whole with one stretch of its bytes missing (none, too).
bool isWholeLessOnePart(const std::string& text, const std::string& whole) {
  if (text.size() > whole.size()) return false;
  std::size_t front = 0;
  while (front < text.size() && text[front] == whole[front]) ++front;
  std::size_t back = 0;
  while (back < text.size() - front && text[text.size() - 1 - back] == whole[whole.size() - 1 - back]) ++back;
  return front + back == text.size();
}

// Whether err is what the error stream holds after some of the run's own
// progress (a prefix of base_err) and then message.
bool isProgressThen(const std::string& err, const std::string& base_err, const std::string& message) {
  if (!endsWith(err, message)) return false;
  return startsWith(base_err, err.substr(0, err.size() - message.size()));
}

// The run's own results that a faulted run is compared with.
struct Baselines {
  Result plain;           // without a fault
  Result unconverted;     // on a terminal: as where no conversion can be opened (a Shift-JIS one)
  Result locale_missing;  // on a terminal: as in a locale the system lacks
  Result no_user_file;    // the check: as of the board without ID.DAT
  bool have_unconverted = false;
  bool have_locale_missing = false;
  bool have_no_user_file = false;
};

// The reasons the check may give why KT.BIN cannot be used where the
// function fn failed with error, as the text shows them: a read that
// failed says the system's error, and an open or a look at the file that
// failed says it cannot be opened, or, for ENOENT, that it is not there.
// A full KT.BIN is never short.
std::vector<std::string> systemFileReasons(const SweepRun& run, const std::string& fn, int error) {
  if (fn == "pread" || fn == "read") return {shown("読めません (", run) + std::strerror(error) + ")"};
  std::vector<std::string> reasons = {shown("開けません (読めないか、通常のファイルではありません)", run)};
  if (error == ENOENT) reasons.push_back(shown("見つかりません", run));
  return reasons;
}

// One line of the check's text: two blanks, the label in its column, the
// value.
std::string checkLine(const std::string& label, const std::string& value) {
  std::string text = "  " + label;
  if (label.size() < 34) text.append(34 - label.size(), ' ');
  return text + value + "\r\n";
}

// Whether out is what the check writes when a data file cannot be used
// (usual: that file's text): with --json the usual text alone; else the
// title and a directory line as the check without a fault has them (the
// directory unknown, too), then why KT.BIN cannot be loaded (nothing,
// where the home directory is unknown), or KT.BIN's lines and why ID.DAT
// cannot be opened, then the usual text; fn failed with error.
bool isCheckOfAnUnusableFile(const SweepRun& run, const std::string& out, const std::string& own_out,
                             const std::string& usual, const std::string& fn, int error) {
  if (isJson(run)) return out == usual;
  if (!endsWith(out, usual)) return false;
  std::string lines = out.substr(0, out.size() - usual.size());
  // The title, then the directory's line.
  std::size_t title_end = own_out.find("\r\n", 2);
  if (title_end == std::string::npos || !startsWith(lines, own_out.substr(0, title_end + 2))) return false;
  std::string label = "  " + shown("ディレクトリ", run);
  std::size_t directory_end = lines.find("\r\n", title_end + 2);
  if (lines.compare(title_end + 2, label.size(), label) != 0 || directory_end == std::string::npos)
    return false;
  std::string after = lines.substr(directory_end + 2);
  if (after.empty()) return usual == shown("KT.BIN がオープンできません", run);
  for (const std::string& reason : systemFileReasons(run, fn, error)) {
    if (after == checkLine("KT.BIN", reason)) return usual == shown("KT.BIN がオープンできません", run);
  }
  // KT.BIN's four lines as the check without a fault has them, after its
  // clock's line.
  std::size_t clock_end = own_out.find("\r\n", own_out.find("\r\n", title_end + 2) + 2);
  std::size_t system_end = clock_end;
  for (int k = 0; k < 4 && system_end != std::string::npos; ++k)
    system_end = own_out.find("\r\n", system_end + 2);
  if (system_end == std::string::npos) return false;
  std::string system_lines = own_out.substr(clock_end + 2, system_end - clock_end);
  return usual == shown("ID.DAT がオープンできません", run) &&
         after ==
             system_lines +
                 checkLine("ID.DAT", shown("開けません (読めないか、通常のファイルではありません)", run));
}

// The check of a board without its ID.DAT (out) as it is where the file
// is there by the time the check asks whether a ranking could create it:
// the system said it was not there, and then it was.
std::string appearedUserFile(const SweepRun& run, std::string out) {
  const std::pair<std::string, std::string> kAppeared[] = {
      {shown("見つかりません (順位を出すと空で作られます)", run),
       shown("見つかりませんでしたが、今はあります (もう一度点検してください)", run)},
      {"\"creatable\": true, \"cannot_create\": null",
       "\"creatable\": false, \"cannot_create\": {\"reason\": \"appeared\"}"}};
  for (const auto& [missing, appeared] : kAppeared) {
    std::size_t at = out.find(missing);
    if (at != std::string::npos) out.replace(at, missing.size(), appeared);
  }
  return out;
}

std::string describe(const Result& r) {
  std::ostringstream text;
  text << "status " << r.status << ", " << r.out.size() << " bytes on standard output, error stream "
       << expected::difference(r.err, "");
  return text.str();
}

// Why got may not be the result of the run faulted at p; "" when it may.
std::string judge(const SweepRun& run, const Point& p, const Baselines& base, const Result& got,
                  const FaultLog& log) {
  const Result& own = base.plain;
  if (got.hung) return "no end within " + std::to_string(kRunLimitMs / 1000) + " s";
  // The harness gives 128 + the signal that ended a run; korven's own
  // statuses are 0, 1, 3 and 255.
  if (got.status > 128 && got.status < 255) return "ended by signal " + std::to_string(got.status - 128);
  if (got.err.find("Sanitizer") != std::string::npos || got.err.find("runtime error") != std::string::npos) {
    return "a sanitizer's report: " + got.err.substr(0, 2000);
  }
  if (!log.threads_left.empty()) return "a normal end with threads still running (" + log.threads_left + ")";
  bool same = got.status == own.status && got.out == own.out && got.err == own.err;
  if (same) return "";
  if (log.faults == 0) return "no call failed, yet the run differs: " + describe(got);
  if (p.error->retried)
    return "a call that is made again after this error, yet the run differs: " + describe(got);

  int error = p.error->number;
  std::string reason = std::strerror(error);
  bool check = isCheck(run);
  // A run that ended as it should: a report, or a check with or without
  // findings, whose cut output would make it fail.
  bool own_succeeded = own.status == 0 || (check && own.status == 4);
  std::string write_error =
      check ? "\r\nkorven: cannot write the board check: " : "\r\nkorven: cannot write the report: ";
  // The abnormal end, where memory could not be had.
  if (got.status == 3 && (p.swept->memory || error == ENOMEM)) {
    if (!isProgressThen(got.err, own.err, "Abnormal program termination\r\n")) {
      return "status 3 with another error stream: " + expected::difference(got.err, own.err);
    }
    if (!startsWith(own.out, got.out) ||
        (own_succeeded && got.out.size() >= own.out.size() && !own.out.empty())) {
      return "status 3 with standard output that is not a part of the report: " +
             expected::difference(got.out, own.out);
    }
    return "";
  }
  std::string fn = p.swept->function;
  // A read of ID.DAT that the system failed.
  if (got.status == 1 && (fn == "pread" || fn == "read")) {
    if (!isProgressThen(got.err, own.err, "\r\nkorven: cannot read ID.DAT: " + reason + "\r\n")) {
      return "status 1 with another error stream: " + expected::difference(got.err, own.err);
    }
    if (!got.out.empty()) return "status 1 after a failed read, with a report: " + describe(got);
    return "";
  }
  // Writes that fail from one on: each stream is cut where its first
  // failed write was, and a report that was cut fails the run (its message
  // lost too, when it could not be written).
  if (fn == "write" && p.onward) {
    if (!startsWith(own.out, got.out)) {
      return "writes that failed, with standard output that is not a part of the report: " +
             expected::difference(got.out, own.out);
    }
    bool cut = got.out != own.out;
    int status = cut && own_succeeded ? 1 : own.status;
    std::string err_whole = own.err;
    if (cut && own_succeeded) err_whole += write_error + reason + "\r\n";
    if (got.status == status && startsWith(err_whole, got.err)) return "";
    return "writes that failed, with another status or error stream: " + describe(got) + "; error stream " +
           expected::difference(got.err, err_whole);
  }
  // A write of the report that the system failed.
  if (fn == "write" && log.write_fd == 1) {
    if (!own_succeeded) {
      // The run had failed already: its message lost, nothing else changes.
      if (got.status == own.status && got.err == own.err && isWholeLessOnePart(got.out, own.out)) return "";
      return "a failed run whose message could not be written, with another result: " + describe(got);
    }
    if (got.status != 1 || !isProgressThen(got.err, own.err, write_error + reason + "\r\n")) {
      return "a failed write of the report, with another status or error stream: " + describe(got) +
             "; error stream " + expected::difference(got.err, own.err);
    }
    if (!startsWith(own.out, got.out) || got.out.size() >= own.out.size()) {
      return "a failed write of the report, with standard output that is not a part of it: " +
             expected::difference(got.out, own.out);
    }
    return "";
  }
  // A write to the error stream that the system failed: only those bytes
  // are missing.
  if (fn == "write" && log.write_fd == 2) {
    if (got.status == own.status && got.out == own.out && isWholeLessOnePart(got.err, own.err)) return "";
    return "a failed write of the error stream, with another result: " + describe(got) + "; error stream " +
           expected::difference(got.err, own.err);
  }
  // A clock that cannot be read: no report.
  if ((fn == "time" || fn == "clock_gettime") && got.status == 1 && got.out.empty()) {
    if (got.err == "korven: cannot read the clock: " + reason + "\r\n") return "";
    return "a clock that could not be read, with another error stream: " + expected::difference(got.err, "");
  }
  // The check of a data file that cannot be used, or of a board whose
  // ID.DAT the system said is not there.
  if (check && p.swept->file) {
    if (got.status == 255 && got.err.empty() &&
        (isCheckOfAnUnusableFile(run, got.out, own.out, shown("KT.BIN がオープンできません", run), fn,
                                 error) ||
         isCheckOfAnUnusableFile(run, got.out, own.out, shown("ID.DAT がオープンできません", run), fn,
                                 error))) {
      return "";
    }
    if (base.have_no_user_file && got.status == base.no_user_file.status &&
        (got.out == base.no_user_file.out || got.out == appearedUserFile(run, base.no_user_file.out)) &&
        got.err == base.no_user_file.err) {
      return "";
    }
  }
  // A data file that cannot be used.
  if (!check && got.status == 255 && p.swept->file && got.err.empty() &&
      (got.out == shown("KT.BIN がオープンできません", run) ||
       got.out == shown("ID.DAT がオープンできません", run))) {
    return "";
  }
  // On a terminal: no conversion to be had, or no such locale.
  if (fn == "iconv_open" && error == EINVAL && base.have_unconverted && got.status == 0 &&
      got.out == base.unconverted.out && got.err == own.err) {
    return "";
  }
  if (fn == "newlocale" && error == ENOENT && base.have_locale_missing && got.status == 0 &&
      got.out == base.locale_missing.out && got.err == own.err) {
    return "";
  }
  if (got.status == 0) {
    return "status 0 with other bytes: standard output " + expected::difference(got.out, own.out) +
           "; error stream " + expected::difference(got.err, own.err);
  }
  return "a result that no failure of this kind gives: " + describe(got) + "; standard output " +
         expected::difference(got.out, own.out) + "; error stream " + expected::difference(got.err, own.err);
}

// ---------------------------------------------------------------------------

struct SweepCase {
  SweepRun run;
  const char* group;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.run.name << "." << c.group; }

class FaultSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    KORVEN_SKIP_ON_WINDOWS("the faults come from a library preloaded into a POSIX program");
    const SweepRun& r = GetParam().run;
    if (r.locale != nullptr && !hasLocale(r.locale)) GTEST_SKIP() << "no locale " << r.locale << " here";
    switch (r.setup) {
      case Setup::kBoard:
      case Setup::kNoSystemFile:
      case Setup::kStartedByName: dir_.writeBoard(sweepBoard(kSmallBoardUsers)); break;
      case Setup::kNoUserFile:
        dir_.writeBoard(sweepBoard(kSmallBoardUsers));
        unlink(dir_.file("ID.DAT").c_str());
        break;
      case Setup::kLargeBoard: dir_.writeBoard(sweepBoard(kLargeBoardUsers)); break;
      case Setup::kSoundBoard: dir_.writeBoard(fixtures::smallBoard()); break;
    }
    if (r.setup == Setup::kNoSystemFile) unlink(dir_.file("KT.BIN").c_str());
    if (r.setup == Setup::kStartedByName) {
      // A copy, not a link: the running program's own path, which korven
      // reads when it is not found by its name, is that of the file itself.
      std::string program = harness::readFile(harness::target().program);
      unlink(dir_.file("korven").c_str());
      ASSERT_EQ(board::writeFile(dir_.file("korven"), program), 0);
      chmod(dir_.file("korven").c_str(), 0755);
    }
    kt_ = fileState(dir_.file("KT.BIN"));
    id_ = fileState(dir_.file("ID.DAT"));
    names_ = dir_.names();
  }

  harness::Run run(std::vector<std::string> env, const char* locale) const {
    const SweepRun& r = GetParam().run;
    harness::Run options;
    options.args = r.args;
    options.env = std::move(env);
    options.env.push_back("KORVEN_FAULT_NOW=" + std::to_string(fixtures::kPinnedNow));
    if (locale != nullptr) {
      options.env.push_back(std::string("LC_ALL=") + locale);
      options.streams.out_on_terminal = true;
      options.streams.err_on_terminal = r.error_stream_on_terminal;
    }
    if (r.setup == Setup::kStartedByName) options.argv0 = "korven";
    options.time_limit_ms = kRunLimitMs;
    return options;
  }

  // Runs korven with the library preloaded and env added; *log gets what
  // the library wrote to its log. The board is as it was before each run.
  Result runWithLibrary(std::vector<std::string> env, const char* locale, std::string* log = nullptr) {
    std::string log_path = dir_.root() + "/fault.log";
    unlink(log_path.c_str());
    env.push_back(std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM);
    env.push_back("KORVEN_FAULT_LOG=" + log_path);
    // The library comes before the sanitizers' runtime.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    harness::Run options = run(std::move(env), locale);
    Result r = harness::runProgram(dir_.program(options), dir_.arguments(options), dir_.environment(options),
                                   dir_.path(), options.streams, options.time_limit_ms);
    if (log != nullptr) *log = harness::readFile(log_path);
    unlink(log_path.c_str());
    return r;
  }

  // Why the data files are not as they were; "". Puts the board back as
  // it was before the run.
  std::string checkFiles() {
    std::string problem;
    FileState kt = fileState(dir_.file("KT.BIN"));
    FileState id = fileState(dir_.file("ID.DAT"));
    if (!(kt == kt_)) problem += "KT.BIN changed; ";
    if (GetParam().run.setup == Setup::kNoUserFile) {
      // Created empty, or not at all.
      if (id.exists && id.size != 0) problem += "the ID.DAT that korven created is not empty; ";
      unlink(dir_.file("ID.DAT").c_str());
    } else if (!(id == id_)) {
      problem += "ID.DAT changed; ";
    }
    if (dir_.names() != names_) problem += "the board directory holds other files; ";
    return problem;
  }

  BoardDir dir_;
  FileState kt_;
  FileState id_;
  std::vector<std::string> names_;
};

TEST_P(FaultSweep, EveryCallFailsInTurn) {
  const SweepRun& r = GetParam().run;
  const std::string group = GetParam().group;

  // The run without a fault, without the library (its clock set by
  // libfaketime) and with it: the library itself changes nothing.
  Result without;
  {
    harness::Run options = run({}, r.locale);
    options.fake_time = fixtures::kPinnedTime;
    without = harness::runProgram(dir_.program(options), dir_.arguments(options), dir_.environment(options),
                                  dir_.path(), options.streams, options.time_limit_ms);
    ASSERT_FALSE(without.hung);
    EXPECT_EQ(checkFiles(), "");
  }
  Baselines base;
  std::string counts_path = dir_.root() + "/counts";
  base.plain = runWithLibrary({"KORVEN_FAULT_COUNTS=" + counts_path}, r.locale);
  EXPECT_EQ(checkFiles(), "");
  ASSERT_EQ(base.plain.status, without.status);
  ASSERT_TRUE(base.plain.out == without.out) << expected::difference(base.plain.out, without.out);
  ASSERT_TRUE(base.plain.err == without.err) << expected::difference(base.plain.err, without.err);
  std::map<std::string, long> counts;
  {
    std::istringstream lines(harness::readFile(counts_path));
    std::string name;
    long count;
    while (lines >> name >> count) counts[name] = count;
  }
  ASSERT_FALSE(counts.empty()) << "the library counted no call";
  if (r.locale != nullptr) {
    // What the terminal gets without a conversion (as a Shift-JIS one
    // does), and in a locale the system lacks.
    if (hasLocale("ja_JP.SJIS")) {
      base.unconverted = runWithLibrary({}, "ja_JP.SJIS");
      base.have_unconverted = true;
      checkFiles();
    }
    base.locale_missing = runWithLibrary({}, "C");
    base.have_locale_missing = true;
    checkFiles();
  }
  if (isCheck(r) && id_.exists) {
    // The check of the board without its ID.DAT, for an open of it that
    // fails as if it were not there.
    std::string id_path = dir_.file("ID.DAT");
    std::string aside = dir_.root() + "/ID.DAT.aside";
    ASSERT_EQ(rename(id_path.c_str(), aside.c_str()), 0);
    base.no_user_file = runWithLibrary({}, r.locale);
    base.have_no_user_file = true;
    ASSERT_EQ(rename(aside.c_str(), id_path.c_str()), 0);
    id_ = fileState(id_path);  // its change time is the rename's
    EXPECT_EQ(checkFiles(), "");
  }

  std::vector<std::string> failures;
  std::ostringstream tried;
  for (const Swept& swept : sweptFunctions()) {
    if (group != swept.group) continue;
    long count = counts.count(swept.function) ? counts[swept.function] : 0;
    int points = 0;
    for (const Error& error : swept.errors) {
      std::vector<Point> sweep;
      for (int repeat = 0; repeat < repeats(); ++repeat) {
        for (long n = 1; n <= count; ++n) {
          sweep.push_back({&swept, n, false, &error});
          if (!error.retried) sweep.push_back({&swept, n, true, &error});
        }
      }
      for (const Point& p : sweep) {
        ++points;
        std::string log_text;
        Result got = runWithLibrary({"KORVEN_FAULT_CALL=" + p.text()}, r.locale, &log_text);
        std::string problem = checkFiles();
        std::string verdict = judge(r, p, base, got, readLog(log_text));
        if (!verdict.empty()) problem += verdict;
        if (problem.empty()) continue;
        failures.push_back(p.text() + ": " + problem);
      }
    }
    tried << " " << swept.function << " " << count << " calls, " << points << " runs;";
  }
  std::cout << "[ swept    ] " << r.name << " " << group << ":" << tried.str() << std::endl;
  std::ostringstream listed;
  for (std::size_t i = 0; i < failures.size() && i < 20; ++i) listed << "\n  " << failures[i];
  if (failures.size() > 20) listed << "\n  ... and " << failures.size() - 20 << " more";
  EXPECT_TRUE(failures.empty()) << failures.size() << " points failed:" << listed.str();
}

std::vector<SweepCase> sweepCases() {
  std::vector<SweepCase> cases;
  for (const SweepRun& r : kRuns) {
    for (const char* group : {"Files", "Output", "Memory", "Threads", "Characters", "Clock"}) {
      // The large board is there for the memory of its tables and for the
      // threads of --all, which on a small board are done before they could
      // meet; its other calls are those of the small board, more of them.
      bool large_board_group = std::strcmp(group, "Memory") == 0 || std::strcmp(group, "Threads") == 0;
      if (r.setup == Setup::kLargeBoard && !large_board_group) continue;
      cases.push_back({r, group});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultSweep, ::testing::ValuesIn(sweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           return std::string(info.param.run.name) + "_" + info.param.group;
                         });

}  // namespace

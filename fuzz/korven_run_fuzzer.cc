// Fuzz target: one whole run of the tool in-process, over a KT.BIN and an
// ID.DAT of any contents (or missing, or directories), any command line,
// any TZ and any current time. The run must end with one of its statuses,
// leave both files as they were, and print exactly the usage text, the
// system-file error, the user-file error or the report that the data calls
// for; after the options --all, the nine reports with their titles, the
// report of another record mask after --mask, the board check's text or
// document after --check, a bad option named before the usage text, and
// after --help, --version, --top and --json what they begin with.
//
// After a report, the same ranking is collected once more and ID.DAT is
// changed before the report is printed: every row comes from the one read
// of its record, so the report must give the same bytes.
//
// Input: a flag byte (bits 0-1: KT.BIN, bits 2-3: ID.DAT, each 1 for
// missing, 2 for a directory, else a file; bit 4: TZ unset; bits 5-7: how
// ID.DAT changes between collection and report), the current
// time (4 bytes), TZ (a length byte and the text), the number of arguments
// (a byte, modulo 5) and each argument (a length byte and the text), the
// length of KT.BIN (2 bytes) and its bytes, then all of ID.DAT.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/scratch.h"
#include "fuzz/zone_setting.h"
#include "os/os_testing.h"
#include "program/korven.h"
#include "ranking/collection.h"
#include "program/command_line.h"
#include "program/scan.h"
#include "ranking/rank_table.h"
#include "output/report.h"
#include "support/text_stream.h"
#include "support/time_value.h"
#include "sysfile/system_record.h"
#include "tests/expected_text.h"
#include "tests/report_model.h"
#include "userfile/clock_testing.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { kFile, kMissing, kDirectory };

Kind kindOf(unsigned bits) {
  switch (bits & 3) {
    case 1: return Kind::kMissing;
    case 2: return Kind::kDirectory;
    default: return Kind::kFile;
  }
}

std::int64_t clock_now = 0;
std::int64_t fuzzClock() { return clock_now; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The command line as the usage text describes it.
bool validCommandLine(const std::vector<std::string>& args, char* category, char* period) {
  *category = 'w';
  *period = 'l';
  if (args.size() >= 1) {
    *category = fold(args[0].c_str()[0]);
    if (*category == '\0' || std::strchr("wludrsatc", *category) == nullptr) return false;
  }
  if (args.size() >= 2) {
    if (args[1].c_str()[0] != '-') return false;
    *period = fold(args[1].c_str()[1]);
    if (*period == '\0' || std::strchr("mlat", *period) == nullptr) return false;
  }
  return true;
}

// The options before the original arguments, as the manual page gives
// them: each argument that begins with "--", up to the first that does
// not, or past "--" alone.
struct LeadingOptions {
  bool bad = false;  // an unknown option or a bad value: its line and the usage text
  bool help = false;
  bool version = false;
  bool all = false;
  bool json = false;
  bool top = false;
  bool check = false;
  int mask = -1;         // --mask=N, or -1
  std::size_t rest = 0;  // the index of the first argument after them
};

// N of --mask=N: decimal, or 0x and hexadecimal digits, at most 255; -1 for
// anything else.
int maskOf(const std::string& value) {
  bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  std::string digits = hex ? value.substr(2) : value;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) return -1;
  std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  std::string significant = digits.substr(first);
  if (significant.size() > 3) return -1;
  int n = significant.empty() ? 0 : std::stoi(significant, nullptr, hex ? 16 : 10);
  return n <= 255 ? n : -1;
}

LeadingOptions readOptions(const std::vector<std::string>& args) {
  LeadingOptions o;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string arg = args[i].c_str();  // as the program sees it: up to a NUL
    if (arg.compare(0, 2, "--") != 0) break;
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--all") {
      o.all = true;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--check") {
      o.check = true;
    } else if (arg == "--mask" || arg.compare(0, 7, "--mask=") == 0) {
      o.mask = arg.size() > 7 ? maskOf(arg.substr(7)) : -1;
      if (o.mask < 0) o.bad = true;
    } else if (arg == "--top" || arg.compare(0, 6, "--top=") == 0) {
      std::string digits = arg.size() > 6 ? arg.substr(6) : "";
      bool decimal = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
      std::string significant =
          decimal ? digits.substr(std::min(digits.find_first_not_of('0'), digits.size())) : "";
      if (!decimal || significant.empty() || significant.size() > 5 || std::stoi(significant) > 32767)
        o.bad = true;
      o.top = true;
    } else {
      o.bad = true;
    }
  }
  o.rest = i;
  return o;
}

// The period alone, as --all reads it.
bool validPeriodAlone(const std::vector<std::string>& args, char* period) {
  *period = 'l';
  if (args.empty()) return true;
  if (args[0].c_str()[0] != '-') return false;
  *period = fold(args[0].c_str()[1]);
  return *period != '\0' && std::strchr("mlat", *period) != nullptr;
}

// The counter a category letter selects (its position in a block) and the
// period a period letter selects.
userfile::Counter counterOf(char category) {
  return static_cast<userfile::Counter>(std::strchr("wludatcsr", category) - "wludatcsr");
}
ranking::Period periodOf(char period) {
  switch (period) {
    case 'm': return ranking::Period::kThisMonth;
    case 'a': return ranking::Period::kAllButThisMonth;
    case 't': return ranking::Period::kTotal;
    default: return ranking::Period::kLastMonth;
  }
}

void place(const std::string& path, Kind kind, const std::string& bytes) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  if (kind == Kind::kFile) fuzz::writeWholeFile(path, bytes);
  if (kind == Kind::kDirectory) FUZZ_CHECK(fs::create_directory(path));
}

// The file at path is still what place() made of it.
void checkUnchanged(const std::string& path, Kind kind, const std::string& bytes) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  switch (kind) {
    case Kind::kMissing: FUZZ_CHECK(status.type() == fs::file_type::not_found); break;
    case Kind::kDirectory:
      FUZZ_CHECK(status.type() == fs::file_type::directory);
      FUZZ_CHECK(fs::is_empty(path));
      break;
    case Kind::kFile:
      FUZZ_CHECK(status.type() == fs::file_type::regular);
      FUZZ_CHECK(fuzz::readWholeFile(path) == bytes);
      break;
  }
}

// Changes the user file at path as change (0 to 7) says: rewritten with
// every byte inverted, cut to none, to half (whole records or not) or to
// all but one byte, removed, or replaced by a directory.
void changeUserFile(const std::string& path, unsigned change, const std::string& bytes) {
  std::error_code ignored;
  switch (change & 7) {
    case 0: {
      std::string inverted = bytes;
      for (char& c : inverted) c = static_cast<char>(~c);
      fuzz::writeWholeFile(path, inverted);
      break;
    }
    case 1: fs::resize_file(path, 0, ignored); break;
    case 2: fs::resize_file(path, bytes.size() / 2, ignored); break;
    case 3:
      fs::resize_file(path, bytes.size() / userfile::kRecordSize / 2 * userfile::kRecordSize, ignored);
      break;
    case 4: fs::resize_file(path, bytes.empty() ? 0 : bytes.size() - 1, ignored); break;
    case 5: fs::remove(path, ignored); break;
    case 6:
      fs::remove(path, ignored);
      FUZZ_CHECK(fs::create_directory(path));
      break;
    default: fuzz::writeWholeFile(path, bytes + bytes); break;
  }
}

// The report of the board in the scratch directory, with ID.DAT changed
// after the collection as change says.
std::string reportOfChangedFile(const std::string& program, char category, char period, unsigned change,
                                const std::string& id_dat) {
  std::string report, progress;
  {
    sysfile::SystemRecord system(program);
    FUZZ_CHECK(system.loadSystemRecord().status == sysfile::LoadStatus::kLoaded);
    userfile::UserFile user(system.systemFilePath(userfile::kUserFileName), userfile::kRecordMask);
    FUZZ_CHECK(user.open(true) == os::OpenStatus::kOpened);
    ranking::HandleStore store;
    ranking::RankTable table(store);
    support::TextStream out(os::captureForTesting(&report), false);
    support::TextStream err(os::captureForTesting(&progress), false);
    program::Choice choice{counterOf(category), periodOf(period)};
    userfile::MonthRoll months;
    ranking::Collection collection(std::span<const userfile::Counter>(&choice.counter, 1), choice.period,
                                   user.mask(), months, store, std::span<ranking::RankTable>(&table, 1));
    FUZZ_CHECK(collection.prepare(user.statedRecords()));
    program::Scanned scanned;
    auto add = [&collection](std::int32_t index, const unsigned char* bytes) {
      return collection.add(index, bytes);
    };
    FUZZ_CHECK(program::scanUserFile(user, err, add, &scanned) == program::ScanEnd::kEndOfFile);
    table.sort();
    changeUserFile(fs::path(program).parent_path() / "ID.DAT", change, id_dat);
    output::printReport(table, category == 't' || category == 'c', SIZE_MAX, system, out);
  }
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  std::uint8_t flags = in.byte();
  Kind kt_kind = kindOf(flags);
  Kind id_kind = kindOf(flags >> 2);
  clock_now = in.int32();
  std::string tz = in.shortText();
  fuzz::setZone((flags & 0x10) != 0 ? nullptr : tz.c_str());
  std::vector<std::string> args(in.byte() % 5);
  for (std::string& arg : args) arg = in.shortText();
  std::string kt_bin = in.bytes(static_cast<std::size_t>(in.unsignedNumber(2)));
  std::string id_dat = in.rest();

  const std::string& home = fuzz::scratchDirectory();
  std::string kt_path = home + "/KT.BIN";
  std::string id_path = home + "/ID.DAT";
  place(kt_path, kt_kind, kt_bin);
  place(id_path, id_kind, id_dat);

  std::string program = home + "/korven";
  std::vector<const char*> argv{program.c_str()};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  userfile::setClockForTesting(fuzzClock);
  std::string out_bytes, err_bytes;
  int status;
  {
    support::TextStream out(os::captureForTesting(&out_bytes), false);
    support::TextStream err(os::captureForTesting(&err_bytes), false);
    status = static_cast<int>(
        program::runKorven(static_cast<int>(args.size() + 1), argv.data(), program, out, err));
  }
  FUZZ_CHECK(status == 0 || status == 1 || status == 3 || status == 4 || status == 255);

  char category, period;
  bool system_file = kt_kind == Kind::kFile && kt_bin.size() >= 2048;
  LeadingOptions options = readOptions(args);
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(options.rest), args.end());
  bool plain = options.rest == 0;  // the original command line, reported in full below
  bool valid = !options.bad && (options.check ? rest.empty()
                                : options.all ? validPeriodAlone(rest, &period)
                                              : validCommandLine(rest, &category, &period));
  auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  if (options.bad) {
    // "korven: " and what is wrong on a line, then the usage text and the options' lines.
    FUZZ_CHECK(status == 255);
    FUZZ_CHECK(out_bytes.empty());
    std::string help = expected::usageText() + expected::sjis(expected::optionsUtf8());
    FUZZ_CHECK(err_bytes.compare(0, 8, "korven: ") == 0 && endsWith(err_bytes, "\r\n" + help));
    FUZZ_CHECK(err_bytes.find("\r\n") + 2 + help.size() == err_bytes.size() ||
               err_bytes.compare(0, 24, "korven: unknown option '") == 0);
  } else if (options.help || options.version) {
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(err_bytes.empty());
    std::string usage = expected::usageText();
    FUZZ_CHECK(options.help
                   ? out_bytes.size() > usage.size() && out_bytes.compare(0, usage.size(), usage) == 0
                   : out_bytes == "korven " KORVEN_VERSION "\r\n");
  } else if (!valid) {
    FUZZ_CHECK(status == 255);
    FUZZ_CHECK(out_bytes.empty());
    FUZZ_CHECK(err_bytes == expected::usageText());
  } else if (options.check) {
    // The lines so far and the usual text of a file that cannot be used
    // (with --json the text alone); else the findings, status 0 or 4.
    std::string usual = !system_file                  ? expected::systemFileError()
                        : id_kind == Kind::kDirectory ? expected::userFileError()
                                                      : "";
    if (!usual.empty()) {
      FUZZ_CHECK(status == 255);
      FUZZ_CHECK(options.json ? out_bytes == usual : endsWith(out_bytes, usual));
      FUZZ_CHECK(err_bytes.empty());
    } else {
      FUZZ_CHECK(status == 0 || status == 4);
      FUZZ_CHECK(status == 4 || id_kind == Kind::kFile);  // a missing ID.DAT is a finding
      std::size_t records = id_kind == Kind::kFile ? id_dat.size() / userfile::kRecordSize : 0;
      FUZZ_CHECK(err_bytes ==
                 (id_kind == Kind::kFile ? expected::progress(static_cast<std::int64_t>(records)) : ""));
      if (options.json) {
        FUZZ_CHECK(out_bytes.compare(0, 26, "{\n  \"check_format_version\"") == 0);
        // A sound board has no other mask that fits it better.
        FUZZ_CHECK(endsWith(out_bytes,
                            (status == 0 ? "\"problems\": 0,\n  \"with_fitting_mask\": null\n}\n" : "}\n")));
        FUZZ_CHECK(out_bytes.find('\r') == std::string::npos);
      } else if (status == 0) {
        FUZZ_CHECK(endsWith(out_bytes, expected::sjis("  問題はありません\n")));
      } else {
        // The findings' verdict; after it, where another mask fits every
        // masked record, the findings with that mask and their own.
        FUZZ_CHECK(out_bytes.find(expected::sjis(" 項目あります\n")) != std::string::npos);
      }
    }
  } else if (!system_file) {
    FUZZ_CHECK(status == 255);
    FUZZ_CHECK(out_bytes == expected::systemFileError());
    FUZZ_CHECK(err_bytes.empty());
  } else if (id_kind == Kind::kDirectory) {
    // A user file that is not a regular file cannot be opened, and nothing
    // has been read when that is found.
    FUZZ_CHECK(status == 255);
    FUZZ_CHECK(out_bytes == expected::userFileError());
    FUZZ_CHECK(err_bytes.empty());
  } else {
    FUZZ_CHECK(status == 0);
    std::string records = id_kind == Kind::kFile ? id_dat : std::string();
    FUZZ_CHECK(err_bytes ==
               expected::progress(static_cast<std::int64_t>(records.size() / userfile::kRecordSize)));
    // The report from the record layout and the rules alone, with the
    // month index of the zone (support::monthIndex, which the time-zone
    // target checks against the C library).
    support::TimeZone zone = support::parseTimeZone(std::getenv("TZ"));
    auto reportOf = [&](char c) {
      return model::report(
          kt_bin, records, records.size() / userfile::kRecordSize, clock_now, c, period,
          [&zone](std::int64_t stamp) { return support::monthIndex(stamp, zone); }, options.mask);
    };
    if (options.json) {
      // A JSON document, in UTF-8 with LF line ends.
      FUZZ_CHECK(out_bytes.compare(0, 2, "{\n") == 0);
      FUZZ_CHECK(out_bytes.size() >= 4 && out_bytes.compare(out_bytes.size() - 2, 2, "}\n") == 0);
      FUZZ_CHECK(out_bytes.find('\r') == std::string::npos);
    } else if (options.top) {
      // The first rows of each report, and a total: some lines.
      FUZZ_CHECK(!out_bytes.empty());
    } else if (options.all) {
      // The nine reports, each after a blank line and its title.
      const char* names[] = {"メッセージ書込", "一行ボード書込", "ファイルアップ",
                             "ファイルダウン", "メール受信",     "メール送信",
                             "アクセス回数",   "アクセス時間",   "チャット時間"};
      const char* periods[] = {"今月", "先月", "先月までの合計", "合計"};
      std::string all;
      for (int c = 0; c < 9; ++c) {
        std::string title =
            std::string("\n  【") + names[c] + "】" + periods[std::strchr("mlat", period) - "mlat"] + "\n";
        all += expected::crlf(expected::shiftJis(title));
        all += reportOf("wludrsatc"[c]);
      }
      FUZZ_CHECK(out_bytes == all);
    } else {
      FUZZ_CHECK(out_bytes == reportOf(category));
    }
  }

  checkUnchanged(kt_path, kt_kind, kt_bin);
  if (id_kind == Kind::kMissing && status == 0) {
    // A missing user file is created empty by the run, nothing else.
    checkUnchanged(id_path, Kind::kFile, "");
  } else {
    checkUnchanged(id_path, id_kind, id_dat);
  }
  std::error_code error;
  std::size_t entries = 0;
  for (auto it = fs::directory_iterator(home, error); !error && it != fs::directory_iterator(); ++it)
    ++entries;
  FUZZ_CHECK(entries ==
             (kt_kind == Kind::kMissing ? 0u : 1u) + (id_kind == Kind::kMissing && status != 0 ? 0u : 1u));

  if (status == 0 && id_kind == Kind::kFile && plain) {
    FUZZ_CHECK(reportOfChangedFile(program, category, period, flags >> 5, id_dat) == out_bytes);
  }
  return 0;
}

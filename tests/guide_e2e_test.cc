// The operating guides' recipes, taken from doc/guide.md and
// doc/guide.ja.md themselves: the crontab lines run as the cron daemon runs
// them (all at once, as the job's user, with cron's environment, from a
// board directory made for the test by the guide's own install lines), and
// every file they post checked byte for byte and for its encoding; and the
// check's lines on a board of another mask as the guide shows them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;

const char* const kGuides[] = {"doc/guide.md", "doc/guide.ja.md"};

std::string sourceFile(const std::string& name) {
  return harness::readFile(std::string(KORVEN_SOURCE_DIR) + "/" + name);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The guide's code blocks: runs of lines indented by four blanks (at the
// top level) or six (in a list), without that indentation.
std::vector<std::vector<std::string>> codeBlocks(const std::string& guide) {
  std::vector<std::vector<std::string>> blocks;
  bool open = false;
  for (const std::string& line : splitLines(guide)) {
    if (line.rfind("    ", 0) != 0) {
      open = false;
      continue;
    }
    if (!open) blocks.emplace_back();
    open = true;
    blocks.back().push_back(line.substr(4));
  }
  return blocks;
}

const std::regex kEnvironmentLine(R"(^[A-Za-z_][A-Za-z0-9_]*=\S*$)");
const std::regex kCronLine(R"(^([0-9*/,-]+[ \t]+){5}(\S.*)$)");

// A crontab's line: a setting of the environment or a job.
struct CrontabLine {
  bool job = false;
  std::string text;  // the setting, or the job's command
};

// The crontab lines of a guide: those of each block whose every line is a
// setting or a job and that holds a job, in the guide's order.
std::vector<CrontabLine> crontabLines(const std::string& guide) {
  std::vector<CrontabLine> lines;
  for (const std::vector<std::string>& block : codeBlocks(guide)) {
    std::vector<CrontabLine> found;
    bool crontab = true;
    bool has_job = false;
    for (const std::string& line : block) {
      std::smatch job;
      if (std::regex_match(line, job, kCronLine)) {
        found.push_back({true, job[2].str()});
        has_job = true;
      } else if (std::regex_match(line, kEnvironmentLine)) {
        found.push_back({false, line});
      } else {
        crontab = false;
      }
    }
    if (crontab && has_job) lines.insert(lines.end(), found.begin(), found.end());
  }
  return lines;
}

// The lines of a guide's code blocks that make a directory (install -d).
std::vector<std::string> directoryLines(const std::string& guide) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& block : codeBlocks(guide)) {
    for (const std::string& line : block) {
      if (line.rfind("install -d ", 0) == 0) lines.push_back(line);
    }
  }
  return lines;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The files a command writes through a redirection (but /dev/null), and
// the files it posts: the targets of its renames.
std::set<std::string> writtenFiles(const std::string& command) {
  static const std::regex kRedirection(R"((^|[^0-9&>])>>?[ \t]*([^ \t;&|]+))");
  std::set<std::string> files;
  for (std::sregex_iterator it(command.begin(), command.end(), kRedirection), end; it != end; ++it) {
    if ((*it)[2] != "/dev/null") files.insert((*it)[2]);
  }
  return files;
}
std::set<std::string> postedFiles(const std::string& command) {
  static const std::regex kRename(R"(mv -f \S+ (\S+))");
  std::set<std::string> files;
  for (std::sregex_iterator it(command.begin(), command.end(), kRename), end; it != end; ++it) {
    files.insert((*it)[1]);
  }
  return files;
}

// The command and standard input of a job as cron makes them of its text:
// a '%' not escaped ends the command, and the rest is its standard input,
// each further '%' a line end; "\%" is a '%'.
struct CronCommand {
  std::string command;
  std::string input;
};
CronCommand cronCommand(const std::string& text) {
  CronCommand made;
  std::string* part = &made.command;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '%') {
      *part += '%';
      ++i;
    } else if (text[i] == '%') {
      if (part == &made.command) {
        part = &made.input;
      } else {
        *part += '\n';
      }
    } else {
      *part += text[i];
    }
  }
  if (!made.input.empty()) made.input += '\n';
  return made;
}

// What the job's user is to cron: its name, group and home.
struct JobUser {
  std::string name;
  std::string group;
  std::string home;
};
JobUser jobUser() {
  JobUser user;
  if (const passwd* entry = getpwuid(getuid())) {
    user.name = entry->pw_name;
    user.home = entry->pw_dir;
  }
  if (const group* entry = getgrgid(getgid())) user.group = entry->gr_name;
  return user;
}

// One job's run: what cron would mail (its standard output and error
// stream together) and how it ended.
struct JobRun {
  std::string mail;
  int status = -1;
};

// Runs the jobs as the cron daemon does when their minute comes: each
// through /bin/sh -c, as the job's user, from its home, with cron's
// environment (SHELL, HOME, LOGNAME and PATH, then the crontab's settings
// above the job), all started at once: each waits for the others to be
// forked before it starts its shell.
std::vector<JobRun> runAtOnce(const std::vector<CronCommand>& jobs,
                              const std::vector<std::vector<std::string>>& environments, const JobUser& user,
                              const std::string& scratch) {
  int gate[2];
  if (pipe(gate) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  std::string home = user.home;
  struct stat info;
  if (home.empty() || stat(home.c_str(), &info) != 0) home = "/";
  std::vector<pid_t> children;
  std::vector<std::string> mails;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::string mail = scratch + "/mail" + std::to_string(i);
    std::string input = scratch + "/input" + std::to_string(i);
    mails.push_back(mail);
    if (board::writeFile(input, jobs[i].input) != 0) ADD_FAILURE() << "cannot write " << input;
    std::vector<std::string> argv = {"/bin/sh", "-c", jobs[i].command};
    std::vector<char*> args = harness::execList(argv);
    std::vector<char*> env = harness::execList(environments[i]);
    pid_t child = fork();
    if (child == 0) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }
      close(gate[0]);
      int in = open(input.c_str(), O_RDONLY);
      int out = open(mail.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
          chdir(home.c_str()) != 0) {
        _exit(126);
      }
      execve("/bin/sh", args.data(), env.data());
      _exit(127);
    }
    if (child < 0) ADD_FAILURE() << "fork";
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);  // every job starts now
  std::vector<JobRun> runs(jobs.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    if (children[i] > 0 && waitpid(children[i], &status, 0) == children[i]) {
      runs[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    runs[i].mail = harness::readFile(mails[i]);
  }
  return runs;
}

bool isUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80           ? 1
                         : (byte >> 5) == 0x6  ? 2
                         : (byte >> 4) == 0xE  ? 3
                         : (byte >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Every line ends with CR LF, as the board shows its texts.
bool endsEveryLineWithCrLf(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') return false;
  }
  return true;
}

// The JSON document with the value of its ranked_at, the moment of the
// run, left out.
std::string withoutMoment(std::string document) {
  static const std::regex kMoment(R"("ranked_at": *"[^"]*")");
  return std::regex_replace(document, kMoment, "\"ranked_at\": \"\"");
}

// The web page without the moment of its run, which it shows as ISO 8601.
std::string withoutPageMoment(std::string page) {
  static const std::regex kMoment(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  return std::regex_replace(page, kMoment, "");
}

// The demo board and one user more, whose handle holds bytes that are no
// Shift-JIS text, ranked near the top of last month's messages: what the
// UTF-8 copy must leave out and the JSON document keep.
board::Board cronBoard() {
  board::Board b;
  std::string error;
  EXPECT_EQ(board::parseBoard(sourceFile("demo/board.txt"), static_cast<std::int64_t>(std::time(nullptr)), &b,
                              &error),
            0)
      << error;
  board::User odd;
  odd.handle = harness::sjis("夜") + "Owl\x85\x40\xFF";
  odd.counters_stamp = b.users.at(1).counters_stamp;
  for (int c = 0; c < userfile::kCounterCount; ++c) {
    odd.last_month.counters[c] = 45 + c;
    odd.total.counters[c] = 100 + c;
  }
  b.users.push_back(odd);
  return b;
}

// The crontabs of both guides are one crontab, and every job posts files.
TEST(GuideCrontab, BothGuidesGiveTheSameLines) {
  KORVEN_SKIP_ON_WINDOWS("the crontab is Debian's");
  std::vector<CrontabLine> english = crontabLines(sourceFile(kGuides[0]));
  std::vector<CrontabLine> japanese = crontabLines(sourceFile(kGuides[1]));
  ASSERT_FALSE(english.empty()) << "no crontab lines found in " << kGuides[0];
  ASSERT_EQ(english.size(), japanese.size());
  int jobs = 0;
  for (std::size_t i = 0; i < english.size(); ++i) {
    EXPECT_EQ(english[i].text, japanese[i].text) << "line " << i;
    if (!english[i].job) continue;
    ++jobs;
    EXPECT_FALSE(postedFiles(english[i].text).empty()) << english[i].text;
  }
  EXPECT_GE(jobs, 5) << "the bulletin, its UTF-8 copy, the colour bulletin, the web page and its document";
}

// Jobs that run together must not share a file: two writers of one
// temporary file garble each other's bulletin, whichever order they run in.
TEST(GuideCrontab, NoTwoJobsWriteOneFile) {
  KORVEN_SKIP_ON_WINDOWS("the crontab is Debian's");
  for (const char* guide : kGuides) {
    SCOPED_TRACE(guide);
    std::map<std::string, std::string> writer;
    for (const CrontabLine& line : crontabLines(sourceFile(guide))) {
      if (!line.job) continue;
      std::set<std::string> files = writtenFiles(line.text);
      std::set<std::string> posted = postedFiles(line.text);
      files.insert(posted.begin(), posted.end());
      for (const std::string& file : files) {
        auto [at, first] = writer.emplace(file, line.text);
        EXPECT_TRUE(first) << file << " is written by\n  " << at->second << "\nand by\n  " << line.text;
      }
    }
  }
}

// Whether a korven argument makes its output other than a bulletin in
// Shift-JIS or a JSON document, which this test knows how to check.
bool changesTheOutputsKind(const std::string& arg) {
  if (arg.rfind("--", 0) != 0) return false;
  return arg != "--all" && arg != "--json" && arg.rfind("--top=", 0) != 0 && arg.rfind("--mask=", 0) != 0;
}

// The environment cron gives each job: its own settings, then the
// crontab's above the job.
std::vector<std::vector<std::string>> cronEnvironments(const std::vector<CrontabLine>& lines,
                                                       const JobUser& user) {
  std::vector<std::vector<std::string>> environments;
  std::vector<std::string> env = {"SHELL=/bin/sh", "HOME=" + user.home, "LOGNAME=" + user.name,
                                  "PATH=/usr/bin:/bin"};
  for (const CrontabLine& line : lines) {
    if (line.job) {
      environments.push_back(env);
      continue;
    }
    std::string name = line.text.substr(0, line.text.find('=') + 1);
    env.erase(
        std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
        env.end());
    env.push_back(line.text);
  }
  return environments;
}

// The names of the regular files in directory, sorted.
std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::string listing =
      harness::runHostTool({"/usr/bin/find", directory, "-mindepth", "1", "-printf", "%f\\n"}).out;
  for (const std::string& name : splitLines(listing)) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

class GuideCrontabRun : public ::testing::TestWithParam<const char*> {};

// The crontab of a guide, run as cron runs it, month after month, on a
// board directory made by the guide's install lines (for the job's user),
// with every /srv path under the test's own folder: each job mails nothing,
// and each posted file is what korven gives for the job's command, in its
// encoding; nothing else is left. Then with KT.BIN gone: each job mails one
// line with korven's status, and the posted files stay as they were.
TEST_P(GuideCrontabRun, PostsEveryFileAndMailsOnlyFailures) {
  KORVEN_SKIP_ON_WINDOWS("the crontab is Debian's");
  const std::string guide = sourceFile(GetParam());
  BoardDir scratch;
  const std::string root = scratch.root() + "/root";
  const JobUser user = jobUser();
  ASSERT_FALSE(user.name.empty() || user.group.empty()) << "the test's user has no name or group";
  auto rewrite = [&](const std::string& text) { return replaceAll(text, "/srv/", root + "/srv/"); };

  // The board directory, its board and its link, and the directories of
  // the guide's install lines, made for the job's user.
  ASSERT_EQ(harness::runHostTool({"/bin/mkdir", "-p", root + "/srv/kt"}).status, 0);
  std::string error;
  ASSERT_EQ(board::writeBoard(cronBoard(), root + "/srv/kt", &error), 0) << error;
  ASSERT_EQ(symlink(KORVEN_BINARY, (root + "/srv/kt/korven").c_str()), 0);
  std::vector<std::string> directories;
  for (std::string line : directoryLines(guide)) {
    line = replaceAll(replaceAll(rewrite(line), "-o kt ", "-o " + user.name + " "), "-g kt ",
                      "-g " + user.group + " ");
    harness::Result made = harness::runHostTool({"/bin/sh", "-c", line});
    ASSERT_EQ(made.status, 0) << line << "\n" << made.err;
    directories.push_back(line.substr(line.rfind(' ') + 1));
  }
  ASSERT_FALSE(directories.empty()) << "no install -d lines in " << GetParam();

  std::vector<CrontabLine> lines = crontabLines(guide);
  std::vector<CronCommand> jobs;
  std::set<std::string> posted;
  std::set<std::string> written;
  for (const CrontabLine& line : lines) {
    if (!line.job) continue;
    jobs.push_back(cronCommand(rewrite(line.text)));
    std::set<std::string> files = postedFiles(jobs.back().command);
    posted.insert(files.begin(), files.end());
    files = writtenFiles(jobs.back().command);
    written.insert(files.begin(), files.end());
  }
  ASSERT_FALSE(jobs.empty());
  std::vector<std::vector<std::string>> environments = cronEnvironments(lines, user);

  // What each posted file must hold: korven's output for the command line
  // of the job that posts it, run by hand in the board directory, converted
  // as the job converts it, in the encoding of its kind.
  enum class Kind { kBulletin, kUtf8Copy, kJson, kPage, kColourBulletin };
  struct Expected {
    Kind kind;
    std::string bytes;
    bool all = false;
  };
  std::map<std::string, Expected> expected;
  static const std::regex kKorven(R"(^(\S+/korven)((?: [^ >]+)*) >)");
  for (const CronCommand& job : jobs) {
    SCOPED_TRACE(job.command);
    std::smatch call;
    ASSERT_TRUE(std::regex_search(job.command, call, kKorven)) << "the job starts no korven";
    std::vector<std::string> argv = {call[1].str()};
    std::string args = call[2].str();
    for (std::size_t at = 1; at < args.size();) {
      std::size_t end = args.find(' ', at);
      if (end == std::string::npos) end = args.size();
      argv.push_back(args.substr(at, end - at));
      at = end + 1;
    }
    harness::Result by_hand = harness::runHostTool(argv);
    ASSERT_EQ(by_hand.status, 0) << by_hand.err;
    Expected want{Kind::kBulletin, by_hand.out};
    want.all = std::find(argv.begin(), argv.end(), "--all") != argv.end();
    if (std::find(argv.begin(), argv.end(), "--json") != argv.end()) {
      want.kind = Kind::kJson;
    } else if (std::find(argv.begin(), argv.end(), "--template=html") != argv.end()) {
      want.kind = Kind::kPage;
    } else if (std::find(argv.begin(), argv.end(), "--template=ansi") != argv.end()) {
      want.kind = Kind::kColourBulletin;
    } else if (job.command.find("iconv -c -f CP932 -t UTF-8 ") != std::string::npos) {
      want.kind = Kind::kUtf8Copy;
      scratch.write("by-hand.sjis", by_hand.out);
      want.bytes = harness::runHostTool(
                       {"/usr/bin/iconv", "-c", "-f", "CP932", "-t", "UTF-8", scratch.file("by-hand.sjis")})
                       .out;
    } else if (std::any_of(argv.begin() + 1, argv.end(), changesTheOutputsKind)) {
      FAIL() << "this test knows no encoding of what this job posts";
    }
    for (const std::string& path : postedFiles(job.command)) expected[path] = want;
  }
  std::set<Kind> kinds;
  for (const auto& [path, want] : expected) kinds.insert(want.kind);
  ASSERT_EQ(kinds.size(), 5u)
      << "the guide posts a bulletin, its UTF-8 copy, a colour bulletin, a web page and a JSON document";

  auto checkPosted = [&](const std::string& path) {
    SCOPED_TRACE(path);
    const Expected& want = expected.at(path);
    std::string bytes = harness::readFile(path);
    switch (want.kind) {
      case Kind::kBulletin:
        // The bulletin: Shift-JIS with CR LF, the handles' bytes as stored.
        EXPECT_EQ(bytes, want.bytes);
        EXPECT_TRUE(endsEveryLineWithCrLf(bytes));
        EXPECT_NE(bytes.find(harness::sjis("順位")), std::string::npos);
        break;
      case Kind::kUtf8Copy:
        // Its UTF-8 copy: the same lines, valid UTF-8, the bytes that are no
        // character left out (0x85 0x40 is no character: the 0x40 is "@").
        EXPECT_EQ(bytes, want.bytes);
        EXPECT_TRUE(isUtf8(bytes));
        EXPECT_TRUE(endsEveryLineWithCrLf(bytes));
        EXPECT_NE(bytes.find("順位"), std::string::npos);
        break;
      case Kind::kJson: {
        // The web page's document: UTF-8 JSON, as korven gives it but for the
        // moment of the run.
        EXPECT_EQ(withoutMoment(bytes), withoutMoment(want.bytes));
        EXPECT_TRUE(isUtf8(bytes));
        harness::Result parsed =
            harness::runHostTool({"/usr/bin/python3", "-c",
                                  "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); "
                                  "sys.exit(len(d['rankings']) != int(sys.argv[2]))",
                                  path, want.all ? "9" : "1"});
        EXPECT_EQ(parsed.status, 0) << parsed.err;
        break;
      }
      case Kind::kColourBulletin:
        // The colour bulletin: Shift-JIS with CR LF and colours of its own;
        // no handle's control byte.
        EXPECT_EQ(bytes, want.bytes);
        EXPECT_TRUE(endsEveryLineWithCrLf(bytes));
        EXPECT_NE(bytes.find(harness::sjis("順位")), std::string::npos);
        EXPECT_NE(bytes.find("\x1b[0;1;33m"), std::string::npos);
        break;
      case Kind::kPage:
        // The web page: korven's, but for the moment of the run.
        EXPECT_EQ(withoutPageMoment(bytes), withoutPageMoment(want.bytes));
        EXPECT_TRUE(isUtf8(bytes));
        EXPECT_EQ(bytes.rfind("<!DOCTYPE html>\n<html lang=\"ja\">", 0), 0u);
        break;
    }
  };

  // The handle with bytes that are no Shift-JIS is in last month's
  // bulletins: there as stored, in their UTF-8 copies without those bytes.
  for (const auto& [path, want] : expected) {
    if (want.kind == Kind::kBulletin) {
      EXPECT_NE(want.bytes.find("Owl\x85\x40\xFF\r\n"), std::string::npos) << path;
    } else if (want.kind == Kind::kUtf8Copy) {
      EXPECT_NE(want.bytes.find("夜Owl@\r\n"), std::string::npos) << path;
    }
  }

  std::set<std::string> want_left;
  for (const std::string& path : posted) want_left.insert(path);
  for (int month = 0; month < 8; ++month) {
    SCOPED_TRACE("run " + std::to_string(month));
    std::vector<JobRun> runs = runAtOnce(jobs, environments, user, scratch.root());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].mail, "") << jobs[i].command;
      EXPECT_EQ(runs[i].status, 0) << jobs[i].command;
    }
    for (const std::string& path : posted) checkPosted(path);
    std::set<std::string> left;
    for (const std::string& directory : directories) {
      for (const std::string& name : filesIn(directory)) left.insert(directory + "/" + name);
    }
    EXPECT_EQ(left, want_left) << "files in the posted directories";
    if (::testing::Test::HasFailure()) return;
  }

  // A board that cannot be read: every job mails its one line with
  // korven's status, and the posted files stay.
  std::map<std::string, std::string> before;
  for (const std::string& path : posted) before[path] = harness::readFile(path);
  ASSERT_EQ(unlink((root + "/srv/kt/KT.BIN").c_str()), 0);
  std::vector<JobRun> runs = runAtOnce(jobs, environments, user, scratch.root());
  static const std::regex kEcho(R"re(echo "([^"]*)")re");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::smatch echo;
    ASSERT_TRUE(std::regex_search(jobs[i].command, echo, kEcho)) << jobs[i].command;
    EXPECT_EQ(runs[i].mail, replaceAll(echo[1].str(), "$?", "255") + "\n") << jobs[i].command;
  }
  for (const std::string& path : posted) EXPECT_EQ(harness::readFile(path), before[path]) << path;
  for (const std::string& directory : directories) {
    for (const std::string& name : filesIn(directory)) {
      std::string path = directory + "/" + name;
      EXPECT_TRUE(posted.count(path) != 0 || written.count(path) != 0) << path << " is left behind";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Guides, GuideCrontabRun, ::testing::Values("doc/guide.md", "doc/guide.ja.md"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "English" : "Japanese");
                         });

// The check's lines on the mask that each guide shows come as they are from
// korven --check on the demo board written with the mask 0x3C.
TEST(GuideMaskExample, IsWhatTheCheckSaysOnABoardOfAnotherMask) {
  BoardDir dir;
  std::vector<std::string> argv = {KORVEN_BOARD_WRITER, "--mask=0x3C",
                                   std::string(KORVEN_SOURCE_DIR) + "/demo/board.txt", dir.path()};
  harness::expectResult(harness::runHostTool(argv), "", "", 0);
  harness::Result check = dir.run({"--check"});
  ASSERT_EQ(check.status, 4);
  for (const char* guide : kGuides) {
    SCOPED_TRACE(guide);
    std::vector<std::string> example;
    for (const std::vector<std::string>& block : codeBlocks(sourceFile(guide))) {
      bool shows_mask = std::any_of(block.begin(), block.end(), [](const std::string& line) {
        return line.find("マスクの判定") != std::string::npos;
      });
      if (shows_mask) example = block;
    }
    ASSERT_FALSE(example.empty()) << "no example of the check's lines on the mask";
    std::string lines;
    for (const std::string& line : example) lines += line + "\n";
    std::string shown = harness::sjis(lines);
    EXPECT_NE(check.out.find(shown), std::string::npos) << lines;
  }
}

}  // namespace

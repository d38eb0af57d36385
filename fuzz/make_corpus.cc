// make_corpus: writes the fuzz targets' starting corpus, a few small inputs per
// target, in the layouts the targets decode (see the top of each target).
// The user records come from the board writer.
//   make_corpus CORPUS_DIRECTORY
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/scratch.h"
#include "tools/board.h"
#include "userfile/user_record.h"

namespace {

// Fixed so that the inputs do not change from one writing to the next:
// 2025-06-15 12:00:00 in Japan.
constexpr std::int64_t kNow = 1749956400;

// Builds one input in memory. The appending methods return the object itself, so a chained call
// reads in the order of the file's bytes.
class CorpusInput {
 public:
  CorpusInput& byte(unsigned value) {
    bytes_ += static_cast<char>(value);
    return *this;
  }
  // Writes the low size bytes of value, lowest byte first: number(0x1234, 2) gives 34 12. Size may
  // not exceed 8, as a wider shift is undefined.
  CorpusInput& number(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) byte(static_cast<unsigned>(value >> (8 * i)) & 0xFF);
    return *this;
  }
  CorpusInput& raw(const std::string& text) {
    bytes_ += text;
    return *this;
  }
  // The length goes in a single byte, so text must stay below 256 bytes; a longer one would be
  // written whole after a wrapped length.
  CorpusInput& shortText(const std::string& text) {
    return byte(static_cast<unsigned>(text.size())).raw(text);
  }
  // Cuts or pads with NULs to exactly size bytes. A text that fills the field gets no ending NUL,
  // as with the nine-letter prefix in "long-prefix".
  CorpusInput& field(const std::string& text, std::size_t size) {
    std::string f = text.substr(0, size);
    f.resize(size, '\0');
    return raw(f);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::string corpus_root;

void write(const std::string& target, const std::string& name, const CorpusInput& input) {
  std::filesystem::create_directories(corpus_root + "/" + target);
  fuzz::writeWholeFile(corpus_root + "/" + target + "/" + name, input.bytes());
}

// Gives neighbouring counters different values, so a reader that mixes up positions gets a wrong
// number: block(5) holds 5, 6, 7 and so on.
board::CounterBlock block(std::int32_t base) {
  board::CounterBlock b;
  for (int i = 0; i < userfile::kCounterCount; ++i) b.counters[i] = base + i;
  return b;
}

// Base sets the three blocks apart: with 5, this month starts at 5, last month at 10 and the total
// at 50.
board::User user(const std::string& handle, bool masked, int months_back, std::int32_t base) {
  board::User u;
  u.handle = handle;
  u.masked = masked;
  u.counters_stamp = board::monthStamp(kNow, months_back);
  u.total = block(base * 10);
  u.this_month = block(base);
  u.last_month = block(base * 2);
  return u;
}

void userRecordInputs() {
  // Comes before the table because its user() calls work out month stamps. The POSIX sign counts
  // westward, so -9 is nine hours east of UTC.
  setenv("TZ", "JST-9", 1);
  struct Case {
    const char* name;
    unsigned zone;  // index into the target's table of TZ values
    std::int32_t index;
    const char* prefix;
    board::User user;
  };
  // The indexes also exercise the ID rules: 123 after "ABCDEF" has two places left and is cut to
  // 12, while -1 selects the reserved ID, "GUEST".
  const Case cases[] = {
      {"masked-last-month", 1, 12, "AB", user("\x82\xBD\x82\xEB\x82\xA4", true, 1, 5)},
      {"plain-this-month", 2, 123, "ABCDEF", user("Hanako", false, 0, 7)},
      {"two-months-back", 0, -1, "", user("Ken\nLF", true, 2, 9)},
      {"long-prefix", 5, 40000, "ABCDEFGHI", user("nineteen-bytes-name", true, -1, 3)},
  };
  for (const Case& c : cases) {
    CorpusInput input;
    std::string record = board::encodeUserRecord(c.user, c.index);
    input.byte(c.zone).number(static_cast<std::uint64_t>(kNow), 4);
    // The target takes the last byte as the file's shape. Index 12 gives 0, one record alone; 123
    // gives 3, the record at 0 with a second one after it.
    input.number(static_cast<std::uint32_t>(c.index), 4).byte(c.index & 3);
    input.field(c.prefix, 9).field("GUEST", 9).field("SYSOP", 9).raw(record);
    write("user_record", c.name, input);
  }
}

void timeZoneInputs() {
  struct Case {
    const char* name;
    unsigned flags;
    std::int64_t stamp;
    const char* tz;
  };
  // Covers both ends of the 32-bit range and the 24-hour limit: "EST25" and "EST+" are malformed
  // and fall back to Japan's zone. The October stamp is 01:00 daylight time, an hour before the
  // clocks go back.
  const Case cases[] = {
      {"unset", 1, kNow, ""},
      {"jst", 0, -2147483648LL, "JST-9"},
      {"est-edt-april", 0, 1175929200, "EST5EDT"},  // 2007-04-07 07:00 UTC
      {"est-edt-october", 0, 1193547600, "est+05edt"},
      {"east-24", 0, 2147483647, "ABC-24XYZ"},
      {"too-many-hours", 0, 0, "EST25"},
      {"sign-only", 0, 86400, "EST+"},
      {"wide", 2, 1LL << 50, "PST8PDT"},
  };
  for (const Case& c : cases) {
    CorpusInput input;
    input.byte(c.flags).number(static_cast<std::uint64_t>(c.stamp), 8).raw(c.tz);
    write("time_zone", c.name, input);
  }
}

void pathInputs() {
  struct Case {
    const char* name;
    unsigned style;
    std::string path, directory, file;
  };
  // In "windows-trail-byte" the directory ends in byte 5C, but 95 before it is a lead byte, so
  // that 5C is half a character and joinPath still has to add a separator.
  const Case cases[] = {
      {"posix", 0, "/home/bbs/korven", "/home/bbs", "KT.BIN"},
      {"posix-root", 0, "/korven", "/", "ID.DAT"},
      {"posix-bare", 0, "korven", "", "KT.BIN"},
      {"windows", 1, "C:\\BBS\\KORVEN.EXE", "C:", "KT.BIN"},
      {"windows-trail-byte", 1, "  C:\\\x95\x5C\\KORVEN.EXE", "C:\\\x95\x5C", "ID.DAT"},
      {"windows-long", 1, "C:\\" + std::string(70, 'D') + "\\" + std::string(20, 'E') + "\\K.EXE", "\\",
       "\\X"},
  };
  for (const Case& c : cases) {
    CorpusInput input;
    // The NULs keep the three texts apart, so none of them may contain one.
    input.byte(c.style).raw(c.path).byte(0).raw(c.directory).byte(0).raw(c.file);
    write("path", c.name, input);
  }
}

void korvenRunInputs() {
  setenv("TZ", "JST-9", 1);
  board::Board demo;
  demo.system.id_prefix = "KT";
  // SYSOP and Ken share base 4 and so have equal counters, which gives the rankings ties to order.
  demo.users = {user("SYSOP", true, 0, 4), user("\x83n\x83i\x83R", true, 1, 2), user("Ken", false, 0, 4),
                user("old", true, 3, 8)};
  std::string kt = board::encodeSystemFile(demo.system);
  std::string id = board::encodeUserFile(demo);

  struct Case {
    const char* name;
    unsigned flags;
    const char* tz;
    std::vector<std::string> args;
    // These are whole file contents, not file names.
    std::string kt_bin, id_dat;
  };
  const Case cases[] = {
      {"access-time-this-month", 0, "JST-9", {"t", "-m"}, kt, id},
      {"default", 0x10 | 2 << 5, "", {}, kt, id + std::string(100, 'x')},
      {"all-but-this-month", 1 << 5, "EST5EDT", {"W", "-A", "extra"}, kt, id},
      {"usage", 0, "", {"b"}, kt, id},
      {"short-system-file", 0, "", {"c", "-t"}, kt.substr(0, 100), id},
      {"missing-user-file", 4, "JST-9", {"a"}, kt, ""},
      {"user-file-directory", 8, "JST-9", {"s", "-l"}, kt, ""},
      {"all-categories", 0, "JST-9", {"--all", "-t"}, kt, id},
      {"json-top", 0, "EST5EDT", {"--json", "--top=2", "c", "-m"}, kt, id},
      {"end-of-options", 0, "", {"--", "w", "-m"}, kt, id},
      {"help", 0, "", {"--help", "x"}, kt, id},
      {"bad-option", 0, "", {"--top=0", "w"}, kt, id},
      {"check", 0, "JST-9", {"--check"}, kt, id + std::string(100, 'x')},
      {"check-json-mask", 0, "", {"--mask=0x3C", "--check", "--json"}, kt, id},
      {"check-missing-user-file", 4, "JST-9", {"--check"}, kt, ""},
      {"mask-all", 0, "JST-9", {"--mask=60", "--all", "-t"}, kt, id},
  };
  for (const Case& c : cases) {
    CorpusInput input;
    input.byte(c.flags).number(static_cast<std::uint64_t>(kNow), 4).shortText(c.tz);
    input.byte(static_cast<unsigned>(c.args.size()));
    for (const std::string& arg : c.args) input.shortText(arg);
    // Only the system file carries a length, in two bytes, so it must stay below 65536 bytes. The
    // user file is the rest of the input and must come last.
    input.number(c.kt_bin.size(), 2).raw(c.kt_bin).raw(c.id_dat);
    write("korven_run", c.name, input);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus CORPUS_DIRECTORY\n");
    return 2;
  }
  // Must be set before the calls below, since write() puts it in front of every path.
  corpus_root = argv[1];
  userRecordInputs();
  timeZoneInputs();
  pathInputs();
  korvenRunInputs();
  return 0;
}

// The options: leading arguments that begin with "--". The original
// command line never accepts such a first argument (it is read as the
// category, and "-" is none), so the options change nothing that it
// accepts; the original arguments follow them.
#ifndef KORVEN_PROGRAM_OPTIONS_H_
#define KORVEN_PROGRAM_OPTIONS_H_

#include <optional>

namespace program {

// The largest N of --top=N.
inline constexpr int kMostTop = 32767;
// The largest N of --mask=N: one byte.
inline constexpr int kMostMask = 255;

// What makes an option bad, said on the line before the usage text.
enum class OptionError {
  kNone,
  kUnknown,        // no such option, or one with a value it does not take: Options::bad
  kTopValue,       // --top without a number from 1 to kMostTop
  kMaskValue,      // --mask without a number from 0 to kMostMask
  kTemplateValue,  // --template or --print-template without a name
  kTemplateWith,   // --template with --json or --check
};

struct Options {
  bool help = false;     // --help: the usage text and the options' lines
  bool version = false;  // --version: the program's version
  bool all = false;      // --all: the nine categories from one read
  bool json = false;     // --json: the rankings as one JSON document
  bool check = false;    // --check: the board check, which ranks nothing
  // --top=N: at most N rows; none for every row.
  std::optional<int> top = std::nullopt;
  // --mask=N: the record mask of this run; none for the one built in.
  std::optional<unsigned char> mask = std::nullopt;
  const char* template_name = nullptr;   // --template=T: the template's name or path
  const char* print_template = nullptr;  // --print-template=NAME: the shipped template to print
  // The index in argv of the first argument after the options.
  int rest = 1;
  // After a bad option: what is wrong, and the bad argument.
  OptionError error = OptionError::kNone;
  const char* bad = nullptr;
};

// Reads the options from argv[1] on, up to the first argument that does
// not begin with "--"; an argument "--" alone ends them and is passed
// over. --top's N is decimal digits only, 1 to kMostTop; --mask's N is
// decimal digits, or "0x" (or "0X") and hexadecimal digits, 0 to
// kMostMask. A later --top or --mask replaces an earlier one, and
// repeating any other option changes nothing. Returns true with *options
// set, or false (the usage text is due) for an unknown option or a bad
// value, with options->error and options->bad saying which.
bool parseOptions(int argc, const char* const* argv, Options* options);

// N of --mask=N as parseOptions reads it into *mask. Returns false when
// text (which may be nullptr) is no such number. The board writer reads
// its own --mask=N so.
bool parseMask(const char* text, unsigned char* mask);

}  // namespace program

#endif  // KORVEN_PROGRAM_OPTIONS_H_

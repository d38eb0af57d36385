// The options: leading arguments that begin with "--". The original
// command line never accepts such a first argument (it is read as the
// category, and "-" is none), so the options change nothing that it
// accepts; the original arguments follow them.
#ifndef KORVEN_PROGRAM_OPTIONS_H_
#define KORVEN_PROGRAM_OPTIONS_H_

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
  bool help = false;                       // --help: the usage text and the options' lines
  bool version = false;                    // --version: the program's version
  bool all = false;                        // --all: the nine categories from one read
  bool json = false;                       // --json: the rankings as one JSON document
  bool check = false;                      // --check: the board check, which ranks nothing
  int top = 0;                             // --top=N: at most N rows; 0 for every row
  int mask = -1;                           // --mask=N: the record mask of this run; -1 for the one built in
  const char* template_name = nullptr;     // --template=T: the template's name or path
  const char* print_template = nullptr;    // --print-template=NAME: the shipped template to print
  int rest = 1;                            // the index in argv of the first argument after the options
  OptionError error = OptionError::kNone;  // after -1: what is wrong
  const char* bad = nullptr;               // after -1: the bad argument
};

// Reads the options from argv[1] on, up to the first argument that does
// not begin with "--"; an argument "--" alone ends them and is passed
// over. --top's N is decimal digits only, 1 to kMostTop; --mask's N is
// decimal digits, or "0x" (or "0X") and hexadecimal digits, 0 to
// kMostMask. A later --top or --mask replaces an earlier one, and
// repeating any other option changes nothing. Returns 0 with *options
// set, or -1 (the usage text is due) for an unknown option or a bad
// value, with options->error and options->bad saying which.
int parseOptions(int argc, const char* const* argv, Options* options);

// N of --mask=N as parseOptions reads it, or -1 when text (which may be
// nullptr) is no such number. The board writer reads its own --mask=N so.
int parseMask(const char* text);

}  // namespace program

#endif  // KORVEN_PROGRAM_OPTIONS_H_

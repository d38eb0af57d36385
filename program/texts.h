// The program's own texts, in the Shift-JIS bytes it writes: the usage
// text, the options' lines and the messages of a run; each line end is one
// LF, which the text streams send as CR LF.
#ifndef KORVEN_PROGRAM_TEXTS_H_
#define KORVEN_PROGRAM_TEXTS_H_

namespace program {

extern const char kUsageText[];
extern const char kAbnormalEnd[];
extern const char kOutputErrorPrefix[];

// The messages about the data files and the clock, the same in every mode
// (see texts.cc).
extern const char kSystemFileError[];
extern const char kUserFileError[];
extern const char kReadErrorPrefix[];
extern const char kClockErrorPrefix[];

// After the usage text on standard output for --help: the options.
extern const char kOptionsText[];

// The line that says what is wrong with a bad option, before the usage
// text and the options' lines: kUnknownOptionOpen, the option as given
// and kUnknownOptionClose; or a value's error.
extern const char kUnknownOptionOpen[];
extern const char kUnknownOptionClose[];
extern const char kTopValueError[];
extern const char kMaskValueError[];
extern const char kTemplateValueError[];
extern const char kTemplateWithError[];

// Before the system's description of the error, when the text of --help
// or of --version could not be written.
extern const char kHelpOutputErrorPrefix[];
extern const char kVersionOutputErrorPrefix[];

}  // namespace program

#endif  // KORVEN_PROGRAM_TEXTS_H_

// The command line: "korven [wludrsatc] [-mlat]".
#ifndef KORVEN_RANKING_COMMAND_LINE_H_
#define KORVEN_RANKING_COMMAND_LINE_H_

namespace ranking {

struct Choice {
  char category = 'w';  // what is ranked: w l u d r s a t c
  char period = 'l';    // over which span: m l a t
};

// Reads the category from the first character of argv[1] and the period
// from the second character of argv[2], which must begin with "-"; only
// the ASCII capitals are folded to lower case and further arguments are
// ignored. Returns 0 with *choice set, or -1 when the usage text is due.
int parseCommandLine(int argc, const char* const* argv, Choice* choice);

}  // namespace ranking

#endif  // KORVEN_RANKING_COMMAND_LINE_H_

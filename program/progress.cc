/*
 * Ends the progress line with one LF, decided by onTerminal(), not immediate().
 */
#include "program/progress.h"

namespace program {

void endProgressLine(support::TextStream& err) {
  if (err.onTerminal()) err.put('\n');
}

}  // namespace program

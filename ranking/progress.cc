/*
 * Puts a line feed after the progress text, which has none, on terminals only.
 */
#include "ranking/progress.h"

namespace ranking {

void endProgressLine(support::TextStream& err) {
  if (err.onTerminal()) err.put('\n');
}

}  // namespace ranking

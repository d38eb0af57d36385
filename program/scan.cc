/*
 * Builds the read error's line from three chained puts: prefix, system's text, LF.
 */
#include "program/scan.h"

#include "os/os.h"
#include "program/texts.h"

namespace program {

void writeReadError(support::TextStream& err, int error) {
  err.put(kReadErrorPrefix).put(os::errorText(error)).put('\n');
}

}  // namespace program

#pragma once
// Descriptors 0, 1 and 2 are where the program reads keys and writes the console
// and its notes to the operator. A program started with one of them closed
// (`2>&-`) would hand that number to the next file it opens, and every console
// line or note would then be written into that file: a BBS file or the log.
#include <string_view>

namespace vendol {

// Writes all of `bytes` to `fd`, retrying writes a signal interrupted and going on
// after short writes. False when a write fails or takes nothing: the rest is lost.
// Async-signal-safe (only write), so the fault path and signal handlers use it too.
bool WriteAll(int fd, std::string_view bytes);

// Opens /dev/null on each of the three standard descriptors that is closed, so
// that no file the run opens later can take its number. Call it before anything
// else opens a file. Where /dev/null cannot be opened, the root directory is
// opened read-only in its place: reads and writes on it fail, and no file of the
// BBS is ever reached through it.
void OccupyClosedStandardStreams();

}  // namespace vendol

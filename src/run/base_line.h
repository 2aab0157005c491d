#pragma once
// The line on standard error about a base that did not simply pack, in the sysop's
// terms: what failed and why, what the base is left as, and what to do. The error
// the screen and the log show is the base's own; where the base's files are whole
// and the trouble was the host's (a full disk, a read-only file system, a limit of
// the run, an error of the disk), the line says so instead of telling a damaged
// base, and "this will not mend itself" only where the next run cannot mend it.
#include <string>

#include "core/run_options.h"
#include "core/run_results.h"
#include "platform/files/file_system.h"

namespace vendol {

// `base #3 "Trade Talk": Message file is damaged. (/srv/bbs/MSGS/TRADE.BRD: read: unexpected end of file);
// this will not mend itself: ...`
std::string FailedBaseLine(FileSystem& fs, const RunOptions& options, int number, const BaseResult& base);
// The line about the message directory's sync at the end of the run, which made
// the replaces' removals durable, failing with cause.
std::string UnsyncedRemovalsLine(FileSystem& fs, const IoCause& cause);

}  // namespace vendol

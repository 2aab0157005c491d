#pragma once
// Keeps the activity log under a size limit by dropping its oldest run records.
#include <cstdint>

#include "log/activity_log.h"

namespace vendol {

// The name of the file the kept records are copied into, in the log's directory.
inline constexpr char kLogReduceTempName[] = "LOGSIZE.$$$";

// REQUIRES: the log is open (ActivityLog::Open succeeded); limitKB is 1..255.
// A log no larger than limitKB kilobytes is left as it is. A larger one is cut to
// whole run records and gets the report line " Shrank log from N bytes to M bytes.".
// True with the log open for appending again. False at the first failing file
// step; the log then keeps its old content (the copy may remain as LOGSIZE.$$$).
bool ReduceLogSize(ActivityLog& log, uint8_t limitKB);

}  // namespace vendol

#pragma once
// The fixed lines of a run record in the activity log.
#include <string>

#include "platform/process/clock.h"

namespace vendol {

// 79 "-" characters: the first line of every run record, and the only marker by
// which the size reduction finds where a record begins.
std::string RunSeparator();

// "Initializing <title> on Wed, Mar 08, 1995, at 09:05 PM", as of now.
std::string RunStartLine(const std::string& title, Clock& clock);

// "<title> ended on Wed, Mar 08 1995 at 09:07 PM", as of now. Its punctuation
// differs from the start line's; both are the log's established layout.
std::string RunEndLine(const std::string& title, Clock& clock);

}  // namespace vendol

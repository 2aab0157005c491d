#pragma once
// The texts of the configuration panel: the selected bases, the log path and the
// bad-message checking mode, each cut to the room the panel gives it.
#include <string>
#include <string_view>
#include <vector>

#include "core/run_options.h"

namespace vendol {

// The selected bases as runs ("1 - 3", "7, 8", "5"), in lines of at most 59
// characters; at most six lines, the sixth ending in "..." when more would follow.
std::vector<std::string> BaseListLines(const BaseSelection& selection);

// A log path of more than 64 characters as its first 61 and "...".
std::string ShortenLogPath(std::string_view path);

// "Forced", "Automatic" (either with ", truncate unreadable bases") or "None".
std::string CheckingModeText(bool truncateOnError, bool repairOnError, bool checkFirst);

}  // namespace vendol

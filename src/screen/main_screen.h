#pragma once
// What the full screen shows above the status panel and never changes: the title
// row, the abort hint, the shaded background and the configuration panel, with the
// panel's texts (the selected bases, the log path and the bad-message checking
// mode), each cut to the room the panel gives it.
#include <string>
#include <string_view>
#include <vector>

#include "core/run_options.h"
#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol {

// Clears the screen and draws the title row, the abort hint, the background and
// the configuration panel with the run's settings.
void DrawMainScreenFrame(ScreenBuffer& screen, const ColourTable& colours, const BaseSelection& selection,
                         bool truncateOnError, bool repairOnError, bool checkFirst, const std::string& logPath);

// The selected bases as runs ("1 - 3", "7, 8", "5"), in lines of at most 59
// characters; at most six lines, the sixth ending in "..." when more would follow.
std::vector<std::string> BaseListLines(const BaseSelection& selection);

// A log path of more than 64 characters as its first 61 and "...".
std::string ShortenLogPath(std::string_view path);

// "Forced", "Automatic" (either with ", truncate unreadable bases") or "None".
std::string CheckingModeText(bool truncateOnError, bool repairOnError, bool checkFirst);

}  // namespace vendol

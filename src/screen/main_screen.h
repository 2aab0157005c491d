#pragma once
// The fixed parts of the full screen: boxes, the configuration panel's texts.
#include <string>
#include <string_view>
#include <vector>

#include "core/run_options.h"
#include "platform/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol {

// A double-line box with a centred "[ title ]", a shadow to the right and below,
// and a cleared interior. Its colours start at slot 7 for "Program Configuration"
// and at slot 24 for any other title.
void DrawBox(ScreenBuffer& screen, const ColourTable& colours, int left, int top, int right,
             int bottom, std::string_view title);

// The selected bases as runs ("1 - 3", "7, 8", "5"), in lines of at most 59
// characters; at most six lines, the sixth ending in "..." when more would follow.
std::vector<std::string> BaseListLines(const BaseSelection& selection);

// A log path of more than 64 characters as its first 61 and "...".
std::string ShortenLogPath(std::string_view path);

// "Forced", "Automatic" (either with ", truncate unreadable bases") or "None".
std::string CheckingModeText(bool truncateOnError, bool repairOnError, bool checkFirst);

}  // namespace vendol

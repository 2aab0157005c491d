#pragma once
// What the full screen shows above the status panel and never changes: the title
// row, the abort hint, the shaded background and the configuration panel.
#include <string>

#include "core/run_options.h"
#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol {

// Clears the screen and draws the title row, the abort hint, the background and
// the configuration panel with the run's settings.
void DrawMainScreenFrame(ScreenBuffer& screen, const ColourTable& colours, const BaseSelection& selection,
                         bool truncateOnError, bool repairOnError, bool checkFirst, const std::string& logPath);

}  // namespace vendol

#pragma once
// The status panel: its box and labels, where its bars lie, and its fields that
// change while the run works (the base's name, the "Currently:" text, the last
// error), with the bottom row's hint beside them.
#include <cstdint>
#include <string_view>

#include "core/progress.h"
#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"
#include "screen/progress_bar.h"

namespace vendol {

// The "Program Status" box with its labels; without a repair mode the "Fixing:"
// row is greyed out.
void DrawStatusPanel(ScreenBuffer& screen, const ColourTable& colours, bool repairing);
// An empty bar on a row of the panel, its colours from slot colourBase on.
ProgressBar PanelBar(uint8_t row, uint8_t colourBase, int32_t total);

// The base's name, fitted to its field.
void DrawBaseName(ScreenBuffer& screen, const ColourTable& colours, std::string_view name);
// The "Currently:" field: the text of an activity up to Activity::Preparing, or any
// text fitted to the field.
void DrawActivityText(ScreenBuffer& screen, const ColourTable& colours, Activity activity);
void DrawCurrentlyText(ScreenBuffer& screen, const ColourTable& colours, std::string_view text);
// The "Last Error:" field, fitted to its width.
void DrawLastError(ScreenBuffer& screen, const ColourTable& colours, std::string_view text);
// The bottom row while Esc cannot stop the run.
void DrawWaitHint(ScreenBuffer& screen, const ColourTable& colours);

}  // namespace vendol

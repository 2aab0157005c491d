#pragma once
// Writing text into the screen in colours taken from the colour table.
#include <string_view>

#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol {

// At (column, row): `text` in foreground slot fgSlot on background slot bgSlot.
void DrawText(ScreenBuffer& screen, const ColourTable& colours, int column, int row, int fgSlot,
              int bgSlot, std::string_view text);

// The bottom row's "Press ESC to abort program. . ." (31 columns).
void DrawAbortHint(ScreenBuffer& screen, const ColourTable& colours);

}  // namespace vendol

#pragma once
// The boxes the panels of the full screen stand in.
#include <string_view>

#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol {

// A double-line box with a centred "[ title ]", a shadow to the right and below,
// and a cleared interior. Its colours start at slot 7 for "Program Configuration"
// and at slot 24 for any other title.
void DrawBox(ScreenBuffer& screen, const ColourTable& colours, int left, int top, int right,
             int bottom, std::string_view title);

}  // namespace vendol

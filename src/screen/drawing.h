#pragma once
// How the full screen's panels are drawn: text in colours taken from the colour
// table, the boxes the panels stand in, and the padding and repeated characters of
// the display's fixed-width fields.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"

namespace vendol {

// Characters of code page 437 that the display draws besides text.
constexpr char kLightShade = static_cast<char>(176);
constexpr char kDarkShade = static_cast<char>(178);
constexpr char kFullBlock = static_cast<char>(219);
constexpr char kFrameTopLeft = static_cast<char>(201);
constexpr char kFrameHorizontal = static_cast<char>(205);
constexpr char kFrameTopRight = static_cast<char>(187);
constexpr char kFrameVertical = static_cast<char>(186);
constexpr char kFrameBottomLeft = static_cast<char>(200);
constexpr char kFrameBottomRight = static_cast<char>(188);

// `count` copies of `ch`; count is taken as 0..255.
std::string Replicate(int count, char ch);

// `text` cut to `width` characters, or padded with spaces up to it.
std::string FitField(std::string_view text, size_t width);

// At (column, row): `text` in foreground slot fgSlot on background slot bgSlot.
void DrawText(ScreenBuffer& screen, const ColourTable& colours, int column, int row, int fgSlot,
              int bgSlot, std::string_view text);

// The bottom row's "Press ESC to abort program. . ." (31 columns).
void DrawAbortHint(ScreenBuffer& screen, const ColourTable& colours);

// A double-line box with a centred "[ title ]", a shadow to the right and below,
// and a cleared interior. Its colours start at slot 7 for "Program Configuration"
// and at slot 24 for any other title.
void DrawBox(ScreenBuffer& screen, const ColourTable& colours, int left, int top, int right,
             int bottom, std::string_view title);

}  // namespace vendol

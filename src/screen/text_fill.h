#pragma once
// Padding and repeated characters for the fixed-width fields of the display.
#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace vendol

#pragma once
// Code page 437, the PC console's character set, and its Unicode equivalents.
#include <cstdint>
#include <string>
#include <string_view>

namespace vendol {

// The Unicode character a PC console shows for byte `ch`. Control bytes 1..31 and
// 127 map to the glyphs the PC draws for them; byte 0 shows as a space.
char32_t Cp437ToUnicode(uint8_t ch);

// Appends the UTF-8 encoding of `code` to *out.
void AppendUtf8(char32_t code, std::string* out);

// The bytes of `text` with every byte of 128 and above turned into its UTF-8
// character; bytes below 128 are kept as they are.
std::string Cp437HighToUtf8(std::string_view text);

}  // namespace vendol

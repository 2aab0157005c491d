#pragma once
// Code page 437, the PC console's character set, and its Unicode equivalents.
#include <cstdint>
#include <string>

namespace vendol {

// The Unicode character a PC console shows for byte `ch`. Control bytes 1..31 and
// 127 map to the glyphs the PC draws for them; byte 0 shows as a space.
char32_t Cp437ToUnicode(uint8_t ch);

// Appends the UTF-8 encoding of `code` to *out.
void AppendUtf8(char32_t code, std::string* out);

}  // namespace vendol

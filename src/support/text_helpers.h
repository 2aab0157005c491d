#pragma once
// Small text operations shared by the command line, the BBS files, the colour file
// and the log. Texts are byte strings; a space is byte 32 only, and characters are
// compared as byte values.
#include <cstdint>
#include <string>

namespace vendol {

// Removes leading and trailing spaces (byte 32 only; a tab is kept).
std::string TrimSpaces(std::string text);
// "a".."z" become "A".."Z"; every other byte is unchanged.
std::string UpperCaseText(std::string text);
// The one rule for every whole number typed by the operator or read from the colour
// file: leading spaces, an optional sign, then decimal digits or "$" and hexadecimal
// digits, and nothing after them. Decimal must fit a signed 32-bit value; hexadecimal
// may have up to 8 significant digits and is taken as a 32-bit pattern. On failure
// value is 0.
bool ParseWholeNumber(const std::string& text, int32_t& value);
// A "#-#" base range: split at the first "-", both halves trimmed and read as whole
// numbers in 0..255. The order of the bounds is not checked. On failure first and
// last are 0.
bool ParseBaseRange(const std::string& text, int32_t& first, int32_t& last);
// Removes the BBS's two-character colour codes (byte 3 or "^" and the character
// after it); a code character in the last position is left.
std::string StripColourCodes(std::string text);
// Permission bits as the shell shows them: 0640.
std::string OctalMode(uint32_t mode);
// Decimal digits of n, with "-" when negative.
std::string NumberText(int16_t n);
// Decimal digits of count, then `one` when count is exactly 1, else `many`:
// CountText(2, " message.", " messages.") is "2 messages.".
std::string CountText(int64_t count, const char* one, const char* many);

}  // namespace vendol

/*
 * Reads numbers and base ranges from text, and trims, uppercases, strips and formats small
 * strings. ParseWholeNumber deals with the leading spaces and the sign, then hands the rest to a
 * hexadecimal or a decimal reader, which must accept every character up to the end. ParseBaseRange
 * uses it for each half of a range. Both parsers zero their outputs first and store a result only
 * on success.
 */
#include "support/text_helpers.h"

#include <limits>

namespace vendol {
namespace {

constexpr char kColourCodeByte = 3;  // control-C
constexpr int kMaxHexDigits = 8;
// Magnitude of the most negative 32-bit value; one more than the largest positive.
constexpr uint64_t kDecimalMagnitudeLimit = uint64_t{1} << 31;

// Returns -1 for a character that is no hexadecimal digit, so callers test for a negative value.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads hexadecimal digits from text[i..] to the end; false when there is none, a
// character that is no digit, or more than 8 significant digits.
bool ReadHexPattern(const std::string& text, size_t i, uint32_t& pattern) {
  if (i == text.size()) return false;
  uint32_t result = 0;
  int significant = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return false;
    // Leading zeros do not count, so "$000000001" is accepted with its nine digits. A ninth
    // significant digit is refused before the shift below could push bits out of the 32.
    if (significant > 0 || digit != 0) ++significant;
    if (significant > kMaxHexDigits) return false;
    result = (result << 4) | static_cast<uint32_t>(digit);
  }
  pattern = result;
  return true;
}

// Reads decimal digits from text[i..] to the end; false when there is none, a
// character that is no digit, or a magnitude beyond 2^31.
bool ReadDecimalMagnitude(const std::string& text, size_t i, uint64_t& magnitude) {
  if (i == text.size()) return false;
  uint64_t result = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so the result stays far below the 64-bit limit however long the
    // text is.
    if (result > kDecimalMagnitudeLimit) return false;
  }
  magnitude = result;
  return true;
}

}  // namespace

std::string TrimSpaces(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string UpperCaseText(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool ParseWholeNumber(const std::string& text, int32_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i < text.size() && text[i] == '$') {
    uint32_t pattern = 0;
    if (!ReadHexPattern(text, i + 1, pattern)) return false;
    // Modular: "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1.
    value = static_cast<int32_t>(negative ? 0u - pattern : pattern);
    return true;
  }
  uint64_t magnitude = 0;
  if (!ReadDecimalMagnitude(text, i, magnitude)) return false;
  // A magnitude of 2^31 is valid only with a minus: "-2147483648" passes, while "2147483648" is
  // refused by the next test.
  const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (signedValue > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

bool ParseBaseRange(const std::string& text, int32_t& first, int32_t& last) {
  first = 0;
  last = 0;
  // The first "-" is always the separator, so "-5-10" has an empty left half and fails. In "5--3"
  // the right half is read as -3 and fails the range test.
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  int32_t left = 0;
  int32_t right = 0;
  if (!ParseWholeNumber(TrimSpaces(text.substr(0, dash)), left)) return false;
  if (!ParseWholeNumber(TrimSpaces(text.substr(dash + 1)), right)) return false;
  if (left < 0 || left > 255 || right < 0 || right > 255) return false;
  // Stored only once both halves have passed, so a bad right half does not leave the left one in
  // first.
  first = left;
  last = right;
  return true;
}

std::string StripColourCodes(std::string text) {
  size_t pos = 0;
  // After an erase pos stays where it is, because the next characters have moved up to it: "^1^2A"
  // becomes "^2A" and then "A".
  while (pos + 1 < text.size()) {
    if (text[pos] == kColourCodeByte || text[pos] == '^') {
      text.erase(pos, 2);
    } else {
      ++pos;
    }
  }
  return text;
}

std::string NumberText(int16_t n) { return std::to_string(n); }

std::string CountText(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + (count == 1 ? one : many);
}

std::string OctalMode(uint32_t mode) {
  std::string digits;
  // Shifts of 9, 6, 3 and 0 take the lowest twelve bits, three to a digit, so file-type bits above
  // them are dropped: octal 100640 gives "0640".
  for (int shift = 9; shift >= 0; shift -= 3) digits += static_cast<char>('0' + ((mode >> shift) & 7u));
  return digits;
}

}  // namespace vendol

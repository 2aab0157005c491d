// The operator's numbers and the text helpers on arbitrary bytes. Besides the
// sanitizers, each result is held against a second reading of the same rules,
// written the plain way: the whole-number rule digit by digit in 64 bits, the range
// as two such numbers, trimming and colour-code removal by copying.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/text_helpers.h"

namespace vendol::fuzz {
namespace {

constexpr int kMaxHexDigits = 8;
constexpr int64_t kMinValue = INT32_MIN;
constexpr int64_t kMaxValue = INT32_MAX;
constexpr int kMaxBase = 255;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ModelWholeNumber(const std::string& text, int32_t& value) {
  value = 0;
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  int significant = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;
    if (digit != 0 || significant > 0) ++significant;
    if (significant > (hex ? kMaxHexDigits : 11)) return false;  // 11 decimal digits overflow anyway
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
  }
  if (hex) {
    const auto pattern = static_cast<uint32_t>(magnitude);
    value = static_cast<int32_t>(negative ? ~pattern + 1 : pattern);
    return true;
  }
  const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (signedValue < kMinValue || signedValue > kMaxValue) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

std::string ModelTrim(const std::string& text) {
  size_t first = 0;
  size_t end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

bool ModelBaseRange(const std::string& text, int32_t& first, int32_t& last) {
  first = last = 0;
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  int32_t left = 0;
  int32_t right = 0;
  if (!ModelWholeNumber(ModelTrim(text.substr(0, dash)), left)) return false;
  if (!ModelWholeNumber(ModelTrim(text.substr(dash + 1)), right)) return false;
  if (left < 0 || left > kMaxBase || right < 0 || right > kMaxBase) return false;
  first = left;
  last = right;
  return true;
}

// Copies the text, dropping each code character and the one after it; a code
// character that is the last one left is kept.
std::string ModelStripColourCodes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool code = text[i] == 3 || text[i] == '^';
    if (code && i + 1 < text.size()) {
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "number parsers: %s for a text of %zu bytes\n", what, text.size());
  std::abort();
}

void CheckText(const std::string& text) {
  int32_t value = 0;
  int32_t expected = 0;
  const bool parsed = ParseWholeNumber(text, value);
  if (parsed != ModelWholeNumber(text, expected) || value != expected) Fail("ParseWholeNumber differs", text);

  int32_t first = 0;
  int32_t last = 0;
  int32_t expectedFirst = 0;
  int32_t expectedLast = 0;
  const bool ranged = ParseBaseRange(text, first, last);
  if (ranged != ModelBaseRange(text, expectedFirst, expectedLast) || first != expectedFirst || last != expectedLast) {
    Fail("ParseBaseRange differs", text);
  }

  const std::string trimmed = TrimSpaces(text);
  if (trimmed != ModelTrim(text)) Fail("TrimSpaces differs", text);
  if (TrimSpaces(trimmed) != trimmed) Fail("TrimSpaces is not stable", text);

  if (StripColourCodes(text) != ModelStripColourCodes(text)) Fail("StripColourCodes differs", text);
}

}  // namespace
}  // namespace vendol::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vendol::fuzz::CheckText(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

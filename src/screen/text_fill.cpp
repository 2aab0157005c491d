/*
 * Builds the strings that fill fixed-width fields.
 */
#include "screen/text_fill.h"

#include <algorithm>

namespace vendol {

std::string Replicate(int count, char ch) {
  // Clamping comes before the cast, which would turn a negative count into a huge length.
  return std::string(static_cast<size_t>(std::clamp(count, 0, 255)), ch);
}

std::string FitField(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

}  // namespace vendol

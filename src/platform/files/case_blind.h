#pragma once
// Names compared without regard to case, as DOS compares them: the case-blind
// lookup of path components and the wildcard search both use this one rule.
#include <algorithm>
#include <cctype>
#include <string_view>

namespace vendol {

inline bool SameCharIgnoringCase(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameCharIgnoringCase);
}

}  // namespace vendol

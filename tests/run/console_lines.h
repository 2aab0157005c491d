#pragma once
// The plain lines a capturing console received.
#include <sstream>
#include <string>
#include <vector>

namespace vendol::testing_support {

inline std::vector<std::string> SplitLines(const std::string& sink) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(sink);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace vendol::testing_support

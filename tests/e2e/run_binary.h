#pragma once
// Runs the real vendol binary in a directory, headless, and collects what it wrote.
#include <string>
#include <vector>

namespace vendol::e2e {

struct RunOutput {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

RunOutput RunVendol(const std::string& directory, const std::vector<std::string>& args);

}  // namespace vendol::e2e

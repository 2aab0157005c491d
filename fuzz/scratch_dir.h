#pragma once
// The one temporary directory a fuzz target works in. The program looks for its
// files in the current directory, so each input runs with the scratch directory
// current; the directory the fuzzer started in comes back after the input, so that
// relative corpus and artifact paths keep working. The directory is removed when
// the process ends normally.
#include <filesystem>
#include <string>

namespace vendol::fuzz {

class InScratchDir final {
 public:
  InScratchDir();
  ~InScratchDir();
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace vendol::fuzz

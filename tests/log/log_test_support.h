#pragma once
// Shared pieces of the activity log tests: the fixed moments and the lines they give.
#include <filesystem>
#include <string>

#include "platform/process/clock.h"

namespace vendol::testing_support {

// Wednesday, 8 March 1995, 21:05 and 21:07.
inline constexpr DateTime kRunStart{1995, 3, 8, 3, 21, 5, 0};
inline constexpr DateTime kRunEnd{1995, 3, 8, 3, 21, 7, 0};

inline const std::string kSeparatorLine = std::string(79, '-') + "\r\n";
inline const std::string kStartLine = "Initializing Vendol v1.1 on Wed, Mar 08, 1995, at 09:05 PM\r\n";
inline const std::string kEndLine = "Vendol v1.1 ended on Wed, Mar 08 1995 at 09:07 PM\r\n";
// What opening the log at kRunStart appends.
inline const std::string kCurrentRecord = kSeparatorLine + kStartLine;

// Makes `dir` the current directory for the guard's lifetime.
class CurrentDirectoryGuard {
 public:
  explicit CurrentDirectoryGuard(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirectoryGuard() { std::filesystem::current_path(saved_); }
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace vendol::testing_support

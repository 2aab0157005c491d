#pragma once
// The switches of the command line and the set of bases to pack.
#include <bitset>
#include <cstdint>
#include <string>

namespace vendol {

struct RunOptions {
  bool checkFirst = false;       // /F
  bool repairOnError = false;    // /A
  bool truncateOnError = false;  // /T, only with /F or /A
  std::string logPath;           // /L:, full path; empty means no log
  uint8_t logSizeKB = 0;         // /S:, 0 means the log is not reduced
  bool dryRun = false;           // --dry-run: every base looked at, nothing changed
  int32_t minGainKB = -1;        // --min-gain=KB: a base whose pack frees less stays; -1 none
};

// Base numbers run from 0 to kBaseCount - 1; BOARDS.DAT records after them are
// never packed.
inline constexpr int kBaseCount = 256;
using BaseSelection = std::bitset<kBaseCount>;

}  // namespace vendol

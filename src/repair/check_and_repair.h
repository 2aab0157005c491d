#pragma once
// The bad-message check: every message of the current base is tested against its
// message file, and each bad one is marked deleted in the base's own .MIX file so
// that the following pack drops it. With truncateOnError, a read or write error
// cuts the index before the failing record so that the messages before it can
// still be packed.
#include <cstdint>
#include <string>

#include "core/progress.h"
#include "core/run_options.h"
#include "core/run_results.h"
#include "pack/base_files.h"

namespace vendol {

struct RepairContext {
  RunResults& results;      // the exit code is written
  const RunOptions& options;
  BaseResult& base;         // the base checked
  Progress& progress;
  BaseFiles& files;         // indexPath and textPath set by the caller
};

// Opens files.index and files.text itself and closes both on every way out.
// True: every record was checked, or the index was truncated after an error; the
// base may be packed. False: the check stopped on an I/O error, which has been
// recorded (exit code 10, and code 4 or 6 when bad messages were found).
bool CheckAndRepairBase(RepairContext& context);

// The result line the check writes over the Fixing bar: "No bad messages found."
// for 0; otherwise the count with " bad message detected." (exactly 1) or
// " bad messages detected.".
std::string BadCountText(int64_t bad);

}  // namespace vendol

#pragma once
// What the pack of a base works with: the host, the run's exit code and abort state,
// the result of the base it writes, where it shows progress, and the base's four files.
#include "core/progress.h"
#include "core/run_results.h"
#include "engine/base_files.h"
#include "platform/platform.h"

namespace vendol {

struct PackContext {
  Platform& platform;
  RunResults& results;
  BaseResult& base;
  Progress& progress;
  BaseFiles& files;
};

}  // namespace vendol

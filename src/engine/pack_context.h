#pragma once
// What the writers of a base work with: the host, the run's results, the status
// panel and the base's four open files.
#include "core/progress.h"
#include "core/run_results.h"
#include "engine/base_files.h"
#include "platform/platform.h"

namespace vendol {

struct PackContext {
  Platform& platform;
  RunResults& results;
  Progress& progress;
  BaseFiles& files;
};

}  // namespace vendol

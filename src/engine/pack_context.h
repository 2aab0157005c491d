#pragma once
// What the pack of a base works with: the host, where it shows progress, the base's
// four files, and the report of what it did to the base, which the base loop applies
// (core/base_failure.h): the pack writes nothing of the run's results itself.
#include "core/base_failure.h"
#include "core/progress.h"
#include "engine/base_files.h"
#include "platform/platform.h"

namespace vendol {

struct PackContext {
  Platform& platform;
  Progress& progress;
  BaseFiles& files;
  BaseReport& report;
};

}  // namespace vendol

#pragma once
// The run's shared state, owned by run control for the whole run and passed by
// reference to what needs it.
#include <map>
#include <string>
#include <vector>

#include "core/run_options.h"
#include "core/run_results.h"
#include "platform/platform.h"
#include "run/bbs_config.h"
#include "screen/colour_table.h"

namespace vendol {

struct RunState {
  RunState(Platform& host, std::vector<std::string> arguments)
      : platform(host), args(std::move(arguments)), boards(host.fs) {}

  Platform& platform;
  std::vector<std::string> args;  // without the program name
  RunOptions options;
  BaseSelection selection;
  StatusRecord status;
  BoardsFile boards;
  RunResults results;
  ColourTable colours;
  // Set when replacing a base's files failed half-way: a temporary file then holds
  // the only copy of that base's messages, so no further base may be started.
  bool stopAfterFailedReplace = false;
  // A dry run's pending replace, which it leaves as it is: each base file's
  // resolved name that the replace's end would give another file, to the path that
  // holds that file now (empty: it would be removed).
  std::map<std::string, std::string> pendingMoves;
};

}  // namespace vendol

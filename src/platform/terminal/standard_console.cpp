#include "platform/terminal/standard_console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/terminal/headless_console.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_console.h"

namespace vendol {

// Draw only where someone can see it: a terminal that can position the cursor,
// and that this run has in the foreground. A run started in the background
// (`vendol = &`) would be stopped by the first change of the terminal's modes, with
// the run lock held; it runs as it does in a pipe.
std::unique_ptr<Console> MakeStandardConsole() {
  const char* term = std::getenv("TERM");
  const bool drawable = ::isatty(STDOUT_FILENO) == 1 && term != nullptr && term[0] != '\0' &&
                        std::strcmp(term, "dumb") != 0 && HoldsTerminal(STDOUT_FILENO);
  if (!drawable) return MakeHeadlessConsole(STDOUT_FILENO);
  return MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace vendol

#include "platform/standard_console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/headless_console.h"
#include "platform/terminal_console.h"

namespace vendol {

// Draw only where someone can see it: a terminal that can position the cursor.
std::unique_ptr<Console> MakeStandardConsole() {
  const char* term = std::getenv("TERM");
  const bool drawable = ::isatty(STDOUT_FILENO) == 1 && term != nullptr && term[0] != '\0' &&
                        std::strcmp(term, "dumb") != 0;
  if (!drawable) return MakeHeadlessConsole(STDOUT_FILENO);
  return MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace vendol

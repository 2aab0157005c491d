/*
 * Forks the test process, builds a Platform from fixtures in the child and hands it to the
 * caller's function, while the parent waits for the exit code.
 */
#include "e2e/program_in_child.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "e2e/run_binary.h"
#include "fixture/capturing_console.h"
#include "fixture/fixed_clock.h"
#include "fixture/scripted_keyboard.h"
#include "platform/process/clock.h"
#include "platform/process/memory_budget.h"
#include "platform/terminal/keyboard.h"

namespace vendol::e2e {

int RunProgramInChild(const std::string& directory, FileSystem& fs, std::string* notes,
                      const std::function<void(Platform&)>& run, std::chrono::seconds limit) {
  // The child works on a copy of memory, so the parent's objects, *notes included, keep their
  // values.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) _exit(120);
    ::setenv("VENDOL_RETRY_WAIT", "0", 1);
    std::string sink;
    std::unique_ptr<Console> console = MakeCapturingConsole(&sink, notes);
    FixedClock clock(DateTime{2026, 12, 17, 3, 0, 0, 0});
    MemoryBudget memory;
    ScriptedKeyboard keyboard;
    Platform platform{fs, clock, memory, keyboard, *console};
    run(platform);
    // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
    // otherwise run or be flushed twice.
    _exit(0);
  }
  if (child < 0) return -1;
  return WaitForChild(child, limit);
}

}  // namespace vendol::e2e

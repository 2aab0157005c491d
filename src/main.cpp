// Program entry: sets up the host services, runs once, writes the exit line.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/fault_trap.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/posix_file_system.h"
#include "platform/standard_console.h"
#include "platform/standard_streams.h"
#include "run/command_line.h"
#include "run/program.h"
#include "screen/bug_report.h"
#include "screen/closing_lines.h"
#include "screen/screen_start.h"

int main(int argc, char** argv) {
  using namespace vendol;
  // Before anything opens a file or allocates: a closed standard stream would be
  // taken by the first file opened, and memory can run out at the first allocation.
  OccupyClosedStandardStreams();
  InstallFaultTraps();
  SetBugReport(BugReportText());
  std::unique_ptr<Console> console = MakeStandardConsole();
  InitScreen(*console);
  std::unique_ptr<Keyboard> keyboard = MakeStandardKeyboard();
  SystemClock clock;
  MemoryBudget memory;
  Platform platform{DefaultFileSystem(), clock, memory, *keyboard, *console};
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The title, written above, is the whole answer: no run, no exit line.
  if (VersionRequested(args)) return ExitStatus(ExitCode::Ok);
  const ExitCode code = RunProgram(platform, args);
  WriteExitLine(*console, code);
  return ExitStatus(code);
}

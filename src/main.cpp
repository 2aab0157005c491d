// Program entry: sets up the host services, runs once, writes the exit line.
#include <string>
#include <vector>

#include "platform/files/kept_listings.h"
#include "platform/files/posix_file_system.h"
#include "platform/platform.h"
#include "platform/process/fault_trap.h"
#include "platform/process/handler_state.h"
#include "platform/process/standard_streams.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"
#include "run/command_line.h"
#include "run/long_options.h"
#include "run/program.h"
#include "run/run_identity.h"
#include "screen/first_and_last_lines.h"

int main(int argc, char** argv) {
  using namespace vendol;
  // Before anything opens a file or allocates: a closed standard stream would be
  // taken by the first file opened, and memory can run out at the first allocation.
  OccupyClosedStandardStreams();
  InstallProcessHandlers();
  SetBugReport(BugReportText());
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string unknown = UnknownLongOption(args);
  // --version answers with one line of its own: no title row, no run, no exit line.
  const bool versionOnly = unknown.empty() && VersionRequested(args);
  std::unique_ptr<Console> console = MakeStandardConsole();
  InitScreen(*console, versionOnly ? FirstLines::VersionLine : FirstLines::TitleRow);
  if (versionOnly) return ExitStatus(ExitCode::Ok);
  // A mistyped option (--dryrun for --dry-run, say) must not be taken for a real run.
  if (!unknown.empty()) {
    console->Note("unknown option \"" + unknown + "\", so nothing was done; the options are --help, --version, "
                  "--user=NAME, --dry-run and --min-gain=KB, the switches /F, /A, /T, /L: and /S: (vendol --help)");
    WriteExitLine(*console, ExitCode::UnknownOption);
    return ExitStatus(ExitCode::UnknownOption);
  }
  // A bad minimum ends the run as a mistyped option does: before any identity is
  // taken or anything of the BBS looked at. The run reads the options again.
  RunOptions judged;
  if (const auto bad = ReadLongOptions(args, judged, *console)) {
    WriteExitLine(*console, *bad);
    return ExitStatus(*bad);
  }
  const std::vector<std::string> runArgs = ArgumentsWithoutUser(args);
  // The help opens nothing, so it needs no identity.
  if (!HelpRequested(runArgs)) {
    std::string logPath;
    (void)LogArgument(runArgs, &logPath);  // no log: nothing to examine
    // Root's look gets a file system of its own, so that no directory root walked
    // to is reached through root's descriptor once the run is the user.
    PosixFileSystem rootLook;
    const IdentityChange identity = TakeRunIdentity(rootLook, RequestedUser(args), logPath);
    if (!identity.note.empty()) console->Note(identity.note);
    if (identity.failed) {
      WriteExitLine(*console, ExitCode::StatusUnreadable);
      return ExitStatus(ExitCode::StatusUnreadable);
    }
  }
  std::unique_ptr<Keyboard> keyboard = MakeStandardKeyboard();
  SystemClock clock;
  MemoryBudget memory;
  KeptListings files(DefaultFileSystem());
  Platform platform{files, clock, memory, *keyboard, *console};
  const ExitCode code = RunProgram(platform, runArgs);
  WriteExitLine(*console, code);
  return ExitStatus(code);
}

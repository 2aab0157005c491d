#include "run/program.h"

#include <memory>

#include "log/activity_log.h"
#include "run/log_stage.h"
#include "platform/dos_path.h"
#include "platform/fault_trap.h"
#include "run/base_loop.h"
#include "run/command_line.h"
#include "run/recovery_stage.h"
#include "run/run_lock.h"
#include "run/run_state.h"
#include "run/operator_report.h"
#include "run/run_summary.h"
#include "screen/colour_file.h"
#include "screen/exit_handler.h"
#include "screen/status_screen.h"
#include "support/operator_notes.h"

namespace vendol {
namespace {

// Only one run at a time may work on the message directory. Returns 0 to go on,
// or the exit code that ends the program here.
uint8_t TakeRunLock(RunState& run, RunLock& lock, ActivityLog* log) {
  SetFaultPlace("locking the message directory");
  const std::string directory = HostPath(run.status.messagePath);
  std::string line;
  switch (lock.Take(directory)) {
    case RunLockOutcome::Taken:
    case RunLockOutcome::NoDirectory:
      return 0;
    case RunLockOutcome::HeldByAnother:
      line = "Another Vendol run is working on this BBS.  Program aborted!";
      break;
    case RunLockOutcome::Failed:
      line = "Unable to lock the message directory " + (directory.empty() ? std::string(".") : directory) +
             ".  Program aborted!";
      break;
  }
  run.platform.console.WriteLine(line);
  NoteCause(run.platform.console, line);
  if (log != nullptr) WriteLogLine(*log, line);
  return kExitRunLocked;
}

// Start-up up to the full screen. Returns 0 to go on, or the exit code that ends
// the program here.
uint8_t StartUp(RunState& run, RunLock& lock, std::unique_ptr<ActivityLog>& log) {
  Platform& platform = run.platform;
  if (HelpRequested(run.args)) {
    ShowUsage(platform.console);
    return kExitHelp;
  }
  SetFaultPlace("reading the colour file");
  const int colours = LoadColours(platform.fs, platform.console, run.colours);
  if (colours == kColourFileFault) ReportFault(kFaultColourFile, "colour file unreadable");
  if (colours != 0) return static_cast<uint8_t>(colours);

  SetFaultPlace("reading the configuration");
  ParseOptions(run.args, run.options, run.results, platform.console);
  const int status = ReadStatusFile(platform.fs, platform.console, run.status);
  if (status != 0) return static_cast<uint8_t>(status);

  if (!run.options.logPath.empty()) {
    SetFaultPlace("opening the log");
    log = std::make_unique<ActivityLog>(platform.fs, platform.clock);
    const int logged = RunLogStage(run.options, *log, platform.console);
    if (logged != 0) return static_cast<uint8_t>(logged);
  }
  const uint8_t locked = TakeRunLock(run, lock, log.get());
  if (locked != 0) return locked;
  if (!run.boards.Open(run.status.dataPath, platform.console)) {
    run.results.abort = AbortState::BoardsError;
    return 0;
  }
  const uint8_t recovered = FinishReplaceOfEarlierRun(run, log.get());
  if (recovered != 0) return recovered;
  SelectBases(run.args, run.boards.BaseCount(), run.selection, platform.console);
  return 0;
}

}  // namespace

uint8_t RunProgram(Platform& platform, const std::vector<std::string>& args) {
  RunState run(platform, args);
  RunLock lock(platform.fs);
  std::unique_ptr<ActivityLog> log;
  const uint8_t early = StartUp(run, lock, log);
  if (early != 0) return early;

  SetFaultPlace("drawing the screen");
  platform.console.BeginFullScreen();
  StatusScreen screen(platform.console, run.colours);
  const RunOptions& options = run.options;
  screen.DrawMainScreen(run.selection, options.truncateOnError, options.repairOnError, options.checkFirst,
                        options.logPath);
  RunBaseLoop(run, screen);
  if (log) {
    SetFaultPlace("writing the log");
    WriteRunSummary(run.results, *log, screen);
  }
  if (run.results.abort == AbortState::BoardsError) run.results.SetExitCode(kExitBoardsError);
  if (run.results.abort == AbortState::UserAbort) run.results.SetExitCode(kExitUserAbort);
  SetFaultPlace("closing");
  ShowFinalMessage(screen, run.results.abort);
  ReportToOperator(run);
  return run.results.ExitCode();
}

}  // namespace vendol

#include "run/program.h"

#include <memory>
#include <optional>

#include "log/activity_log.h"
#include "platform/files/dos_path.h"
#include "platform/process/fault_trap.h"
#include "run/base_loop.h"
#include "run/command_line.h"
#include "run/log_stage.h"
#include "run/operator_report.h"
#include "run/recovery_stage.h"
#include "run/run_lock.h"
#include "run/run_state.h"
#include "run/run_summary.h"
#include "screen/colour_file.h"
#include "screen/first_and_last_lines.h"
#include "screen/status_screen.h"
#include "support/operator_notes.h"

namespace vendol {
namespace {

// Only one run at a time may work on the message directory. Returns nothing to go
// on, or the exit code that ends the program here.
std::optional<ExitCode> TakeRunLock(RunState& run, RunLock& lock, ActivityLog* log) {
  SetFaultPlace("locking the message directory");
  const std::string directory = HostPath(run.platform.fs, run.status.messagePath);
  std::string line;
  switch (lock.Take(directory)) {
    case RunLockOutcome::Taken:
    case RunLockOutcome::NoDirectory:
      return std::nullopt;
    case RunLockOutcome::HeldByAnother:
      line = "Another Vendol run is working on this BBS.  Program aborted!";
      break;
    case RunLockOutcome::Failed:
      line = "Unable to lock the message directory " + (directory.empty() ? std::string(".") : directory) +
             ".  Program aborted!";
      break;
  }
  run.platform.console.WriteLine(line);
  NoteCause(run.platform.fs, run.platform.console, lock.Failure(), line);
  if (log != nullptr) log->WriteLine(line);
  return ExitCode::RunLocked;
}

// Start-up up to the full screen. Returns nothing to go on, or the exit code that
// ends the program here.
std::optional<ExitCode> StartUp(RunState& run, RunLock& lock, std::unique_ptr<ActivityLog>& log) {
  Platform& platform = run.platform;
  if (HelpRequested(run.args)) {
    ShowUsage(platform.console);
    return ExitCode::Help;
  }
  SetFaultPlace("reading the colour file");
  const ColourLoad colours = LoadColours(platform.fs, platform.console, run.colours);
  if (colours == ColourLoad::Unreadable) ReportFault(kFaultColourFile, "colour file unreadable");
  if (colours == ColourLoad::BadValue) return ExitCode::BadColour;

  SetFaultPlace("reading the configuration");
  ParseOptions(platform.fs, run.args, run.options, run.results, platform.console);
  if (const auto status = ReadStatusFile(platform.fs, platform.console, run.status)) return status;

  if (!run.options.logPath.empty()) {
    SetFaultPlace("opening the log");
    log = std::make_unique<ActivityLog>(platform.fs, platform.clock);
    if (const auto logged = RunLogStage(run.options, *log, platform.console)) return logged;
  }
  if (const auto locked = TakeRunLock(run, lock, log.get())) return locked;
  if (!run.boards.Open(run.status.dataPath, platform.console)) {
    run.results.abort = AbortState::BoardsError;
    return std::nullopt;
  }
  if (const auto recovered = FinishReplaceOfEarlierRun(run, log.get())) return recovered;
  int32_t baseCount = 0;
  if (!run.boards.BaseCount(&baseCount)) {
    run.results.abort = AbortState::BoardsError;
    return std::nullopt;
  }
  SelectBases(run.args, baseCount, run.selection, platform.console);
  return std::nullopt;
}

}  // namespace

ExitCode RunProgram(Platform& platform, const std::vector<std::string>& args) {
  RunState run(platform, args);
  RunLock lock(platform.fs);
  std::unique_ptr<ActivityLog> log;
  if (const auto early = StartUp(run, lock, log)) return *early;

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
  SetFaultPlace("closing");
  ShowFinalMessage(screen, run.results.abort);
  ReportToOperator(run);
  return run.results.RunCode();
}

}  // namespace vendol

#include "run/program.h"

#include <memory>

#include "log/activity_log.h"
#include "log/log_stage.h"
#include "platform/dos_path.h"
#include "platform/fault_trap.h"
#include "run/base_loop.h"
#include "run/command_line.h"
#include "run/replace_recovery.h"
#include "run/run_state.h"
#include "run/run_summary.h"
#include "screen/colour_file.h"
#include "screen/exit_handler.h"
#include "screen/status_screen.h"

namespace vendol {
namespace {

// A replace that an earlier run began and could not finish (a crash, a kill, a
// failing rename) is finished before any base is touched, and reported.
uint8_t FinishReplaceOfEarlierRun(RunState& run, ActivityLog* log) {
  SetFaultPlace("finishing an interrupted replace");
  std::string directory = HostPath(run.status.messagePath);
  if (directory.empty()) directory = ".";
  ReplaceRecord finished;
  std::string line;
  uint8_t code = 0;
  switch (FinishInterruptedReplace(run.platform.fs, directory, &finished)) {
    case RecoveryOutcome::NothingToDo:
      return 0;
    case RecoveryOutcome::Completed:
      line = "Finished the interrupted replace of " + finished.indexName + " and " + finished.textName + ".";
      break;
    case RecoveryOutcome::Failed:
      line = "Unable to finish an interrupted replace in " + directory + ".  Program aborted!";
      code = kExitBaseIoError;
      break;
  }
  run.platform.console.WriteLine(line);
  if (log != nullptr) WriteLogLine(*log, line);
  return code;
}

// Start-up up to the full screen. Returns 0 to go on, or the exit code that ends
// the program here.
uint8_t StartUp(RunState& run, std::unique_ptr<ActivityLog>& log) {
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
  const uint8_t recovered = FinishReplaceOfEarlierRun(run, log.get());
  if (recovered != 0) return recovered;
  if (!run.boards.Open(run.status.dataPath, platform.console)) {
    run.results.abort = AbortState::BoardsError;
  } else {
    SelectBases(run.args, run.boards.BaseCount(), run.selection, platform.console);
  }
  return 0;
}

}  // namespace

uint8_t RunProgram(Platform& platform, const std::vector<std::string>& args) {
  RunState run(platform, args);
  std::unique_ptr<ActivityLog> log;
  const uint8_t early = StartUp(run, log);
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
  return run.results.ExitCode();
}

}  // namespace vendol

#include "run/program.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "log/activity_log.h"
#include "log/log_reducer.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_holder.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/read_only_file_system.h"
#include "platform/process/fault_trap.h"
#include "run/base_loop.h"
#include "run/command_line.h"
#include "run/dry_recovery.h"
#include "run/dry_run.h"
#include "run/long_options.h"
#include "run/recovery_stage.h"
#include "run/run_state.h"
#include "run/run_summary.h"
#include "screen/colour_file.h"
#include "screen/first_and_last_lines.h"
#include "screen/status_screen.h"
#include "support/operator_notes.h"
#include "support/program_title.h"

namespace vendol {
namespace {

// One run at a time on a BBS. Two runs on one message directory would share the
// temporary file names, and each would rename whatever the other left under them
// over its own base; a run that finished an interrupted replace could finish one
// that another run still has in hand. So before anything is written, replaced or
// rolled forward, the log included, a run takes an exclusive lock on the message
// directory itself (no file is added to the BBS's directories). The kernel drops
// it when the run ends, however it ends.
enum class RunLockOutcome {
  Taken,
  NoDirectory,  // the message directory does not exist: nothing there to protect
  HeldByAnother,
  Failed,
};

class RunLock final {
 public:
  explicit RunLock(FileSystem& fs) : fs_(fs) {}
  ~RunLock() { Release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // directory is a host path ("" is the current directory).
  RunLockOutcome Take(const std::string& directory);
  // Why the last Take was neither Taken nor NoDirectory.
  const IoCause& Failure() const { return failure_; }
  void Release();

 private:
  FileSystem& fs_;
  int fd_ = -1;
  IoCause failure_;
};

// " (process 1234 (vendol), stopped)": a run stopped from its terminal holds the
// lock until it is continued, which only whoever stopped it can do.
std::string Holder(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (!fs.Stat(path, &info) || !info.exists) return "";
  const std::string holder = DirectoryLockHolder(info.device, info.inode);
  return holder.empty() ? "" : " (" + holder + ")";
}

RunLockOutcome RunLock::Take(const std::string& directory) {
  Release();
  failure_ = {};
  const std::string path = directory.empty() ? "." : directory;
  const IoResult locked = fs_.LockDirectory(path, &fd_);
  switch (locked.refusal()) {
    case Refusal::None:
      if (locked) return RunLockOutcome::Taken;
      break;
    case Refusal::HeldElsewhere:
      failure_ = {"lock", path, "held by another Vendol run" + Holder(fs_, path) + "; this run touched nothing"};
      return RunLockOutcome::HeldByAnother;
    case Refusal::NoSuchFile:
      return RunLockOutcome::NoDirectory;
    case Refusal::OpenElsewhere:
    case Refusal::NotHere:
      break;
  }
  failure_ = {"lock", path, locked.cause().reason, locked.errorNumber()};
  return RunLockOutcome::Failed;
}

void RunLock::Release() {
  if (fd_ >= 0) (void)fs_.Close(fd_);  // closing the descriptor drops the lock
  fd_ = -1;
}

// Only one run at a time may work on the message directory. Returns nothing to go
// on, or the exit code that ends the program here.
std::optional<ExitCode> TakeRunLock(RunState& run, RunLock& lock) {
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
  return ExitCode::RunLocked;
}

// A dry run takes no lock, yet ends as a real run would end where another run holds
// the message directory: what it would read is that run's work in the middle.
std::optional<ExitCode> LookForOtherRun(RunState& run) {
  std::string directory = HostPath(run.platform.fs, run.status.messagePath);
  if (directory.empty()) directory = ".";
  const std::string holder = Holder(run.platform.fs, directory);
  if (holder.empty()) return std::nullopt;
  const std::string line = "Another Vendol run is working on this BBS.  Program aborted!";
  run.platform.console.WriteLine(line);
  NoteCause(run.platform.fs, run.platform.console,
            {"lock", directory, "held by another Vendol run" + holder + "; this run touched nothing"}, line);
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
  if (const auto bad = ReadLongOptions(run.args, run.options, platform.console)) return bad;
  SetFaultPlace("reading the colour file");
  const ColourLoad colours = LoadColours(platform.fs, platform.console, run.colours);
  if (colours == ColourLoad::Unreadable) ReportFault(kFaultColourFile, "colour file unreadable");
  if (colours == ColourLoad::BadValue) return ExitCode::BadColour;

  SetFaultPlace("reading the configuration");
  ParseOptions(platform.fs, run.args, run.options, run.results, platform.console);
  if (const auto status = ReadStatusFile(platform.fs, platform.console, run.status)) return status;

  const bool dry = run.options.dryRun;
  // Before anything is written anywhere, the log included: a run that finds
  // another at work leaves everything as it found it. A dry run changes nothing,
  // so it keeps no other run out.
  if (const auto locked = dry ? LookForOtherRun(run) : TakeRunLock(run, lock)) return locked;
  if (dry && !run.options.logPath.empty()) {
    platform.console.Note("a dry run keeps no log: " + run.options.logPath + " is not opened, and stays as it is");
  } else if (!run.options.logPath.empty()) {
    SetFaultPlace("opening the log");
    log = std::make_unique<ActivityLog>(platform.fs, platform.clock);
    if (const auto logged = RunLogStage(run.options, *log, platform.console)) return logged;
  }
  if (!run.boards.Open(run.status.dataPath, platform.console)) {
    run.results.abort = AbortState::BoardsError;
    return std::nullopt;
  }
  if (dry) platform.console.WriteLine("Dry run: the BBS is read and nothing is changed.");
  if (const auto recovered = dry ? ReportPendingReplace(run) : FinishReplaceOfEarlierRun(run, log.get())) {
    return recovered;
  }
  int32_t baseCount = 0;
  if (!run.boards.BaseCount(&baseCount)) {
    run.results.abort = AbortState::BoardsError;
    return std::nullopt;
  }
  SelectBases(run.args, baseCount, run.selection, platform.console);
  return std::nullopt;
}

}  // namespace

std::optional<ExitCode> RunLogStage(const RunOptions& options, ActivityLog& log, Console& console) {
  if (!log.Open(kProgramTitle, options.logPath)) {
    console.WriteLine("");
    console.WriteLine("Error opening log file " + options.logPath + ".  Program aborted!");
    NoteCauseAndTrouble(log.Files(), console, log.Io().TakeCause(), options.logPath + ": cannot be opened");
    console.WriteLine("");
    return ExitCode::LogOpenFailed;
  }
  if (options.logSizeKB == 0) {
    log.LetGo();
    return std::nullopt;
  }

  console.Write("Processing log file. . .");
  const bool reduced = ReduceLogSize(log, options.logSizeKB);
  log.LetGo();
  console.NewLine();
  if (!reduced) {
    console.WriteLine("");
    console.WriteLine("Error reducing log file size.  Program aborted!");
    console.Note(LogNotReducedLine(log.Files(), log.Io().TakeCause(), options.logPath));
    console.WriteLine("");
    return ExitCode::LogReduceFailed;
  }
  return std::nullopt;
}

ExitCode RunProgram(Platform& host, const std::vector<std::string>& args) {
  // A dry run works on a file system that can only look: whatever it is asked to
  // change stays as it is.
  ReadOnlyFileSystem lookOnly(host.fs);
  const bool dry = DryRunRequested(args);
  Platform platform{dry ? static_cast<FileSystem&>(lookOnly) : host.fs, host.clock, host.memory, host.keyboard,
                    host.console};
  RunState run(platform, args);
  RunLock lock(platform.fs);
  std::unique_ptr<ActivityLog> log;
  if (const auto early = StartUp(run, lock, log)) return *early;
  if (dry) {
    SetFaultPlace("looking at the bases");
    RunDryBases(run);
    return run.results.RunCode();
  }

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

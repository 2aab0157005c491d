#include "log/log_reducer.h"

#include <string>

#include "log/log_lines.h"
#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "platform/text_file.h"
#include "support/file_size_lookup.h"

namespace vendol {
namespace {

// Dropped beyond the excess as well, so that the next run does not find the log
// over its limit again at once.
constexpr int64_t kSkipMargin = 500;
// The report line's new size is the kept size plus this fixed amount and the
// lengths of the numbers and title; it is computed, never measured.
constexpr int64_t kReportAllowance = 164;
// What each line read counts for: its text and a CR LF.
constexpr int64_t kLineEndBytes = 2;

// True when the step succeeded and no file operation since the last test failed.
bool Step(bool ok) {
  const bool failed = LastIoFailed();
  return ok && !failed;
}

// The size the directory search reports for the log, 0 when it finds nothing.
int32_t LogSize(ActivityLog& log) {
  FoundFiles found{};
  const bool any = FileSizeLookup(log.fs, log.path, found);
  (void)LastIoFailed();  // a log that cannot be found is not a failure
  return any ? found.sizes[1] : 0;
}

std::string TempPathFor(FileSystem& fs, const std::string& logPath) {
  std::string dir = DirectoryOf(logPath);
  if (dir.back() != '/') dir += '/';
  return HostPath(fs, dir + kLogReduceTempName);
}

// Drops whole lines from the front until at least `excess` bytes plus the margin
// are passed.
void SkipLines(TextReader& reader, int64_t excess) {
  int64_t skipped = 0;
  std::string line;
  while (skipped - kSkipMargin < excess && reader.ReadLine(&line)) {
    skipped += static_cast<int64_t>(line.size()) + kLineEndBytes;
  }
}

// Drops lines up to and including the next run separator; false when none comes.
bool SkipToSeparator(TextReader& reader) {
  const std::string separator = RunSeparator();
  std::string line;
  while (reader.ReadLine(&line)) {
    if (line == separator) return true;
  }
  return false;
}

bool CopyRest(TextReader& reader, TextWriter& out) {
  if (!out.WriteLine(RunSeparator())) return false;
  std::string line;
  while (reader.ReadLine(&line)) {
    if (!out.WriteLine(line)) return false;
  }
  return true;
}

// Writes the run records to keep into tempPath and closes both files. A separator
// that is the log's last line starts no record worth keeping.
bool WriteKeptRecords(ActivityLog& log, const std::string& tempPath, int64_t excess) {
  TextWriter kept(log.fs);
  if (!Step(kept.Create(tempPath))) return false;
  TextReader reader(log.fs);
  if (!Step(reader.Open(log.path))) return false;
  SkipLines(reader, excess);
  const bool copy = SkipToSeparator(reader) && !reader.AtEnd();
  if (!Step(true)) return false;
  if (copy && !Step(CopyRest(reader, kept))) return false;
  if (!Step(reader.Close())) return false;
  return Step(kept.Close());
}

bool SyncFile(FileSystem& fs, const std::string& path) {
  const int fd = fs.Open(path, OpenKind::ReadWrite);
  if (fd < 0) return false;
  const bool synced = fs.Sync(fd);
  return fs.Close(fd) && synced;
}

// Puts the complete copy in the log's place by one rename, so that the log is
// never missing: after a failure it is either the old log or the new one. The
// rename goes onto the file the log's name leads to, so a log name that is a
// symbolic link stays one.
bool ReplaceLog(ActivityLog& log, const std::string& tempPath, const std::string& target, const FileInfo& oldLog) {
  if (!Step(SyncFile(log.fs, tempPath))) return false;
  if (!Step(log.fs.CopyPermissions(tempPath, oldLog))) return false;
  if (!Step(log.fs.Rename(tempPath, target))) return false;
  return Step(log.fs.SyncDirectory(DirectoryOf(target)));
}

std::string ReportLine(const std::string& title, int32_t oldSize, int32_t newSize) {
  const std::string oldText = std::to_string(oldSize);
  const std::string newText = std::to_string(newSize);
  const int64_t reported = int64_t{newSize} + static_cast<int64_t>(oldText.size() + newText.size() + title.size()) +
                           kReportAllowance;
  return " Shrank log from " + oldText + " bytes to " + std::to_string(reported) + " bytes.";
}

}  // namespace

bool ReduceLogSize(ActivityLog& log, uint8_t limitKB) {
  const int32_t oldSize = LogSize(log);
  const int32_t limit = int32_t{limitKB} * 1024;
  if (oldSize <= limit) return true;

  std::string target;
  if (!Step(log.fs.ResolvePath(log.path, &target))) return false;
  const std::string tempPath = TempPathFor(log.fs, target);
  // A log that is itself named LOGSIZE.$$$ would be emptied by creating the copy.
  if (tempPath == target) return false;
  FileInfo oldLog;
  if (!Step(log.fs.Stat(target, &oldLog)) || !oldLog.isRegular) return false;
  if (!Step(log.logFile.Close())) return false;
  if (!WriteKeptRecords(log, tempPath, int64_t{oldSize} - limit)) return false;
  if (!ReplaceLog(log, tempPath, target, oldLog)) return false;
  if (!Step(log.logFile.OpenAppend(log.path))) return false;

  const int32_t newSize = LogSize(log);
  if (newSize == 0) {
    // Nothing was kept: the log must still begin with a run record.
    log.logFile.WriteLine(RunSeparator());
    log.logFile.WriteLine(RunStartLine(log.title, log.clock));
  }
  log.logFile.WriteLine(ReportLine(log.title, oldSize, newSize));
  (void)LastIoFailed();  // these lines are like any result line: lost if unwritable
  return true;
}

}  // namespace vendol

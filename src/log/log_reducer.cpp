#include "log/log_reducer.h"

#include <string>

#include "log/date_time.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"
#include "platform/files/text_file.h"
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

// The size the directory search reports for the log, 0 when it finds nothing. A
// log that cannot be found is no failure; the search marks none either, as it
// works on the file system alone.
int32_t LogSize(ActivityLog& log) {
  FoundFiles found{};
  return FileSizeLookup(log.Files(), log.Path(), found) ? found.sizes[1] : 0;
}

std::string TempPathFor(FileSystem& fs, const std::string& logPath) {
  return HostPath(fs, PathIn(DirectoryOf(logPath), kLogReduceTempName));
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

// Copies the separator and every line left; false when a line can be neither read
// nor written.
bool CopyRest(TextReader& reader, TextWriter& out) {
  if (!out.WriteLine(RunSeparator())) return false;
  std::string line;
  while (reader.ReadLine(&line)) {
    if (!out.WriteLine(line)) return false;
  }
  return !reader.ReadFailed();
}

// Writes the run records to keep into `kept`, made and left open. A separator that
// is the log's last line starts no record worth keeping.
bool WriteKeptRecords(FileSystem& fs, IoStatus& io, const std::string& logPath, int64_t excess, TextWriter& kept) {
  TextReader reader(fs, io);
  if (!reader.Open(logPath)) return false;
  SkipLines(reader, excess);
  const bool copy = SkipToSeparator(reader) && !reader.AtEnd();
  if (reader.ReadFailed()) return false;
  if (copy && !CopyRest(reader, kept)) return false;
  return reader.Close().ok();
}

// The log's name leads to the very file that was written, not to one that another
// program put under it meanwhile, which the log would then be appended to.
bool NamesWritten(FileSystem& fs, IoStatus& io, const std::string& target, const FileInfo& written) {
  FileInfo named;
  if (!io.Passed(fs.Stat(target, &named), "stat", target)) return false;
  if (!named.isSymlink && SameFile(named, written)) return true;
  io.Note("rename", target, 0, "replaced by another program while the log was reduced");
  return false;
}

// Puts the complete copy in the log's place by one rename, so that the log is
// never missing: after a failure it is either the old log or the new one. The
// copy is synced and given the log's permissions on its own descriptor. The rename
// goes onto the file the log's name leads to, so a log name that is a symbolic link
// stays one.
// `renamed` tells whether the copy took the log's name, so that a copy that did not
// is removed rather than left beside the log.
bool ReplaceLog(FileSystem& fs, IoStatus& io, TextWriter& kept, const std::string& tempPath,
                const std::string& target, const FileInfo& oldLog, FileInfo& written, bool& renamed) {
  const bool ready = kept.Sync() && kept.TakePermissions(oldLog) && kept.Describe(&written);
  if (!kept.Close() || !ready) return false;
  renamed = io.Passed(fs.Rename(tempPath, target), "rename", target);
  const std::string directory = DirectoryOf(target);
  return renamed && io.Passed(fs.SyncDirectory(directory), "sync", directory) && NamesWritten(fs, io, target, written);
}

// Puts a copy without the oldest `excess` bytes' records in the log's place. The
// log stays held meanwhile, so no other run writes to it; it is open for appending
// again only when all went well.
bool ShortenLog(ActivityLog& log, int64_t excess) {
  FileSystem& fs = log.Files();
  IoStatus& io = log.Io();
  std::string target;
  if (!io.Passed(fs.ResolvePath(log.Path(), &target), "resolve", log.Path())) return false;
  const std::string tempPath = TempPathFor(fs, target);
  // A log that is itself named LOGSIZE.$$$ would be emptied by creating the copy.
  if (tempPath == target) {
    io.Note("reduce", target, 0, "the log is named LOGSIZE.$$$, the name its shortened copy is written under");
    return false;
  }
  FileInfo oldLog;
  if (!log.Describe(&oldLog)) return false;
  if (!oldLog.isRegular) {
    io.Note("reduce", target, 0, "not a regular file");
    return false;
  }
  TextWriter kept(fs, io);
  if (!kept.Create(tempPath)) return false;
  FileInfo written;
  bool renamed = false;
  if (WriteKeptRecords(fs, io, log.Path(), excess, kept) &&
      ReplaceLog(fs, io, kept, tempPath, target, oldLog, written, renamed)) {
    return log.FollowReplacement(written.size);
  }
  if (!renamed) {
    (void)kept.Close();            // a copy that failed: its own failure is told already
    (void)fs.Remove(tempPath);     // and is not left beside the log (on a full disk, say)
  }
  return false;
}

std::string ReportLine(const std::string& title, int32_t oldSize, int32_t newSize) {
  const std::string oldText = std::to_string(oldSize);
  const std::string newText = std::to_string(newSize);
  const int64_t reported = int64_t{newSize} + static_cast<int64_t>(oldText.size() + newText.size() + title.size()) +
                           kReportAllowance;
  return "Shrank log from " + oldText + " bytes to " + std::to_string(reported) + " bytes.";
}

}  // namespace

bool ReduceLogSize(ActivityLog& log, uint8_t limitKB) {
  const int32_t oldSize = LogSize(log);
  const int32_t limit = int32_t{limitKB} * 1024;
  if (oldSize <= limit) return true;
  if (!ShortenLog(log, int64_t{oldSize} - limit)) return false;

  const int32_t newSize = LogSize(log);
  // Nothing was kept: the log must still begin with a run record.
  if (newSize == 0) log.BeginRunRecord();
  // Like any result line: lost if unwritable.
  log.WriteLine(ReportLine(log.Title(), oldSize, newSize));
  return true;
}

}  // namespace vendol

#include "log/activity_log.h"

#include <cerrno>

#include "log/log_lines.h"
#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

std::string LogTitle(const std::string& title) {
  std::string trimmed = TrimSpaces(title);
  if (trimmed.empty()) return "program";
  if (trimmed.size() > kMaxLogTitle) trimmed.resize(kMaxLogTitle);
  return trimmed;
}

// Appends to a regular file, creates a missing one, and refuses anything else:
// creating a fresh file would first remove whatever holds the name, and a device
// or a dangling link named as the log must not be removed.
bool OpenOrCreate(ActivityLog& log) {
  FileInfo info;
  if (!log.fs.Stat(log.path, &info)) {
    NoteIoCause("stat", log.path, errno);
    return false;
  }
  if (!info.exists) return log.logFile.Create(log.path);
  if (info.isRegular) return log.logFile.OpenAppend(log.path);
  NoteIoCause("open", log.path, 0, info.isDirectory ? "a directory, not a file" : "not a regular file");
  return false;
}

}  // namespace

bool OpenActivityLog(ActivityLog& log, const std::string& title, const std::string& path) {
  log.title = LogTitle(title);
  if (!AbsolutePath(log.fs, path, &log.path)) {
    NoteIoCause("getcwd", path, errno);
    return false;
  }
  // Flushed here so that a full disk is noticed now, and so that the size the
  // reduction measures next includes this run's own record.
  bool ok = OpenOrCreate(log) && log.logFile.WriteLine(RunSeparator()) &&
            log.logFile.WriteLine(RunStartLine(log.title, log.clock)) && log.logFile.Flush();
  if (!ok && log.logFile.IsOpen()) log.logFile.Close();
  if (LastIoFailed()) ok = false;
  return ok;
}

void WriteLogLine(ActivityLog& log, const std::string& text) {
  log.logFile.WriteLine(" " + text);
  (void)LastIoFailed();  // a lost log line does not stop the run
}

void CloseActivityLog(ActivityLog& log) {
  if (log.title == "program") log.title = "Program";
  log.logFile.WriteLine(RunEndLine(log.title, log.clock));
  log.logFile.Close();
  (void)LastIoFailed();
}

}  // namespace vendol

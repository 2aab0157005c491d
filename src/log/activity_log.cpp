#include "log/activity_log.h"

#include "log/date_time.h"
#include "platform/files/dos_path.h"
#include "platform/terminal/console.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

std::string LogTitle(const std::string& title) {
  std::string trimmed = TrimSpaces(title);
  if (trimmed.empty()) return "program";
  if (trimmed.size() > kMaxLogTitle) trimmed.resize(kMaxLogTitle);
  return trimmed;
}

}  // namespace

ActivityLog::ActivityLog(FileSystem& fs, Clock& clock) : fs_(fs), clock_(clock), file_(fs, io_) {}

ActivityLog::~ActivityLog() {
  if (file_.IsOpen()) LetGo();
}

// Appends to a regular file, creates a missing one, and refuses anything else:
// creating a fresh file would first remove whatever holds the name, and a device
// or a dangling link named as the log must not be removed.
bool ActivityLog::OpenOrCreate() {
  FileInfo info;
  if (!io_.Passed(fs_.Stat(path_, &info), "stat", path_)) return false;
  if (!LinkMayBeFollowed(info)) {
    io_.Note("open", path_, 0, LinkRefusal(info).c_str());
    return false;
  }
  fresh_ = true;
  if (!info.exists) return file_.Create(path_).ok();
  // What is appended to is the file just looked at, not one a link put there since.
  if (info.isRegular) return file_.OpenShared(path_, &info).ok();
  io_.Note("open", path_, 0, info.isDirectory ? "a directory, not a file" : "not a regular file");
  return false;
}

bool ActivityLog::Open(const std::string& title, const std::string& path) {
  title_ = LogTitle(title);
  if (!io_.Passed(AbsolutePath(fs_, path, &path_), "getcwd", path)) return false;
  // Written now, so that a full disk is noticed now, and so that the size the
  // reduction measures next includes this run's own record.
  if (OpenOrCreate() && Hold() && BeginRunRecord()) return true;
  (void)file_.Close();  // the first cause is kept
  held_ = false;
  return false;
}

bool ActivityLog::BeginRunRecord() {
  record_ = RunSeparator() + "\r\n" + RunStartLine(title_, clock_) + "\r\n";
  return WriteHeld(record_, true);
}

// A line the log cannot take costs the run nothing: its cause is kept for the
// operator, and the packing goes on. Text from the BBS's files (a board's name) may
// hold line feeds and terminal controls: written as \xHH, it can neither forge a
// line of the log nor drive the terminal of whoever reads it.
void ActivityLog::WriteLine(const std::string& text) { keptBack_ += " " + EscapeControlBytes(text) + "\r\n"; }

void ActivityLog::Close() {
  if (title_ == "program") title_ = "Program";
  keptBack_ += RunEndLine(title_, clock_) + "\r\n";
  LetGo();
  (void)file_.Close();
}

bool ActivityLog::Describe(FileInfo* info) { return file_.Describe(info).ok(); }

}  // namespace vendol

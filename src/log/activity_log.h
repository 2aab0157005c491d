#pragma once
// The activity log: a text file that every run appends one run record to.
//
// A run record is the separator line, the start line, result lines that each
// begin with one space, and the end line. Lines end with CR LF.
#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/text_file.h"

namespace vendol {

struct ActivityLog {
  ActivityLog(FileSystem& fileSystem, Clock& systemClock)
      : logFile(fileSystem), fs(fileSystem), clock(systemClock) {}
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  std::string title;  // at most 34 characters
  std::string path;   // absolute host path, in its on-disk case
  TextWriter logFile;  // open for appending between opening and closing

  FileSystem& fs;
  Clock& clock;
};

constexpr size_t kMaxLogTitle = 34;

// Opens the log at `path` for appending, or creates it, and writes the separator
// and the start line. False when the file can be neither opened nor created, or
// the two lines cannot be written, or a relative path cannot be made absolute;
// nothing about the file is promised then.
bool OpenActivityLog(ActivityLog& log, const std::string& title, const std::string& path);

// Writes " " + text as one line. A line that cannot be written is lost; the run
// goes on.
void WriteLogLine(ActivityLog& log, const std::string& text);

// Writes the end line and closes the log. Failures are not reported.
void CloseActivityLog(ActivityLog& log);

}  // namespace vendol

#pragma once
// The activity log: a text file that every run appends one run record to.
//
// A run record is the separator line, the start line, result lines that each
// begin with one space, and the end line. Lines end with CR LF. The log judges
// each of its steps by its result; the cause of the first that failed is kept for
// the operator (Io()).
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/text_file.h"
#include "platform/process/clock.h"

namespace vendol {

constexpr size_t kMaxLogTitle = 34;

class ActivityLog final {
 public:
  ActivityLog(FileSystem& fs, Clock& clock);
  // Writes the lines still kept back; nothing is cut short.
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Opens the log at `path` for appending, or creates it, and writes the separator
  // and the start line at its end. False when the file can be neither opened nor
  // created, or the two lines cannot be written (a full disk), or a relative path
  // cannot be made absolute. An existing log then keeps its text, less an
  // end-of-file mark that was cut off: a part of the two lines is never left behind.
  // On success the log stays held (no other run writes to it) until LetGo, so that
  // the size reduction works on it undisturbed.
  bool Open(const std::string& title, const std::string& path);
  // Writes the lines kept back and lets other runs write to the log again.
  void LetGo();
  // Keeps " " + text as one line, for the log's next write (LetGo or Close). A
  // line that cannot be written is lost whole, never in part; the run goes on.
  void WriteLine(const std::string& text);
  // Writes the lines kept back and the end line, and closes the log. Failures are
  // not reported.
  void Close();

  // For the size reduction, while the log is held. After it put a shortened copy of
  // `keptBytes` bytes in the log's place: holds the new file and lets the old go.
  bool FollowReplacement(int64_t keptBytes);
  // Information on the open log, from its own descriptor.
  bool Describe(FileInfo* info);
  // Writes the separator and the start line as of now: a log the reduction left
  // empty must still begin with a run record.
  bool BeginRunRecord();

  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& Title() const { return title_; }  // at most 34 characters
  const std::string& Path() const { return path_; }    // absolute host path, in its on-disk case
  FileSystem& Files() const { return fs_; }
  // The log's failures, the size reduction's included.
  IoStatus& Io() { return io_; }

 private:
  bool OpenOrCreate();
  // Several runs append to one log, each its own record, so every write happens
  // while this run alone holds the file, at its end as it is then.
  bool Hold();
  bool WriteHeld(const std::string& text, bool startsRecord);

  FileSystem& fs_;
  Clock& clock_;
  std::string title_;
  std::string path_;
  IoStatus io_;
  TextWriter file_;  // open for appending between opening and closing
  bool held_ = false;
  bool fresh_ = false;    // opened and not yet held: its end-of-file mark is still to be cut
  std::string record_;    // the separator and start line this run's record began with
  int64_t end_ = -1;      // where this run's last write ended in the file; -1: none in this file
  std::string keptBack_;  // lines for the next write
};

}  // namespace vendol

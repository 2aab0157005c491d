#pragma once
// The first cause of a failure among a group of file operations (what was done, to
// which file, and the system's word for what went wrong), kept until whoever reports
// the failure to the operator takes it. Every operation returns its own result; the
// group only keeps which failure came first. A group is an object its owner passes
// to the files and steps it covers: the files of one base, the configuration files,
// the activity log.
#include <string>

#include "platform/files/io_result.h"

namespace vendol {

class IoStatus final {
 public:
  // Keeps the cause unless an earlier one is kept. errorNumber is the system's
  // error number (0: `reason` says what went wrong).
  void Note(const char* operation, const std::string& path, int errorNumber, const char* reason = nullptr);
  // Keeps a cause the system did not give but that, like its own refusals, is a
  // matter of the user's rights (IoCause::AccessRefused).
  void NoteRefused(const char* operation, const std::string& path, const char* reason);
  // True when the result is a success; otherwise keeps the cause of the failure,
  // told as `operation` on `path`, and returns false.
  bool Passed(const IoResult& result, const char* operation, const std::string& path);
  // The same for a result already told as its operation on its path.
  bool Passed(const IoResult& result) { return Passed(result, result.cause().operation.c_str(), result.cause().path); }
  // The failure of `result`, told as `operation` on `path`, its cause kept; for
  // calls that return their failure.
  IoResult Failed(const IoResult& result, const char* operation, const std::string& path);
  // A failure the system did not report, as `reason` says, its cause kept.
  IoResult Failed(const char* operation, const std::string& path, const char* reason);

  // The first cause kept since it was last taken (empty when none), and forgets it.
  IoCause TakeCause();
  bool HasCause() const { return !first_.empty(); }
  // The first cause kept, left in place.
  const IoCause& FirstCause() const { return first_; }
  // Starts afresh: no cause kept.
  void Forget() { *this = IoStatus{}; }

 private:
  IoCause first_;
};

}  // namespace vendol

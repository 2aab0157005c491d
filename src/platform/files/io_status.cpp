#include "platform/files/io_status.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace vendol {

std::string IoCause::Text() const {
  std::string text = path;
  for (const std::string* part : {&operation, &reason}) {
    if (part->empty()) continue;
    if (!text.empty()) text += ": ";
    text += *part;
  }
  return text;
}

bool IoCause::AccessRefused() const { return errorNumber == EACCES || errorNumber == EPERM; }

void IoStatus::Report(IoReport report, const char* operation, const std::string& path, int errorNumber,
                      const char* reason) {
  if (report == IoReport::Pending) pending_ = true;
  if (!first_.empty()) return;
  first_.operation = operation;
  first_.path = path;
  first_.reason = reason != nullptr ? reason : errorNumber != 0 ? std::strerror(errorNumber) : "failed";
  first_.errorNumber = errorNumber;
}

void IoStatus::NoteRefused(const char* operation, const std::string& path, const char* reason) {
  Note(operation, path, EPERM, reason);
}

bool IoStatus::Noted(bool ok, const char* operation, const std::string& path) {
  if (!ok) Note(operation, path, errno);
  return ok;
}

bool IoStatus::LastIoFailed() { return std::exchange(pending_, false); }

IoCause IoStatus::TakeCause() { return std::exchange(first_, IoCause{}); }

// EACCES too: POSIX lets a refused record lock say either.
bool FileLockHeldElsewhere() { return errno == EAGAIN || errno == EACCES; }

bool DirectoryLockHeldElsewhere() { return errno == EWOULDBLOCK; }

bool LeaseRefusedAsOpen() { return errno == EAGAIN || errno == EBUSY; }

bool CannotSwapHere() { return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP; }

bool NoSuchDirectory() { return errno == ENOENT || errno == ENOTDIR; }

std::string LastFailureText() { return std::strerror(errno); }

}  // namespace vendol

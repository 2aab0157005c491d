/*
 * Turns a failed host call into a value that callers can decide by and print. The static makers
 * fill in the cause once, As retells it for an outer caller, and Text, AccessRefused and Trouble
 * read only what was stored, so none of them needs errno to be still intact.
 */
#include "platform/files/io_result.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace vendol {

std::string IoCause::Text() const {
  std::string text = path;
  for (const std::string* part : {&operation, &reason}) {
    // An empty part brings no separator: with no path, "write" and "failed" give "write: failed".
    if (part->empty()) continue;
    if (!text.empty()) text += ": ";
    text += *part;
  }
  return text;
}

bool IoCause::AccessRefused() const { return errorNumber == EACCES || errorNumber == EPERM; }

HostTrouble IoCause::Trouble() const {
  switch (errorNumber) {
    case ENOSPC:
    case EDQUOT: return HostTrouble::DiskFull;
    case EROFS: return HostTrouble::ReadOnly;
    case EFBIG: return HostTrouble::FileSizeLimit;
    case EMFILE:
    case ENFILE: return HostTrouble::TooManyOpenFiles;
    case EIO: return HostTrouble::DiskError;
    case ENOMEM: return HostTrouble::NoMemory;
    case EBUSY:
    case EXDEV: return HostTrouble::Busy;
    default: return HostTrouble::None;
  }
}

IoResult IoResult::System(const char* operation, const std::string& path, int errorNumber, Refusal refusal) {
  IoResult result;
  result.failed_ = true;
  result.refusal_ = refusal;
  result.cause_ = IoCause{operation, path, ErrorText(errorNumber), errorNumber};
  return result;
}

IoResult IoResult::Missing(const char* operation, const std::string& path) {
  return System(operation, path, ENOENT, Refusal::NoSuchFile);
}

IoResult IoResult::Failure(const char* operation, const std::string& path, const char* reason) {
  IoResult result;
  result.failed_ = true;
  // With number 0, Trouble gives None and AccessRefused gives false; the refusal stays None too.
  result.cause_ = IoCause{operation, path, reason, 0};
  return result;
}

IoResult IoResult::As(const char* operation, const std::string& path) const {
  if (ok()) return {};
  IoResult told = *this;
  // Reason, error number and refusal stay, so a decision made on the retold failure comes out the
  // same.
  told.cause_.operation = operation;
  told.cause_.path = path;
  return told;
}

std::string ErrorText(int errorNumber) { return errorNumber != 0 ? std::strerror(errorNumber) : "failed"; }

}  // namespace vendol

/*
 * Keeps two independent process-wide records: a flag that some operation failed, and the cause of
 * the first failure. Testing the flag leaves the cause, and taking the cause leaves the flag.
 */
#include "platform/io_status.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace vendol {
namespace {
bool pendingFailure = false;
IoCause firstCause;
}  // namespace

std::string IoCause::Text() const {
  std::string text = path;
  for (const std::string* part : {&operation, &reason}) {
    if (part->empty()) continue;
    if (!text.empty()) text += ": ";
    text += *part;
  }
  return text;
}

bool LastIoFailed() {
  const bool failed = pendingFailure;
  pendingFailure = false;
  return failed;
}


void NoteIoCause(const char* operation, const std::string& path, int errorNumber, const char* reason) {
  // Later failures are often consequences of the first, so they do not replace it.
  if (!firstCause.empty()) return;
  firstCause.operation = operation;
  firstCause.path = path;
  // A given reason wins over the error number; with neither, the text is "failed".
  firstCause.reason = reason != nullptr ? reason : errorNumber != 0 ? std::strerror(errorNumber) : "failed";
}

void ReportIoFailure(IoReport report, const char* operation, const std::string& path, int errorNumber,
                     const char* reason) {
  NoteIoCause(operation, path, errorNumber, reason);
  if (report == IoReport::Pending) pendingFailure = true;
}

bool NotedIo(bool ok, const char* operation, const std::string& path) {
  // errno must still be that of the failed call, so call this directly after it.
  if (!ok) NoteIoCause(operation, path, errno);
  return ok;
}

void ForgetIoCause() { firstCause = IoCause{}; }

IoCause TakeIoCause() {
  IoCause cause = firstCause;
  firstCause = IoCause{};
  return cause;
}

}  // namespace vendol

/*
 * Remembers the first failure of a group and ignores later ones until it is taken or forgotten.
 * Passed, both forms of Failed and NoteRefused all store through Note, so the rule that the first
 * one wins sits in one place.
 */
#include "platform/files/io_status.h"

#include <cerrno>
#include <utility>

namespace vendol {

void IoStatus::Note(const char* operation, const std::string& path, int errorNumber, const char* reason) {
  if (!first_.empty()) return;
  first_.operation = operation;
  first_.path = path;
  first_.reason = reason != nullptr ? reason : ErrorText(errorNumber);
  first_.errorNumber = errorNumber;
}

void IoStatus::NoteRefused(const char* operation, const std::string& path, const char* reason) {
  // EPERM makes AccessRefused true, while the given reason stands in for the system's text.
  Note(operation, path, EPERM, reason);
}

bool IoStatus::Passed(const IoResult& result, const char* operation, const std::string& path) {
  if (result) return true;
  const int error = result.errorNumber();
  // Without an error number the result's own reason is the only account; with one, Note looks the
  // text up.
  Note(operation, path, error, error == 0 ? result.cause().reason.c_str() : nullptr);
  return false;
}

IoResult IoStatus::Failed(const IoResult& result, const char* operation, const std::string& path) {
  const IoResult failure = result.As(operation, path);
  (void)Passed(failure, operation, path);
  return failure;
}

IoResult IoStatus::Failed(const char* operation, const std::string& path, const char* reason) {
  const IoResult failure = IoResult::Failure(operation, path, reason);
  Note(operation, path, 0, reason);
  return failure;
}

IoCause IoStatus::TakeCause() { return std::exchange(first_, IoCause{}); }

}  // namespace vendol

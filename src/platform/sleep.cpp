/*
 * Resumes an interrupted nanosleep with the time left, so signals do not shorten the wait.
 */
#include "platform/sleep.h"

#include <cerrno>
#include <ctime>

namespace vendol {

void SleepFor(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace vendol

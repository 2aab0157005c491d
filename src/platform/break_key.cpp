/*
 * Makes the process ignore SIGINT, so that Ctrl-C cannot end the run.
 */
#include "platform/break_key.h"

#include <signal.h>

namespace vendol {

void SwitchBreakKeyOff() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace vendol

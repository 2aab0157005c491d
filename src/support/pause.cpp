/*
 * Waits whole seconds through the console's millisecond sleep: 3 becomes 3000.
 */
#include "support/pause.h"

namespace vendol {

void Pause(Console& console, uint8_t seconds) { console.SleepMilliseconds(int{seconds} * 1000); }

}  // namespace vendol

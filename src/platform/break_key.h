#pragma once

namespace vendol {

// Ctrl-C is an ordinary key for the whole run: the operator aborts with Esc only,
// and a base is never left half-replaced by an interrupt.
void SwitchBreakKeyOff();

}  // namespace vendol

#pragma once
// What the fault path needs to give the terminal back, kept in static storage that
// a signal handler may read: the bytes that leave the full screen and the terminal
// modes to put back. Remembering anything installs RestoreTerminalAfterFault as the
// fault traps' terminal restorer.
#include <termios.h>

#include <string_view>

namespace vendol {

// The full screen is up on `fd`; `leave` is what ends it (cut to a fixed size) and
// `modes` the terminal modes from before it.
void RememberFullScreen(int fd, std::string_view leave, const termios& modes);
void ForgetFullScreen();

// Standard input was switched to single keys; `modes` are its modes from before.
void RememberInputModes(int fd, const termios& modes);
// Puts the remembered input modes back, if any; async-signal-safe.
void RestoreInputModes();

// Async-signal-safe: leaves the full screen (colours reset, cursor shown, normal
// screen) and puts the input modes back. Does nothing when nothing is remembered.
void RestoreTerminalAfterFault();

}  // namespace vendol

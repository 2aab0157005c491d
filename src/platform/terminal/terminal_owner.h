#pragma once
// Whose turn it is on the terminal. A shell with job control gives the terminal to
// one process group at a time, the foreground job; a job in the background that
// reads it, or changes its modes, is stopped by the kernel (SIGTTIN, SIGTTOU), and
// what it draws lands in the middle of whatever the foreground job shows.

namespace vendol {

// False only when `fd` is this process's controlling terminal and another process
// group holds it in the foreground. A descriptor that is no controlling terminal
// of ours (a pipe, a file, another terminal) is always ours to use.
bool HoldsTerminal(int fd);

}  // namespace vendol

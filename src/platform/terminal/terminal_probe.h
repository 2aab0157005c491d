#pragma once
// Whether the terminal database knows a terminal type.

namespace vendol {

// termName nullptr: the type named by TERM. `fd` is the terminal's descriptor.
bool TerminalTypeKnown(const char* termName, int fd);

}  // namespace vendol

#pragma once
// The program run in a forked child process on a file system of the test's
// choosing, as the binary would run it on the real one: the child starts in the
// BBS's directory, with a console that keeps what it writes, a fixed clock and no
// keys, and the exit code of the child is the answer.
#include <chrono>
#include <functional>
#include <string>

#include "platform/files/file_system.h"
#include "platform/platform.h"

namespace vendol::e2e {

// Runs `run` in a child in `directory` on `fs`; what the program writes for the
// operator goes to *notes in the child (write it to a file to see it). Returns the
// child's exit code (`run` ends it with _exit; 0 when it returns), 1000 + the
// signal's number when a signal ended it, or kNoEnd when it was killed after `limit`.
int RunProgramInChild(const std::string& directory, FileSystem& fs, std::string* notes,
                      const std::function<void(Platform&)>& run,
                      std::chrono::seconds limit = std::chrono::seconds(300));

}  // namespace vendol::e2e

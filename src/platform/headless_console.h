#pragma once
// The console without a terminal: plain lines only, the screen drawn in memory.
#include <memory>
#include <string>

#include "platform/console.h"

namespace vendol {

// Plain lines to `outputFd`; the full screen is kept in memory only.
std::unique_ptr<Console> MakeHeadlessConsole(int outputFd);
// A headless console whose plain output is appended to *sink, and its notes, as
// "vendol: <line>\n", to *notes (dropped when notes is null); sleeps are skipped.
std::unique_ptr<Console> MakeCapturingConsole(std::string* sink, std::string* notes = nullptr);

}  // namespace vendol

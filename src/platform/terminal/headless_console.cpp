/*
 * Brackets the in-memory full screen: the cursor shape saved on entry comes back on exit.
 */
#include "platform/terminal/headless_console.h"

#include <memory>

namespace vendol {

void HeadlessConsole::BeginFullScreen() {
  // A second begin would overwrite the saved shape with one the display has set.
  if (fullScreen_) return;
  fullScreen_ = true;
  startShape_ = screen_.CursorShape();
}

void HeadlessConsole::EndFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  screen_.SetCursorShape(startShape_);
  // Adds a line break only when a row was already started.
  plain_.StartRow();
}

std::unique_ptr<Console> MakeHeadlessConsole(int outputFd) {
  return std::make_unique<HeadlessConsole>(FdSink(outputFd));
}

}  // namespace vendol

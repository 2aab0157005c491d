#include "screen/screen_start.h"

#include "platform/run_signals.h"
#include "screen/title_row.h"
#include "support/program_title.h"

namespace vendol {

void InitScreen(Console& console, FirstLines first) {
  SwitchBreakKeyOff();
  // Before the first line goes out: a pipe closed under it must fail the write, not
  // end the process.
  InstallTerminationSignals();
  if (first == FirstLines::VersionLine) {
    console.WriteLine(kProgramTitle);
    return;
  }
  console.NewLine();
  console.Write(TitleRow());
  console.NewLine();
}

}  // namespace vendol

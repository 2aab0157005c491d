#include "screen/exit_handler.h"

#include "platform/break_key.h"
#include "platform/fault_trap.h"
#include "platform/run_signals.h"
#include "support/pause.h"
#include "support/program_title.h"

namespace vendol {

std::string TitleRow() {
  std::string row = kProgramTitle;
  row.resize(80, ' ');
  return row;
}

std::string BugReportText() {
  // The title row fills its row; the line break after it leaves the row under it empty.
  return TitleRow() + "\n\n" +
         "You have encountered a bug in the program.  Please make a compressed archive\n"
         "containing your BOARDS.DAT and the message base for which the error occured.\n"
         "Be sure to include both the .BRD and the .MIX files.\n"
         "\n"
         "Write down the command line parameters and this information down and contact\n"
         "the author as soon as possible:\n"
         "\n";
}

void InitScreen(Console& console) {
  SwitchBreakKeyOff();
  // Before the first line goes out: a pipe closed under it must fail the write, not
  // end the process.
  InstallTerminationSignals();
  InstallFaultTraps(BugReportText());
  console.NewLine();
  console.Write(TitleRow());
  console.NewLine();
}

void ShowFinalMessage(StatusScreen& screen, AbortState state) {
  ScreenBuffer& buffer = screen.screen();
  const ColourTable& colours = screen.colours();
  buffer.GotoXY(1, 25);
  buffer.SetColours(colours[3], colours[4]);
  switch (state) {
    case AbortState::None: buffer.Write("All done. . .                  "); break;
    case AbortState::BoardsError: buffer.Write("Error reading BOARDS.DAT!  Program aborted. . ."); break;
    case AbortState::UserAbort: buffer.Write("User abort!. . .               "); break;
  }
  Console& console = screen.console();
  console.Refresh(true);
  Pause(console, 2);
  console.EndFullScreen();
  console.Write(TitleRow());
}

void ExitHandler(Console& console, ExitCode exitCode) {
  if (exitCode == ExitCode::Help) return;
  console.NewLine();
  console.Write("Exiting with errorlevel " + std::to_string(ExitStatus(exitCode)) + ".");
  console.NewLine();
  console.NewLine();
}

}  // namespace vendol

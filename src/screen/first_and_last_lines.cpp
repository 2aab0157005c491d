#include "screen/first_and_last_lines.h"

#include "support/pause.h"
#include "support/program_title.h"

namespace vendol {

std::string TitleRow() {
  std::string row = kProgramTitle;
  row.resize(80, ' ');
  return row;
}

void InitScreen(Console& console, FirstLines first) {
  if (first == FirstLines::VersionLine) {
    console.WriteLine(kProgramTitle);
    return;
  }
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

void WriteExitLine(Console& console, ExitCode exitCode) {
  if (exitCode == ExitCode::Help) return;
  console.NewLine();
  console.Write("Exiting with errorlevel " + std::to_string(ExitStatus(exitCode)) + ".");
  console.NewLine();
  console.NewLine();
}

}  // namespace vendol

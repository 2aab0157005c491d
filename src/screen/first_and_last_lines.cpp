/*
 * Writes the console text that opens and closes a run and holds the text for an unexpected fault.
 * InitScreen returns early for the version line. ShowFinalMessage needs the full screen still up
 * and ends it, after which WriteExitLine prints on the plain console. BugReportText depends on
 * none of them and needs no set-up.
 */
#include "screen/first_and_last_lines.h"

#include <array>
#include <cstddef>

#include "support/program_title.h"

namespace vendol {

std::string TitleRow() {
  std::string row = kProgramTitle;
  // resize pads a short title but would also cut one over 80 characters; the static_assert below
  // rules that out, as both use kProgramTitle.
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
  // The message is only in the buffer until this call, and the pause must come before
  // EndFullScreen or there would be no time to read it.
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

void Pause(Console& console, uint8_t seconds) { console.SleepMilliseconds(int{seconds} * 1000); }

namespace {

constexpr std::string_view kBody =
    "You have encountered a bug in the program.  Please make a compressed archive\n"
    "containing your BOARDS.DAT and the message base for which the error occured.\n"
    "Be sure to include both the .BRD and the .MIX files.\n"
    "\n"
    "Write down the command line parameters and this information down and contact\n"
    "the author as soon as possible:\n"
    "\n";
constexpr size_t kRowWidth = 80;

// The title row fills its row; the line break after it leaves the row under it empty.
constexpr auto kText = [] {
  constexpr std::string_view title = kProgramTitle;
  static_assert(title.size() <= kRowWidth);
  // Sized for 80 title columns, two line breaks and the body, with no terminating zero, so
  // BugReportText must pass the size along.
  std::array<char, kRowWidth + 2 + kBody.size()> text{};
  for (size_t i = 0; i < kRowWidth; ++i) text[i] = i < title.size() ? title[i] : ' ';
  text[kRowWidth] = '\n';
  text[kRowWidth + 1] = '\n';
  for (size_t i = 0; i < kBody.size(); ++i) text[kRowWidth + 2 + i] = kBody[i];
  return text;
}();

}  // namespace

std::string_view BugReportText() { return {kText.data(), kText.size()}; }

}  // namespace vendol

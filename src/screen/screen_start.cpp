/*
 * Writes the first console lines; the version line returns early, so no blank line or padding
 * surrounds it.
 */
#include "screen/screen_start.h"

#include "screen/title_row.h"
#include "support/program_title.h"

namespace vendol {

void InitScreen(Console& console, FirstLines first) {
  if (first == FirstLines::VersionLine) {
    console.WriteLine(kProgramTitle);
    return;
  }
  console.NewLine();
  console.Write(TitleRow());
  console.NewLine();
}

}  // namespace vendol

#include "screen/bug_report.h"

#include "screen/title_row.h"

namespace vendol {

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

}  // namespace vendol

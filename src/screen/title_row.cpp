/*
 * Pads the program title, or cuts it, to exactly 80 characters.
 */
#include "screen/title_row.h"

#include "support/program_title.h"

namespace vendol {

std::string TitleRow() {
  std::string row = kProgramTitle;
  row.resize(80, ' ');
  return row;
}

}  // namespace vendol

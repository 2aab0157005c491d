#pragma once
// The program title as a row of its own: the first line of the console output, the
// top row of the full screen and the head of the bug report.
#include <string>

namespace vendol {

// The program title padded to the 80 columns of a row.
std::string TitleRow();

}  // namespace vendol

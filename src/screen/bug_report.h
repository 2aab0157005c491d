#pragma once
// What an unexpected fault prints ahead of the line that names the fault.
#include <string>

namespace vendol {

// The text printed before the fault line after an unexpected fault.
std::string BugReportText();

}  // namespace vendol

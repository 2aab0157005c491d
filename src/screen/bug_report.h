#pragma once
// What an unexpected fault prints ahead of the line that names the fault.
#include <string_view>

namespace vendol {

// The text printed before the fault line after an unexpected fault. It is made
// when the program is compiled: a fault for want of memory can come at the first
// allocation, before anything could be made at run time.
std::string_view BugReportText();

}  // namespace vendol

#pragma once
// The result line the check writes over the Fixing bar.
#include <cstdint>
#include <string>

namespace vendol {

// "No bad messages found." for 0; otherwise the count with " bad message detected."
// (exactly 1) or " bad messages detected.".
std::string BadCountText(int64_t bad);

}  // namespace vendol

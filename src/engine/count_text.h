#pragma once
// "<prefix><count> message." for exactly one, "<prefix><count> messages." otherwise.
#include <cstdint>
#include <string>

namespace vendol {

std::string MessageCountText(const std::string& prefix, int32_t count);

}  // namespace vendol

#include "engine/count_text.h"

namespace vendol {

std::string MessageCountText(const std::string& prefix, int32_t count) {
  return prefix + std::to_string(count) + (count == 1 ? " message." : " messages.");
}

}  // namespace vendol

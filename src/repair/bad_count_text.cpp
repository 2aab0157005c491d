#include "repair/bad_count_text.h"

namespace vendol {

std::string BadCountText(int64_t bad) {
  if (bad == 0) return "No bad messages found.";
  return std::to_string(bad) + (bad == 1 ? " bad message detected." : " bad messages detected.");
}

}  // namespace vendol

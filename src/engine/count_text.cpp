/*
 * Leaves the choice between the singular and plural endings to CountText.
 */
#include "engine/count_text.h"

#include "support/text_helpers.h"

namespace vendol {

std::string MessageCountText(const std::string& prefix, int32_t count) {
  return prefix + CountText(count, " message.", " messages.");
}

}  // namespace vendol

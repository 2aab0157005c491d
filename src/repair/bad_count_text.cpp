/*
 * Words a count as a sentence, with zero handled apart from the counted forms.
 */
#include "repair/bad_count_text.h"

#include "support/text_helpers.h"

namespace vendol {

std::string BadCountText(int64_t bad) {
  if (bad == 0) return "No bad messages found.";
  return CountText(bad, " bad message detected.", " bad messages detected.");
}

}  // namespace vendol

/*
 * Each call builds a fresh BaseCheck, so counts and findings start empty.
 */
#include "repair/check_and_repair.h"

#include "repair/base_check.h"

namespace vendol {

bool CheckAndRepairBase(RepairContext& context) {
  BaseCheck check(context);
  return check.Run();
}

}  // namespace vendol

#pragma once
// What the operator is told on standard error once the full screen has ended: one
// line for every base that failed, with the error the screen and the log show and
// what caused it; why BOARDS.DAT stopped the run; and that nothing was selected,
// when that is so. A run that went well says nothing there.
#include "run/run_state.h"

namespace vendol {

void ReportToOperator(RunState& run);

}  // namespace vendol

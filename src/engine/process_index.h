#pragma once
// Decides which messages of a base survive the pack and brings the references
// between them into line: deleted messages go, then unprotected messages from the
// start of the index while the base is above its message limit; references to
// messages that are gone are cut, the others renumbered.
#include "engine/index_table.h"
#include "run/run_results.h"
#include "screen/status_screen.h"

namespace vendol {

// True when at least one entry was removed or one reference cut; false when the base
// is already packed or the table is empty. Stores the removed count in the current
// base's result and shows its progress. Does not look at the keyboard.
bool ProcessIndex(IndexTable& table, RunResults& results, StatusScreen& screen);

}  // namespace vendol

#pragma once
// The end of a pack that is not put in place.
#include "engine/pack_context.h"

namespace vendol {

// Closes the .MIX, the .BRD and both temporary files, then deletes the temporary
// files, attempting every step. When one fails, shows CloseFailed and returns false;
// it records nothing.
bool DiscardTempFiles(PackContext& context);

}  // namespace vendol

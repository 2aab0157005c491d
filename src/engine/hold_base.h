#pragma once
// What must hold before a base is packed: both its files are there, the disk has
// room for the pack, and the base is held against other programs.
#include "engine/base_lock.h"
#include "engine/pack_context.h"

namespace vendol {

// The base of context.files, whose paths are set. False: the base failed early
// (its error, cause and exit code recorded and shown) and nothing was read.
bool HoldBase(PackContext& context, BaseLock& lock);

}  // namespace vendol

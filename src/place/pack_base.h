#pragma once
// The pack of one base once it is held: its four files opened, the index read into
// the table, processed, written out by the writer the free memory allows and put in
// place of the base (replace_base_files.h). The temporary files are the pack's from
// their making to the replace or their removal; every error it meets is reported
// in its result, with its exit code. What is left to the caller is to apply the
// result, and any repair and retry.
#include <cstdint>
#include <string>

#include "pack/pack_context.h"
#include "pack/pack_result.h"
#include "place/base_lock.h"

namespace vendol {

// Packs the base of context.files, whose paths are set, held by lock, and puts the
// packed base in place. What it did to the base is the result's report; context's
// report is left empty.
PackResult PackBase(PackContext& context, BaseLock& lock, uint16_t messageLimit);

}  // namespace vendol

#pragma once
// Decides which messages of a base survive the pack and brings the references
// between them into line: deleted messages go, then unprotected messages from the
// start of the index while the base is above its message limit; references to
// messages that are gone are cut, the others renumbered.
#include <cstdint>

#include "core/progress.h"
#include "pack/index_table.h"

namespace vendol {

enum class IndexProcessing {
  Packable,       // at least one entry was removed or one reference cut
  AlreadyPacked,  // nothing to remove, or the table is empty
  NoMemory,       // the system refused the memory for the renumbering; the table is untouched
};

// Stores the removed count in removed once the table is processed (not for an empty
// table, nor on NoMemory) and shows its progress. Does not look at the keyboard.
IndexProcessing ProcessIndex(IndexTable& table, int32_t& removed, Progress& progress);

}  // namespace vendol

#pragma once
// The writer of the packed base that loads whole messages in batches while the
// memory budget allows and then writes them out. Its bytes, preconditions and
// results are those of the lean writer (pack_writer_lean.h).
#include "engine/index_table.h"
#include "engine/pack_context.h"
#include "engine/pack_session.h"

namespace vendol {

WriterEnd WritePackedBaseFast(PackContext& context, IndexTable& table);

}  // namespace vendol

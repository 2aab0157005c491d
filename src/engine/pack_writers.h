#pragma once
// The two writers of the packed base. Both write the same bytes: for every entry
// left in the index table, in chain order, the message's record goes to
// TEMP$$$$.IDX with its new header position, and its header and text go back to
// back to TEMP$$$$.MSG. The lean writer copies each text through one buffer of at
// most kWriterBlockBytes; the fast writer loads whole messages in batches while the
// memory budget allows and then writes them out.
//
// Preconditions: the table has been processed; the old .BRD is open, the two
// temporary files have just been created, and the old .MIX is open (not read).
//
// Done: every message was written, the table is drained, the four files are still
// open and the base's writtenCount is set. Otherwise the base failed (its error and
// exit code recorded), the operator pressed Esc (AbortState UserAbort), or a stop
// from the terminal waits; either way the table has been released and the
// temporary files discarded.
#include "engine/index_table.h"
#include "engine/pack_context.h"
#include "engine/pack_session.h"

namespace vendol {

// The lean writer (pack_writer_lean.cpp).
WriterEnd WritePackedBaseLean(PackContext& context, IndexTable& table);

// The fast writer (pack_writer_fast.cpp): the same bytes, preconditions and results.
WriterEnd WritePackedBaseFast(PackContext& context, IndexTable& table);

}  // namespace vendol

#pragma once
// Finishing a replace that a crash or a kill interrupted, before any base is begun.
// Only the run that holds the run lock may do it: a replace that another run has
// in hand is not interrupted.
//
// A replace stopped between its two steps leaves the packed index and the old
// message file under the base names until the next run, and the BBS goes on with
// them. A node that posts then puts header and text after the old message file's end
// and the record after the packed index's; one that deletes a message marks its
// record in the packed index. Going back, the old index takes the posts' records
// after its own (they point into the old message file, which stays; a reply's
// reference is given the old numbering, window_changes.h), but what a node changed
// in place in the packed records (a deletion's mark, a reply's count, a protection)
// would each have to be carried to the old record it was, which follows only from
// the old index's own marks as the pack read them: a carried mark changes them, and
// a crash before the swap back is durable would leave a later run nothing to work it
// out from. So where the packed index holds a mark (the pack writes none: it removes
// every message marked) or a reply added since (its node counted it in the record it
// replies to), the replace is finished forward instead, which keeps every change
// nodes made to the index, in the numbering they made it in; the posts' texts are
// carried from the old message file into the packed one at the same offsets, past a
// span of zeros that no record reaches and the next pack drops (window_changes.h).
// That is safe in this state because nodes reach the old index only through a
// descriptor opened before its swap: it lies, as the pack read it, under its
// temporary name (or, after a rename, nowhere), and the packed message file under
// its own, where no node opens it. Each step can be made again after a crash: the
// carry writes the same bytes to the same places, the packed message file is still
// the recorded one however far it grew, and the old index, which the carry leaves
// alone, is looked at as before. Forward is not taken, and the pack goes back as
// before, when the old index has grown since the pack read it (a node that held it
// open from before the swap posted there) or when the packed message file is the
// longer one, so that the texts added meanwhile cannot keep their offsets; what
// nodes changed in place in the packed index is then lost, and the sysop told which
// messages are live again. Where a rename left the old index without a name, the
// replace is finished forward in any case, also when nodes added to the old message
// file (carried as above).
// What is left, and what a node must do to fall into it: change a record of the old
// index in place through a descriptor it opened before the swap (its open waited on
// the old file's lease as the run died), which a forward finish drops; or write to
// the old message file while the recovery carries it, which is the recovery's
// moment, right at the next run's start.
#include <functional>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "place/replace_record.h"

namespace vendol {

enum class RecoveryOutcome {
  NothingToDo,  // no record, or one whose replace had not begun or had ended
  Completed,    // the remaining temporary files were renamed into place
  Failed,       // the replace could not be finished, or the record and the files do
                // not match and everything was left as it is; no base may be packed
  Untrusted,    // the record is not one this run may act on (record_trust.h): everything
                // was left as it is; no base may be packed
};

// True when the record's two files are the .MIX and .BRD of one base of the BBS.
using BaseFilesCheck = std::function<bool(const ReplaceRecord&)>;

// messageDirectory is a host path. The temporary files are renamed only when they
// are the ones the record describes (regular files of the recorded sizes) and
// namesABase accepts the record. On Completed, *finished is the record. Where the
// replace went back over deletions nodes marked in the packed index, *lostMarks
// says which messages are live again (and is left empty otherwise).
RecoveryOutcome FinishInterruptedReplace(FileSystem& fs, IoStatus& io, const std::string& messageDirectory,
                                         const BaseFilesCheck& namesABase, ReplaceRecord* finished,
                                         std::string* lostMarks);

}  // namespace vendol

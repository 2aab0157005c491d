#pragma once
// Finishing a replace that a crash or a kill interrupted, before any base is begun.
// Only the run that holds the run lock may do it: a replace that another run has
// in hand is not interrupted.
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
// namesABase accepts the record. On Completed, *finished is the record.
RecoveryOutcome FinishInterruptedReplace(FileSystem& fs, IoStatus& io, const std::string& messageDirectory,
                                         const BaseFilesCheck& namesABase, ReplaceRecord* finished);

}  // namespace vendol

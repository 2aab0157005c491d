#pragma once
// Finishing a replace that a crash or a kill interrupted, before any base is begun.
#include <string>

#include "platform/file_system.h"
#include "run/replace_record.h"

namespace vendol {

enum class RecoveryOutcome {
  NothingToDo,  // no record, or one whose replace had not begun or had ended
  Completed,    // the remaining temporary files were renamed into place
  Failed,       // the replace could not be finished; no base may be packed
};

// messageDirectory is a host path. On Completed, *finished names the base's files.
RecoveryOutcome FinishInterruptedReplace(FileSystem& fs, const std::string& messageDirectory,
                                         ReplaceRecord* finished);

}  // namespace vendol

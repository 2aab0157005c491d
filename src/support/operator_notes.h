#pragma once
// What the operator is told on standard error beside a start-up failure: the file
// that was tried and why it failed, and a hint where a DOS path names a drive that
// no directory stands for.
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "platform/terminal/console.h"

namespace vendol {

// A cause as the operator reads it, its path made absolute
// ("/srv/bbs/STATUS.DAT: open: Permission denied").
std::string CauseText(FileSystem& fs, IoCause cause);
// Notes the cause of a failure, its path made absolute
// ("/srv/bbs/STATUS.DAT: open: Permission denied"); `fallback` when it is empty.
void NoteCause(FileSystem& fs, Console& console, const IoCause& cause, const std::string& fallback);
// The same, and where the host is in trouble (a disk error, a full disk, ...) that
// trouble and what to do before the next run: for a step that nothing after it
// explains, such as the log's open.
void NoteCauseAndTrouble(FileSystem& fs, Console& console, const IoCause& cause, const std::string& fallback);
// "this will not mend itself: ", which starts a line's advice where only a change
// the sysop makes can clear the cause: a file system the kernel made read-only, a
// file-size limit, a base file that is a mount point, a file the run's user may not
// read or write, a base too long for its index, a record the run may not follow.
// Never where the cause may clear by itself (a full disk, too many open files, a
// disk error, memory refused) or the next run settles what was left.
inline constexpr char kWillNotMendPrefix[] = "this will not mend itself: ";
// The host's trouble as the operator reads it ("the disk is full"); "" for None.
const char* TroubleText(HostTrouble trouble);
// What the sysop does about it before the next run; "" when there is nothing to do
// but run again. Starts with kWillNotMendPrefix for the troubles only the sysop's
// change of the host clears (read-only, a file-size limit, a mount point).
std::string TroubleAction(HostTrouble trouble);

// The line about a log that could not be reduced to its size limit, with cause
// (empty when none is known): what failed, that the log is whole, and what to do.
std::string LogNotReducedLine(FileSystem& fs, const IoCause& cause, const std::string& logPath);

// When the configuration file at dosPath can be opened for reading but not for
// reading and writing, notes that Vendol opens it for both, as the BBS does.
void NoteWriteAccessHint(FileSystem& fs, Console& console, const std::string& dosPath);
// When cause is a refusal of access to the file at dosPath, notes whose the file is
// and whom the run acts as, so that the operator knows which user to run it as.
void NoteOwnerHint(FileSystem& fs, Console& console, const IoCause& cause, const std::string& dosPath);
// When the DOS path starts with a drive letter whose VENDOL_DRIVE_X is not set,
// notes which variable would name its directory; when it is set but the path leads
// nowhere, notes what the variable maps the drive to and where the path led.
void NoteDriveHint(FileSystem& fs, Console& console, const std::string& what, const std::string& dosPath);

}  // namespace vendol

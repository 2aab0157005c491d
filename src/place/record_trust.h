#pragma once
// Whether a replace record may be acted on. A record tells the next run which
// files to swap and which to remove; whoever could write one (a node's account in
// the BBS's group may write the message directory) could otherwise have the run
// put a file of theirs in place of a base, or remove a base's files. So a record
// is followed only where this run's user could have written it and nobody else
// could: a regular file of that user, writable by nobody but its owner (the run
// makes it 0640), that names two files of the directory it lies in, or the two
// files a base's linked names there lead to.
#include <string>

#include "place/replace_record.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

// named: the record's name as looked at before it is opened (Stat). False, with
// why kept in io, when it is a symbolic link or not a regular file of this run's
// user that nobody else may write: such a record is not even opened.
bool RecordNameTrusted(FileSystem& fs, IoStatus& io, const std::string& path, const FileInfo& named);
// The same for the open record (opened: StatOpen), which must be the file named.
bool RecordFileTrusted(FileSystem& fs, IoStatus& io, const std::string& path, const FileInfo& named,
                       const FileInfo& opened);
// False, with why kept in io, unless both files the record names lie in
// `directory` (host path, resolved) under names of their own, or are what a base's
// names in BOARDS.DAT lead to (`namesABase`: its names are links that the owner
// rule lets the run follow, to files elsewhere). The temporary files are always the
// directory's own: the record does not name them.
bool RecordNamesItsOwnFiles(IoStatus& io, const std::string& directory, const ReplaceRecord& record,
                            bool namesABase);

}  // namespace vendol

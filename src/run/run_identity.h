#pragma once
// Whom a run acts as. Started as root, Vendol never works with root's rights: it
// takes the identity of a user of the BBS before it opens anything the BBS names,
// as a log rotation for another user does, or it refuses to run.
//
//   - --user=NAME names the user (--user=root keeps root, as asked);
//   - else the owner of the BBS directory (the current directory, which holds
//     STATUS.DAT), when that is not root;
//   - else the owner of the message directory STATUS.DAT names, when that is not
//     root and nobody but root and that owner may change STATUS.DAT or the BBS
//     directory. STATUS.DAT is then read as root, but only as a regular file of the
//     current directory reached without a link, and read only: what the run learns
//     there decides which user it becomes, never what it opens with root's rights;
//   - else root itself, where nobody but root may change the BBS's directories,
//     STATUS.DAT or the /L: log's directory;
//   - else it refuses, and says how to run it.
// The user's own group and supplementary groups come with it; root's group never
// does for a user that is not root, and the change is checked once made.
#include <string>

#include "platform/files/file_system.h"

namespace vendol {

struct IdentityChange {
  bool failed = false;  // no identity could be taken: nothing may be opened (exit code 3)
  std::string note;     // for the operator; empty when nothing changed
};

// requestedUser: the NAME of --user=NAME, empty when none was given; logPath: the
// /L: path as typed, empty when none. A run that is not root changes nothing, and
// refuses a --user that names another user. `fs` is for what root looks at before
// the change, and nothing else: the directories it walked to are root's way in,
// never the user's.
IdentityChange TakeRunIdentity(FileSystem& fs, const std::string& requestedUser, const std::string& logPath);

}  // namespace vendol

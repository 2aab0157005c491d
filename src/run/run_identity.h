#pragma once
// Whom a run acts as. Started as root, Vendol never works with root's rights: it
// takes the identity of a user of the BBS before it opens anything the BBS names,
// as a log rotation for another user does, or it refuses to run.
//
//   - --user=NAME names the user (--user=root keeps root, as asked);
//   - else the owner of the BBS directory (the current directory, which holds
//     STATUS.DAT), when that is not root;
//   - else the owner of the message directory STATUS.DAT names, when that is not
//     root. STATUS.DAT is then read as root, but only as a regular file of the
//     current directory reached without a link, and read only: what the run learns
//     there decides which user it becomes, never what it opens with root's rights;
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

// requestedUser: the NAME of --user=NAME, empty when none was given. A run that is
// not root changes nothing, and refuses a --user that names another user.
IdentityChange TakeRunIdentity(FileSystem& fs, const std::string& requestedUser);

}  // namespace vendol
